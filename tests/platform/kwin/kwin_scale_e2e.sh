#!/usr/bin/env bash
# Dock mode under a headless KWin whose output is scaled, as on a laptop's HiDPI screen:
#   kwin_scale_e2e.sh BINARY TEST_WINDOW SCALE X11_APPS_SCALE [SECOND_SCALE]
# X11_APPS_SCALE true is Plasma's default (X11 apps scale themselves: XWayland's pixels are
# KWin's logical ones times the scale, Xft.dpi 96 times the scale), false lets KWin scale X11
# windows. Either way the strip docks where the twips formula puts it in KWin's logical pixels,
# to the X11 pixel, over a native Wayland window and an XWayland one, follows a move, and keeps
# its designed size in logical pixels. With SECOND_SCALE, a second output right of the first
# at that scale, where it docks the same.
set -euo pipefail

binary=$1
test_window=$2
kwin_scale=$3
x11_apps_scale=$4
second_scale=${5:-}
# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
# shellcheck source=kwin_session.sh
. "$(dirname "$0")/kwin_session.sh"

# The client area (no title bar) of the window with that caption: width height.
client_of() {
    kwin_query "$(by_caption "$1") if (w) { var g = w.clientGeometry; print(@ g.width + ' ' + g.height); } else print(@ 'none');"
}
# A size in logical pixels is the designed one when it is that many X11 pixels, rounded as Qt
# rounds the designed size times the scale.
designed_size() {
    local got
    got=$(client_of "$strip_caption")
    awk -v got="$got" -v w="$1" -v h="$2" -v s="$x11_scale" 'BEGIN {
        split(got, g, " ");
        if (g[1] == "none") exit 1;
        dw = g[1] * s - w * s; dh = g[2] * s - h * s;
        exit !(dw < 1 && dw > -1 && dh < 1 && dh > -1) }'
}

start_targets
set_xft_dpi
start_strip
echo "ok: XWayland's root is $(root_size) at scale $kwin_scale (X11 apps scale themselves: $x11_apps_scale), $(xrdb -query | grep Xft.dpi)"

place "Native target" 300 200 500 250
place "X11 target" 100 420 600 220

toggle_mode
wait_for 5 undecorated || fail "the strip did not switch to dock mode: $(strip_frame), $(extents)"

activate "Native target"
expect_docked "docks over a native Wayland window" 300 200 500
wait_for 5 designed_size 291 19 ||
    fail "docked, the strip's client area is $(client_of "$strip_caption"), not 291 19"
echo "ok: keeps its designed size docked ($(client_of "$strip_caption"))"
activate "X11 target"
expect_docked "docks over an XWayland window" 100 420 600
activate "Native target"
place "Native target" 520 90 640 300
expect_docked "follows a moved window" 520 90 640
if [ -n "$second_scale" ]; then
    place "Native target" 1500 200 500 250
    expect_docked "docks over a native Wayland window on the output at scale $second_scale" 1500 200 500
    place "X11 target" 1700 420 600 220
    activate "X11 target"
    expect_docked "docks over an XWayland window on the output at scale $second_scale" 1700 420 600
fi
# In move mode KWin gives a decorated X11 window a client area at least as tall as its
# decoration's top and bottom borders together, whatever its size hints say: Breeze's title bar
# makes the strip taller than designed, and no taller.
toggle_mode
framed() { extents | grep -Eq '= [0-9]+, [0-9]+, [1-9]'; }
wait_for 5 framed || fail "the strip did not get its title bar back: $(extents)"
move_size() {
    awk -v got="$(client_of "$strip_caption")" -v e="$(extents | sed 's/.*= //')" -v s="$x11_scale" 'BEGIN {
        split(got, g, " "); split(e, b, ", ");
        h = 19 * s; if (b[3] + b[4] > h) h = b[3] + b[4];
        dw = g[1] * s - 291 * s; dh = g[2] * s - h;
        exit !(dw < 1 && dw > -1 && dh < 1 && dh > -1) }'
}
wait_for 5 move_size || fail "in move mode the strip's client area is $(client_of "$strip_caption")" \
    "with frame extents $(extents | sed 's/.*= //') (X11 pixels)"
echo "ok: in move mode as tall as KWin makes it: client area $(client_of "$strip_caption")," \
    "frame extents $(extents | sed 's/.*= //') in X11 pixels"
