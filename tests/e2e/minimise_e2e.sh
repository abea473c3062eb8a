#!/usr/bin/env bash
# The window manager's minimise (openbox draws the button even for windows that ask for none)
# must not hide the strip or the log window for good: they are out of the task bar and Alt+Tab,
# so nothing could bring them back. Each is iconified the way the button does it and has to be
# on screen again, keep-above and out of the task bar as before.
set -euo pipefail

binary=$1

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
need_display

"$binary" &
pid=$!
trap 'end_processes TERM "$pid"' EXIT

strip=$(wait_window 20 "$pid" '^ZELTAK - 00:00:00$' "the strip")

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
state() { xprop -id "$1" _NET_WM_STATE; }
not_hidden() { ! state "$1" | grep -q _NET_WM_STATE_HIDDEN; }
restored() { viewable "$1" && not_hidden "$1"; }

# Iconifies the window as openbox's button does (WM_CHANGE_STATE IconicState), then expects it
# back on screen.
minimise_and_expect_back() {
    local window=$1 what=$2
    xdotool windowminimize "$window"
    sleep 0.5
    wait_for 5 restored "$window" ||
        fail "the $what stayed minimised: $(xwininfo -id "$window" | grep 'Map State'), $(state "$window")"
    # And it stays there.
    sleep 1
    restored "$window" || fail "the $what went away again"
}

minimise_and_expect_back "$strip" strip
state "$strip" | grep -q _NET_WM_STATE_ABOVE || fail "the strip lost keep-above: $(state "$strip")"
state "$strip" | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the strip is in the task bar: $(state "$strip")"

# "L" is at client x 146..163, y 0..16.
xdotool mousemove --window "$strip" 154 8 click 1
log=$(wait_window 10 "$pid" '^ZELTAK - LogView$' "the log window")
minimise_and_expect_back "$log" "log window"
state "$log" | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the log window is in the task bar: $(state "$log")"

kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "minimise end-to-end: passed"
