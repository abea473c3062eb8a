# shellcheck shell=bash
# Sourced by the log window's end-to-end tests: starts the program, opens the log window and
# drives File > Save through Qt's own file dialog.

# shellcheck source=../support/e2e.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"

# The program that start_with_log_window started: its process, its strip and its log window,
# which the other functions here drive.
pid=
strip=
logwin=

caption_running() {
    local caption
    caption=$(xdotool getwindowname "$strip" 2>/dev/null) || return 1
    [[ $caption =~ ^ZELTAK\ -\ 00:00:0[1-9] ]]
}

# Starts the program $1, its output going to file $2, starts the watch and opens the log window.
start_with_log_window() {
    export LANG=C.UTF-8
    "$1" >"$2" 2>&1 &
    pid=$!
    strip=$(wait_window 20 "$pid" '^ZELTAK - [0-9]' "the strip")
    click "$strip" 196 8 # "●"
    wait_for 10 caption_running || fail "the stopwatch did not start"
    click "$strip" 154 8 # "L"
    logwin=$(wait_window 10 "$pid" '^ZELTAK - LogView$' "the log window")
}

# File > Save, the path typed into Qt's dialog.
save_as() {
    click "$logwin" 18 9 # "File" on the menu bar
    wait_for 10 menu_open "$pid" "$strip" "$logwin" || fail "the File menu did not open"
    xdotool key --clearmodifiers Down Down Down Down Return # New, Open, the previous log, Save
    local dialog
    dialog=$(wait_window 10 "$pid" '^Save' "the save dialog")
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 10 "$1"
    xdotool key Return
}

# Answers the program's question about replacing a file with OK.
confirm_replace() {
    local question
    question=$(wait_window 10 "$pid" '^確認$' "the program's question before replacing the file")
    xdotool windowactivate --sync "$question" 2>/dev/null || true
    xdotool key Return # OK
}
