#!/usr/bin/env bash
# The real program under a headless GNOME Shell on Wayland without ZELTAK's extension (run
# inside with-gnome-shell.sh with ZELTAK_GNOME_NO_EXTENSION=1): the strip docks through X11
# alone. With a native Wayland window in front the strip stays where it is (Mutter 43 names no
# active window then; Mutter 48 names its own 1x1 override-redirect window at -100,-100), and
# with an XWayland window in front it docks to it.
# Without the extension the shell has no test interface: everything is read through X11 and
# the focus moves as a user's would, by windows opening and closing.
set -euo pipefail

binary=$1
test_window=$2

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

shell_property() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties."$1" org.gnome.Shell OverviewActive "${@:2}" \
        2>/dev/null
}
overview() { shell_property Get | grep -q true; }
no_overview() { shell_property Get | grep -q false; }
# GNOME Shell 43 and 48 open the overview once they have started, and windows take no focus
# while it shows: it is closed once it has opened (a shell that opens none goes straight on).
wait_for 20 overview || echo "no overview within 20 s of the start"
shell_property Set '<false>' >/dev/null || fail "the shell does not answer on org.gnome.Shell"
wait_for 10 no_overview || fail "the overview did not close"

active() {
    xprop -root -notype -f _NET_ACTIVE_WINDOW 32x ' $0\n' _NET_ACTIVE_WINDOW | awk '{print $2}'
}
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
expect_docked_on() {
    wait_for 5 docked_on "$1" ||
        fail "$2: the strip is at '$(place)', the window at '$(frame_rect "$1")'"
    echo "$2 at '$(frame_rect "$1")': strip at '$(place)'"
}
# An XWayland window titled $1, $2 x $3, in front.
x11_window() {
    QT_QPA_PLATFORM=xcb "$test_window" "$1" "$2" "$3" &
    pids+=($!)
    x11=$(wait_window 20 $! "^$1\$" "the XWayland window '$1'")
    # Mutter gives a new window the focus only when nothing else has it; otherwise it is
    # activated as a task switcher does (a pager's _NET_ACTIVE_WINDOW request).
    wait_for 2 is_active "$x11" || xdotool windowactivate "$x11" 2>/dev/null || true
    wait_for 10 is_active "$x11" || fail "'$1' did not take the focus: '$(active)' is active"
}

x11_window "first x11 target" 500 300
first=$x11
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" &
strip_pid=$!
pids+=("$strip_pid")
strip=$(wait_window 20 "$strip_pid" '^ZELTAK - 00:00:00$' "the strip")
# The date label's "Toggle" switches to dock mode. The first switch says the extension is
# missing in a modal box (its action is answered once the box closes, so it waits in the
# background); Escape closes the box and the activation goes back to the XWayland window.
atspi_action "$strip_pid" "ZELTAK - 0" "日付と時刻 " Toggle >/dev/null 2>&1 &
pids+=($!)
notice=$(wait_window 10 "$strip_pid" '^ZELTAK$' "the notice about the missing extension")
xdotool key --window "$notice" Escape 2>/dev/null || true
wait_for 10 no_window "$strip_pid" '^ZELTAK$' || fail "Escape did not close the notice"
wait_for 10 is_active "$first" || fail "the activation did not come back: '$(active)' is active"
expect_docked_on "$first" "docked to an XWayland window"
docked=$(place)

# A native window, and the XWayland window in front of it closes: the native one has the focus.
QT_QPA_PLATFORM=wayland "$test_window" "native target" 600 400 &
pids+=($!)
sleep 1
xdotool windowclose "$first"
native_in_front() { ! is_active "$first" && ! is_active "$strip"; }
wait_for 10 native_in_front || fail "the native window did not take the focus"
named=$(active)
helper=
if [ -n "$named" ] && [ "$named" != 0x0 ] && [ "$named" != not ]; then
    helper=" ($(xwininfo -id "$named" | awk '/Absolute upper-left X/ {x=$NF}
        /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
        /Override Redirect/ {o=$NF} END {printf "%sx%s at %s,%s, override-redirect %s", w, h, x, y, o}'))"
fi
echo "native window in front: _NET_ACTIVE_WINDOW is '$named'$helper"
for _ in 1 2 3 4 5 6; do
    sleep 0.5
    [ "$(place)" = "$docked" ] ||
        fail "the strip moved to '$(place)' with a native window in front (was at '$docked')"
done
echo "native window in front for 3 s: strip still at '$(place)'"

# Of another size, so that the strip has to move to dock to it.
x11_window "second x11 target" 800 200
expect_docked_on "$x11" "docked to a new XWayland window in front"

echo "GNOME Shell without the extension end-to-end: passed"
