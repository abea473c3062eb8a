#!/usr/bin/env bash
# A window manager that takes the strip only after it is mapped still finds it out of the task
# bar and pager and kept above: the states are on the window before its first map, not only
# sent as requests, which nobody hears while no window manager runs. The test makes a display
# of its own without a window manager (scripts/with-xvfb.sh --no-wm), maps the strip there and
# only then starts openbox.
# Usage: late_wm_e2e.sh <zeltak binary>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/e2e.sh
. "$here/../support/e2e.sh"

if [ "${1:-}" != --inside ]; then
    need_display
    exec "$here/../../scripts/with-xvfb.sh" --no-wm bash "$0" --inside "$1"
fi
binary=$2

pid=
wm_pid=
trap 'end_processes TERM "$pid" "$wm_pid"' EXIT

"$binary" &
pid=$!

# Mapped, with no window manager to frame it.
window=$(wait_window 20 "$pid" '^ZELTAK - 00:00:00$' "the strip")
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
