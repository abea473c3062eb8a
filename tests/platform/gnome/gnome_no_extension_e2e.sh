#!/usr/bin/env bash
# The real program under a headless GNOME Shell on Wayland without ZELTAK's extension (run
# inside with-gnome-shell.sh with ZELTAK_GNOME_NO_EXTENSION=1): the strip docks through X11
# alone. With a native Wayland window in front the strip stays where it is (Mutter 43 names no
# active window then; Mutter 48 names its own 1x1 override-redirect window at -100,-100), and
# with an XWayland window in front it docks to it.
# The strip runs without WAYLAND_DISPLAY: it then takes the X11 backend straight away, the one
# it falls back to when the extension is missing, without the notice about the extension (the
# GNOME dock test covers that). Everything is read from outside through X11, since without the
# extension the shell has no test interface.
set -euo pipefail

binary=$1
test_window=$2

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

active() { xprop -root -notype -f _NET_ACTIVE_WINDOW 32x ' $0\n' _NET_ACTIVE_WINDOW | awk '{print $2}'; }
is_active() { [ "$(active)" = "$(printf '0x%x' "$1")" ]; }
# The strip's own area, left top right bottom: Mutter 43 keeps the title bar's extents on it
# after the switch to frameless dock mode, so frame_rect would count a frame that is not there.
place() {
    xwininfo -id "$strip" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, x + w, y + h}'
}
# Docked in the title bar of window $1: the strip's right end 60 to 66 pixels left of the
# window's, its top 4 below the window's frame.
docked_on() {
    local target strip_at
    read -r -a target <<<"$(frame_rect "$1")"
    read -r -a strip_at <<<"$(place)"
    [ $((target[2] - strip_at[2])) -ge 60 ] && [ $((target[2] - strip_at[2])) -le 66 ] &&
        [ $((strip_at[1] - target[1])) -eq 4 ]
}

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" &
strip_pid=$!
pids+=("$strip_pid")
strip=$(wait_window 20 "$strip_pid" '^ZELTAK - 00:00:00$' "the strip")
atspi_action "$strip_pid" "ZELTAK - 0" "日付と時刻 " Toggle || fail "no mode switch"
frameless() { read -r -a r <<<"$(place)" && [ $((r[3] - r[1])) = 19 ]; }
wait_for 5 frameless || fail "no dock mode: the strip is at '$(place)'"

QT_QPA_PLATFORM=xcb "$test_window" "x11 target" 500 300 &
x11_pid=$!
pids+=("$x11_pid")
x11=$(wait_window 20 "$x11_pid" '^x11 target$' "the XWayland window")
xdotool windowactivate "$x11" 2>/dev/null || xdotool windowfocus "$x11" 2>/dev/null || true
wait_for 5 is_active "$x11" || fail "the XWayland window is not active: '$(active)'"
wait_for 5 docked_on "$x11" ||
    fail "not docked to the XWayland window: strip at '$(place)', window at '$(frame_rect "$x11")'"
docked=$(place)
echo "docked to the XWayland window ($(frame_rect "$x11")): strip at $docked"

QT_QPA_PLATFORM=wayland "$test_window" "native target" 600 400 &
pids+=($!)
# A native window that takes the focus leaves no X11 window of the test's active.
native_in_front() { ! is_active "$x11" && ! is_active "$strip"; }
wait_for 20 native_in_front || fail "the native window did not take the focus"
named=$(active)
echo "native window in front: _NET_ACTIVE_WINDOW is '${named:-none}'" \
    "$( [ -z "$named" ] || [ "$named" = 0x0 ] || xwininfo -id "$named" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF}
        /Height:/ {h=$NF} /Override Redirect/ {o=$NF}
        END {printf "(%sx%s at %s,%s, override-redirect %s)", w, h, x, y, o}')"
# The XWayland window moves behind it: the strip follows neither the helper nor that window.
xdotool windowmove "$x11" 300 350
for _ in 1 2 3 4 5 6; do
    sleep 0.5
    [ "$(place)" = "$docked" ] ||
        fail "the strip moved to '$(place)' with a native window in front (was at '$docked')"
done
echo "native window in front for 3 s: strip still at $(place)"

xdotool windowactivate "$x11" 2>/dev/null || xdotool windowfocus "$x11" 2>/dev/null || true
wait_for 5 is_active "$x11" || fail "the XWayland window did not come to the front"
wait_for 5 docked_on "$x11" ||
    fail "not docked to the XWayland window again: strip at '$(place)', window at '$(frame_rect "$x11")'"
echo "XWayland window in front again ($(frame_rect "$x11")): strip at $(place)"

echo "GNOME Shell without the extension end-to-end: passed"
