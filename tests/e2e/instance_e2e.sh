#!/usr/bin/env bash
# One strip per user and display: a second start brings the running strip to the front and
# ends with status 0; --new-instance opens another strip clear of the first; a socket left by
# a run that crashed does not keep the next start from opening its strip.
set -euo pipefail

binary=$1

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
need_display

pids=()
trap 'end_processes KILL "${pids[@]}"' EXIT

strips() { windows_titled "" '^ZELTAK - 00:00:00$'; }
count_is() { [ "$(strips | wc -l)" -eq "$1" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# The outer frame as "x y width height": the client area and openbox's frame extents.
frame_of() {
    local x y w h l r t b
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4}
        /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    IFS=', ' read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

"$binary" &
pids+=($!)
first_pid=$!
wait_for 20 count_is 1 || fail "the first strip did not appear"
first=$(strips)

# Something else in front: the first strip's log window ("L" at client x 146..163).
xdotool mousemove --window "$first" 154 8 click 1
log=$(wait_window 10 "$first_pid" '^ZELTAK - LogView$' "the log window")
xdotool windowactivate --sync "$log" >/dev/null 2>&1 || true
wait_for 5 active_is "$log" || fail "could not activate the log window"

status=0
timeout 20 "$binary" || status=$?
[ $status -eq 0 ] || fail "the second start ended with status $status"
sleep 1
count_is 1 || fail "a second start opened another strip: $(strips | wc -l) strips"
wait_for 5 active_is "$first" ||
    fail "the running strip was not brought to the front (active: $(xdotool getactivewindow))"
kill -0 "$first_pid" || fail "the first instance ended"

"$binary" --new-instance &
pids+=($!)
wait_for 20 count_is 2 || fail "--new-instance did not open a second strip"
second=$(strips | grep -vx "$first")
read -r ax ay aw ah < <(frame_of "$first")
read -r bx by bw bh < <(frame_of "$second")
if [ $((ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah)) -eq 1 ]; then
    fail "the strips overlap: $ax,$ay ${aw}x$ah and $bx,$by ${bw}x$bh"
fi
echo "strips at $ax,$ay ${aw}x$ah and $bx,$by ${bw}x$bh"

# Both die without a chance to clean up; the next start must still open its strip.
end_processes KILL "${pids[@]}"
pids=()
wait_for 10 count_is 0 || fail "the strips did not go"
"$binary" &
pids+=($!)
wait_for 20 count_is 1 || fail "no strip after a crashed run"
kill -0 "${pids[0]}" || fail "the start after a crashed run ended"
echo "instance end-to-end: passed"
