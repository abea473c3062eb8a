#!/usr/bin/env bash
# Runs a command on a fresh Xvfb display with openbox as the window manager, then tears both
# down. Used by test.sh; also handy by hand: scripts/with-xvfb.sh ./build/zeltak
set -euo pipefail

display_number=${ZELTAK_XVFB_DISPLAY:-}
if [ -z "$display_number" ]; then
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            display_number=$n
            break
        fi
    done
fi
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY
# Qt wants a private runtime folder; root sessions under CI have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/zeltak-runtime.XXXXXX)
    export XDG_RUNTIME_DIR
fi

Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/tmp/zeltak-xvfb-$display_number.log 2>&1 &
xvfb_pid=$!
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
openbox --sm-disable >/tmp/zeltak-openbox-$display_number.log 2>&1 &
wm_pid=$!
# openbox announces itself on the root window once it manages the screen.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

"$@"
