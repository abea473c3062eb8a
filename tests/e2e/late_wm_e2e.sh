#!/usr/bin/env bash
# A window manager that takes the strip only after it is mapped still finds it out of the task
# bar and pager and kept above: the states are on the window before its first map, not only
# sent as requests, which nobody hears while no window manager runs. The test makes a display
# of its own without a window manager (scripts/with-xvfb.sh --no-wm), maps the strip there and
# only then starts openbox.
# Usage: late_wm_e2e.sh <zeltak binary>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/e2e.sh"

if [ "${1:-}" != --inside ]; then
    need_display
    exec "$here/../../scripts/with-xvfb.sh" --no-wm bash "$0" --inside "$1"
fi
binary=$2

pid=
wm_pid=
cleanup() {
    local p
    for p in $pid $wm_pid; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
}
trap cleanup EXIT

"$binary" &
pid=$!

strip_window() { xdotool search --name '^ZELTAK - 00:00:00$' 2>/dev/null | head -1; }
mapped() {
    window=$(strip_window)
    [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'
}
window=
wait_for 20 mapped || fail "the strip was not mapped"
# Give the program time to send whatever it sends after the map, into the void.
sleep 1

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
managed() {
    xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal' &&
        xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '
}
wait_for 20 managed || fail "openbox did not take the strip"

states=$(xprop -id "$window" _NET_WM_STATE)
for state in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_ABOVE; do
    [[ $states == *"$state"* ]] || fail "$state missing once openbox took the strip: $states"
done
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "late window manager: passed"
