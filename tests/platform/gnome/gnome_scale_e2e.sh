#!/usr/bin/env bash
# Dock mode under a headless GNOME Shell whose monitor is scaled (run inside with-gnome-shell.sh,
# with Mutter's experimental features as the test's mode asks):
#   gnome_scale_e2e.sh ZELTAK TEST_WINDOW SCALE XFT [LATER_SCALE]
# SCALE is the monitor's scale, set through Mutter's DisplayConfig as the Settings panel does,
# or one per monitor ("1,2"; the monitors side by side, the strip then docks on the last one too);
# with LATER_SCALE the monitors take that while the strip is docked, and it docks again.
# XFT "settings" sets Xft.dpi as GNOME's settings daemon does (96 times the scale Mutter asks
# X11 clients to draw at), "none" leaves it unset as a session without that daemon does.
# The strip docks to a native Wayland and to an XWayland window where the twips formula says,
# in the toolkit's pixels, and keeps its designed size in them: where X11 clients draw at the
# shell's scale, those are the shell's logical pixels.
set -euo pipefail

binary=$1
test_window=$2
scale=$3
xft=$4
later_scale=${5:-}
shots=${ZELTAK_SHOT_DIR:-}

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

# shellcheck source=shell_hooks.sh
. "$(dirname "$0")/shell_hooks.sh"

hook HideOverview
ratio=1
# Sets the monitor's scale $1 and finds how large a toolkit pixel is in stage pixels: Qt's
# ratio (Xft.dpi / 96, read once when the program starts) over the X11 pixels per stage pixel,
# seen here from XWayland's root against the monitor as the shell lays it out.
take_scale() {
    local shell_scale root_width
    # shellcheck disable=SC2086 # one argument per monitor
    read -r _ _ stage_width _ shell_scale ui_scale <<<"$("$(dirname "$0")/monitor_scale.py" ${1//,/ })" ||
        fail "the shell did not take the scale $1"
    # XWayland takes a new scale a moment after the shell.
    sleep 0.5
    root_width=$(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x.*/\1/p')
    unit=$(awk -v r="$ratio" -v root="$root_width" -v stage="$stage_width" \
        'BEGIN { printf "%.6f", r / (root / stage) }')
    echo "scale $shell_scale: stage $stage_width px wide, X11 root $root_width: a toolkit pixel is $unit"
}
take_scale "$scale"
if [ "$xft" = settings ]; then
    echo "Xft.dpi: $((96 * ui_scale))" | xrdb -merge
    ratio=$ui_scale
    take_scale "$scale"
fi

QT_QPA_PLATFORM=wayland "$test_window" "native target" 600 400 &
pids+=($!)
QT_QPA_PLATFORM=xcb "$test_window" "x11 target" 500 300 &
pids+=($!)
shown() { [ -n "$(frame_of "$1")" ]; }
wait_for 20 shown "native target" || fail "the native window did not open"
wait_for 20 shown "x11 target" || fail "the XWayland window did not open"
# Inside the smallest stage of the modes (856 x 535 at 1.5), so that Mutter moves nothing back.
hook Move "native target" 100 80
hook Move "x11 target" 40 200

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" &
strip_pid=$!
pids+=("$strip_pid")
strip_title='ZELTAK - 00:00:00'
wait_for 20 shown "$strip_title" || fail "no strip titled '$strip_title'"
wait_window 10 "$strip_pid" "^$strip_title\$" "the strip as an X11 client" >/dev/null

# Whether the strip at stage frame $5..$8 lies where the twips formula puts it on a window with
# stage frame $1..$4, in toolkit pixels, and is 291 x 19 of them. Stage pixels are whole: where
# a toolkit pixel is smaller than one, the tolerance is one stage pixel.
placed() {
    awk -v u="$unit" -v tx="$1" -v ty="$2" -v tw="$3" -v sx="$5" -v sy="$6" -v sw="$7" -v sh="$8" '
        function off(a, b) { return a > b ? a - b : b - a }
        BEGIN {
            tol = u < 1 ? 1 / u : 1
            want_x = ((tx + tw) / u * 15 - 950 - 4365) / 15
            want_y = (ty / u * 15 + 60) / 15
            exit !(off(sx / u, want_x) <= tol && off(sy / u, want_y) <= tol &&
                   off(sw / u, 291) <= tol && off(sh / u, 19) <= tol)
        }'
}
docked_on() {
    local target strip
    read -r -a target <<<"$(frame_of "$1")"
    read -r -a strip <<<"$(frame_of "$strip_title")"
    [ ${#target[@]} -eq 4 ] && [ ${#strip[@]} -eq 4 ] && placed "${target[@]}" "${strip[@]}"
}
expect_docked_on() {
    wait_for 5 docked_on "$1" ||
        fail "at scale $scale (Xft.dpi $xft), $2: the strip is at '$(frame_of "$strip_title")'," \
            "$1 at '$(frame_of "$1")' (stage pixels; a toolkit pixel is $unit)"
    [ -z "$shots" ] || hook Screenshot "$shots/gnome-scale-$scale-$xft-$3.png" || true
}

atspi_action "$strip_pid" "ZELTAK - 0" "日付と時刻 " Toggle || fail "no mode switch"
hook Focus "native target"
expect_docked_on "native target" "native Wayland window" native
hook Focus "x11 target"
expect_docked_on "x11 target" "XWayland window" x11
hook Move "x11 target" 80 240
expect_docked_on "x11 target" "moved XWayland window" x11-moved
if [[ $scale == *,* ]]; then
    # On the last monitor, at the right of the stage: the factor is XWayland's one for all.
    hook Move "native target" $((stage_width - 900)) 120
    hook Focus "native target"
    expect_docked_on "native target" "native window on the last monitor" native-last
    hook Move "x11 target" $((stage_width - 900)) 300
    hook Focus "x11 target"
    expect_docked_on "x11 target" "XWayland window on the last monitor" x11-last
fi

if [ -n "$later_scale" ]; then
    take_scale "$later_scale"
    scale=$later_scale
    # Mutter keeps an X11 window's size in stage pixels: the target may now be 250 wide.
    hook Move "x11 target" 200 220
    expect_docked_on "x11 target" "XWayland window after the scale changed" x11-rescaled
    hook Focus "native target"
    expect_docked_on "native target" "native window after the scale changed" native-rescaled
fi

echo "GNOME Shell dock at scale $scale (Xft.dpi $xft): passed"
