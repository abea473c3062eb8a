# Sourced by the log window's end-to-end tests: starts the program, opens the log window and
# drives File > Save through Qt's own file dialog. Needs $work (a scratch folder) and sets
# $pid, $strip and $logwin.

. "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"

caption_running() {
    local caption
    caption=$(xdotool getwindowname "$strip" 2>/dev/null) || return 1
    [[ $caption =~ ^ZELTAK\ -\ 00:00:0[1-9] ]]
}

# Starts the program ($1), starts the watch and opens the log window.
start_with_log_window() {
    export LANG=C.UTF-8
    "$1" >"$work/program.log" 2>&1 &
    pid=$!
    strip=
    wait_for 20 found strip '^ZELTAK - [0-9]' || fail "the strip did not appear"
    click "$strip" 196 8 # "●"
    wait_for 10 caption_running || fail "the stopwatch did not start"
    click "$strip" 154 8 # "L"
    logwin=
    wait_for 10 found logwin '^ZELTAK - LogView$' || fail "the log window did not appear"
}

# File > Save, the path typed into Qt's dialog.
save_as() {
    click "$logwin" 18 9 # "File" on the menu bar
    wait_for 10 menu_open || fail "the File menu did not open"
    xdotool key --clearmodifiers Down Down Down Down Return # New, Open, the previous log, Save
    dialog=
    wait_for 10 found dialog '^Save' || fail "the save dialog did not appear"
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 10 "$1"
    xdotool key Return
}

# Answers the program's question about replacing a file with OK.
confirm_replace() {
    question=
    wait_for 10 found question '^確認$' || fail "the program did not ask before replacing the file"
    xdotool windowactivate --sync "$question" 2>/dev/null || true
    xdotool key Return # OK
}
