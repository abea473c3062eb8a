#!/usr/bin/env bash
# The real program on a real X server: start the watch, open the log window with "L", save the
# log through File > Save and Qt's own file dialog, and check the file's bytes.
# Usage: save_e2e.sh <zeltak binary>. Needs DISPLAY (scripts/with-xvfb.sh); exits 77 without.
set -euo pipefail

program=$1
if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under scripts/with-xvfb.sh" >&2
    exit 77
fi

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/../support/e2e.sh"
E2E_FAIL_SHOT=/tmp/zeltak-logwindow-e2e.png

# Sets the variable $1 to the first visible window of ours whose title matches $2.
found() {
    local ids
    ids=$(xdotool search --all --onlyvisible --pid "$pid" --name "$2" 2>/dev/null) || return 1
    [ -n "$ids" ] && printf -v "$1" '%s' "${ids%%$'\n'*}"
}

# A drop-down menu of ours is on screen: a window besides the strip and the log window (Qt
# does not always mark a reopened menu as a drop-down menu).
menu_open() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --class zeltak 2>/dev/null); do
        [ "$id" != "$strip" ] && [ "$id" != "$logwin" ] && return 0
    done
    return 1
}

caption_running() {
    local caption
    caption=$(xdotool getwindowname "$strip" 2>/dev/null) || return 1
    [[ $caption =~ ^ZELTAK\ -\ 00:00:0[1-9] ]]
}

# Clicks at a point of a window's client area.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

export LANG=C.UTF-8
"$program" >"$work/program.log" 2>&1 &
pid=$!

strip=
wait_for 20 found strip '^ZELTAK - [0-9]' || fail "the strip did not appear"
click "$strip" 196 8 # "●"
wait_for 10 caption_running || fail "the stopwatch did not start"
click "$strip" 154 8 # "L"
logwin=
wait_for 10 found logwin '^ZELTAK - LogView$' || fail "the log window did not appear"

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

target="$work/saved log.txt"
save_as "$target"
wait_for 10 test -s "$target" || fail "no file was written"
# The start entry, its TAB CR LF, and the one CR LF that Save adds.
if ! LC_ALL=C grep -Pzq '\A \d\d/\d\d \d\d:\d\d 00:00:00\t\r\n\r\n\z' "$target"; then
    od -c "$target" >&2
    fail "the file's bytes are not the log plus CR LF"
fi

# Saving over it again: the one question is the program's own, and OK replaces the file.
click "$strip" 256 8 # "II": a lap entry on top
save_as "$target"
question=
wait_for 10 found question '^確認$' || fail "the program did not ask before replacing the file"
xdotool windowactivate --sync "$question" 2>/dev/null || true
xdotool key Return # OK
replaced() { LC_ALL=C grep -Pzq '\A <00:00:\d\d>  00:00:\d\d\t\r\n \d\d/\d\d \d\d:\d\d 00:00:00\t\r\n\r\n\z' "$target"; }
wait_for 10 replaced || {
    od -c "$target" >&2
    fail "the file was not replaced by the log with its lap entry"
}
echo "PASS"
