#!/usr/bin/env bash
# The real program among other windows, under openbox: "L" brings a covered log window to the
# front (still below the strip), the file dialog opens over the log window clear of the strip,
# and the docked strip shows its tooltips while another window is active.
# Usage: windows_e2e.sh <zeltak binary>. Needs DISPLAY (scripts/with-xvfb.sh); exits 77 without.
set -euo pipefail

binary=$1

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
need_display
E2E_FAIL_SHOT=/tmp/zeltak-windows-e2e.png

pid=
xterm_pid=
trap 'end_processes TERM "$pid" "$xterm_pid"' EXIT

# Position of a window in openbox's stacking order, bottom first; empty when not listed.
stack_index() {
    local id i=0
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ','); do
        if [ $((id)) -eq "$1" ]; then
            echo $i
            return
        fi
        i=$((i + 1))
    done
}
above() { # $1 is stacked above $2
    local a b
    a=$(stack_index "$1")
    b=$(stack_index "$2")
    [ -n "$a" ] && [ -n "$b" ] && [ "$a" -gt "$b" ]
}

export LANG=C.UTF-8
"$binary" &
pid=$!
strip=$(wait_window 20 "$pid" '^ZELTAK - 00:00:00$' "the strip")
click "$strip" 154 8 # "L"
log=$(wait_window 10 "$pid" '^ZELTAK - LogView$' "the log window")

# An xterm over the log window, in front.
read -r log_left log_top _ _ < <(frame_rect "$log")
# A plain sh, not the user's shell: Debian's default ~/.bashrc retitles an xterm from its prompt.
xterm -geometry "60x20+$log_left+$log_top" -title cover -e sh &
xterm_pid=$!
cover=$(wait_window 20 "$xterm_pid" '^cover$' "the xterm")
wait_for 10 above "$cover" "$log" || fail "the xterm is not above the log window"

click "$strip" 154 8 # "L" again
wait_for 10 above "$log" "$cover" || fail "\"L\" left the log window under the xterm"
above "$strip" "$log" || fail "the log window went above the strip"
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$log" ]; }
wait_for 10 active || fail "the log window is not active after \"L\""

# Ctrl+O in the log window: the dialog opens over it, its top clear of the strip.
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window 10 "$pid" '^Open$' "the file dialog of Ctrl+O")
settled() {
    read -r d_left d_top _ _ < <(frame_rect "$dialog")
    [ "$d_top" -gt 0 ]
}
wait_for 5 settled || true
read -r d_left d_top _ _ < <(frame_rect "$dialog")
read -r _ _ _ strip_bottom < <(frame_rect "$strip")
read -r log_left log_top _ _ < <(frame_rect "$log")
[ "$d_top" -ge "$strip_bottom" ] || fail "the dialog's top $d_top is under the strip (bottom $strip_bottom)"
[ "$d_left,$d_top" = "$log_left,$log_top" ] ||
    fail "the dialog opened at $d_left,$d_top, not on the log window's corner $log_left,$log_top"
xdotool key Escape
wait_for 10 no_window "$pid" '^Open$' || fail "Escape did not close the dialog"

# Docked to the xterm, with the xterm active: a pointer resting on "L" shows its tooltip.
xdotool mousemove --window "$strip" 30 8 click --repeat 2 --delay 80 1 # the date
xdotool windowactivate --sync "$cover" 2>/dev/null || true
docked() { docked_to "$cover" "$strip"; }
wait_for 10 docked || fail "the strip did not dock to the xterm: $(frame_rect "$strip") vs $(frame_rect "$cover")"
[ "$(xdotool getactivewindow)" = "$cover" ] || fail "the xterm lost the focus"
tooltip_shown() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --class zeltak 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && return 0
    done
    return 1
}
# The first rest on "L" right after the frame switch sometimes shows nothing (about one run in
# four under Xvfb); a user's next rest on it does. Up to three rests, each from outside the strip.
rest_on_l() {
    xdotool mousemove --window "$cover" 40 80
    sleep 0.2
    xdotool mousemove --window "$strip" 150 8 mousemove --window "$strip" 154 8
    wait_for 3 tooltip_shown
}
rest_on_l || rest_on_l || rest_on_l || fail "no tooltip over the docked strip's \"L\""
echo "windows end-to-end: passed"
