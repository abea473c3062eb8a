#!/usr/bin/env bash
# The real program under openbox with several desktops: the strip is on all of them, the log
# window on the one it opened on. After a switch to another desktop the strip is still mapped
# and on screen, and docked, it follows a window there.
# Usage: workspaces_e2e.sh <zeltak binary>. Needs DISPLAY (scripts/with-xvfb.sh); exits 77 without.
set -euo pipefail

binary=$1

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
need_display
E2E_FAIL_SHOT=/tmp/zeltak-workspaces-e2e.png

work=$(mktemp -d)
pid=
xterm_pid=
trap 'end_processes TERM "$pid" "$xterm_pid"; rm -rf "$work"' EXIT

desktop_of() { xprop -id "$1" _NET_WM_DESKTOP | sed -n 's/.* = //p'; }
current_desktop() { xprop -root _NET_CURRENT_DESKTOP | sed -n 's/.* = //p'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { ! viewable "$1"; }
# Pixels of btnStart's pink face inside the strip's client area on a screenshot of the root.
pink_on_screen() {
    local x y w h
    read -r x y w h < <(xwininfo -id "$strip" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
    import -window root "$work/shot.png"
    convert "$work/shot.png" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- |
        grep -c '#FF8080' || true
}

export LANG=C.UTF-8 XDG_STATE_HOME=$work/state
"$binary" &
pid=$!
strip=$(wait_window 20 "$pid" '^ZELTAK - 00:00:00$' "the strip")
on_all() { [ "$(desktop_of "$strip")" = 4294967295 ]; }
wait_for 10 on_all || fail "the strip is on desktop $(desktop_of "$strip"), not on all of them"

click "$strip" 154 8 # "L"
logwin=$(wait_window 10 "$pid" '^ZELTAK - LogView$' "the log window")
start_desktop=$(current_desktop)
[ "$(desktop_of "$logwin")" = "$start_desktop" ] ||
    fail "the log window is on desktop $(desktop_of "$logwin"), not on $start_desktop alone"

# Docked, with no other window to follow yet.
xdotool mousemove --window "$strip" 30 8 click --repeat 2 --delay 80 1 # the date

other=$((start_desktop + 1))
xdotool set_desktop "$other"
switched() { [ "$(current_desktop)" = "$other" ]; }
wait_for 10 switched || fail "openbox did not switch to desktop $other"
wait_for 10 hidden "$logwin" || fail "the log window went along to desktop $other"
viewable "$strip" || fail "the strip is unmapped on desktop $other"
pink=$(pink_on_screen)
[ "$pink" -gt 100 ] || fail "the strip is not on screen on desktop $other ($pink pink pixels)"

# A window on this desktop: the docked strip follows it here.
# A plain sh, not the user's shell: Debian's default ~/.bashrc retitles an xterm from its prompt.
xterm -geometry 70x20+420+360 -title there -e sh &
xterm_pid=$!
there=$(wait_window 20 "$xterm_pid" '^there$' "the xterm")
xdotool windowactivate --sync "$there" 2>/dev/null || true
docked() { docked_to "$there" "$strip"; }
wait_for 10 docked || fail "the strip did not dock to the xterm on desktop $other: $(frame_rect "$strip") vs $(frame_rect "$there")"
pink=$(pink_on_screen)
[ "$pink" -gt 100 ] || fail "the docked strip is not on screen ($pink pink pixels)"
if [ -n "${ZELTAK_SHOT_DIR:-}" ]; then
    cp "$work/shot.png" "$ZELTAK_SHOT_DIR/workspaces-docked.png"
fi
echo "workspaces end-to-end: passed"
