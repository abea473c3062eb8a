#!/usr/bin/env bash
# The real program on a real X server with openbox: the strip appears with its caption, client
# size and keep-above state, "●" makes the caption count, and closing the window through the
# window manager ends the process with status 0.
set -euo pipefail

binary=$1
shots=${ZELTAK_SHOT_DIR:-}

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
need_display

"$binary" &
pid=$!
trap 'end_processes TERM "$pid"' EXIT

window=$(wait_window 20 "$pid" '^ZELTAK - 00:00:00$' "the strip")

read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "${width}x$height" = 291x19 ] || fail "client area is ${width}x${height}, not 291x19"

above() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
wait_for 10 above || fail "the strip is not keep-above: $(xprop -id "$window" _NET_WM_STATE)"
skips() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
wait_for 10 skips || fail "the strip is in the task bar: $(xprop -id "$window" _NET_WM_STATE)"

# "●" is at client x 182..210, y 0..16.
xdotool mousemove --window "$window" 196 8 click 1
counting() { xdotool getwindowname "$window" | grep -Eq '^ZELTAK - 00:00:0[1-9]$'; }
wait_for 10 counting || fail "the caption does not count: '$(xdotool getwindowname "$window")'"
if [ -n "$shots" ]; then
    import -window root "$shots/strip-running.png"
fi

# Close it as a user would: Alt+F4 is openbox's Close, which asks the window to close. The
# key goes to whichever window has the focus when openbox reads it, and activation is not
# always through by then, so a user's second try is allowed.
ended() { ! kill -0 "$pid" 2>/dev/null; }
close_with_alt_f4() {
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4
    wait_for 2 ended
}
if ! wait_for 10 close_with_alt_f4; then
    if xwininfo -id "$window" >/dev/null 2>&1; then
        fail "Alt+F4 did not close the strip"
    fi
    fail "the strip closed but the program did not end"
fi
trap - EXIT
status=0
wait "$pid" || status=$?
[ $status -eq 0 ] || fail "exit status $status"
echo "strip end-to-end: passed"
