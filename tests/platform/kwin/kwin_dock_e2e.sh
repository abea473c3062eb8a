#!/usr/bin/env bash
# Dock mode under KDE Plasma's compositor: a headless KWin of the test's own, with its own
# session bus, runtime folder and home. The real program docks where the twips formula says
# over a native Wayland window and an XWayland one, follows a move and a newly activated
# window, ignores its own windows (dialogs too), is on every desktop, stays above, gets its title bar back, lives on when KWin's
# side of the bus goes away, and ends without a crash when KWin does.
# The test drives the strip through AT-SPI, as a screen reader would: headless KWin 6.7 lets no
# synthetic input (xdotool's XTEST) reach XWayland clients, and an accessibility action works
# under every compositor.
set -euo pipefail

binary=$1
test_window=$2
# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
# shellcheck source=kwin_session.sh
. "$(dirname "$0")/kwin_session.sh"

start_targets
# A script left loaded by a strip that crashed, reporting to a service that is gone.
script=$(dirname "$binary")/kwin/zeltak-dock.js
{ echo 'var zeltakService = "org.zeltak.Zeltak.p1";'; cat "$script"; } >"$work/leftover.js"
[ "$(qdbus org.kde.KWin /Scripting loadScript "$work/leftover.js" zeltak-dock-0)" -ge 0 ] ||
    fail "could not load the left-over script"
qdbus org.kde.KWin /Scripting start >/dev/null

start_strip

place "Native target" 300 200 500 250
place "X11 target" 100 420 600 220

framed() { extents | grep -Eq '= [0-9]+, [0-9]+, [1-9]'; }
# Into dock mode.
toggle_mode
wait_for 5 undecorated || fail "the strip did not switch to dock mode: $(strip_frame), $(extents)"

activate "Native target"
expect_docked "docks over a native Wayland window" 300 200 500
read -r _ _ _ _ above _ <<<"$(strip_frame)"
[ "$above" = true ] || fail "the strip is not kept above"
on_top() {
    [ "$(kwin_query "$kwin_names var top = null; allWindows().forEach(function (c) {
        if (!top || c.stackingOrder > top.stackingOrder) top = c; }); print(@ (top ? top.caption : ''));")" = "$strip_caption" ]
}
wait_for 5 on_top || fail "the strip is not on top of the stacking order"
echo "ok: stays above"

place "Native target" 520 90 640 300
expect_docked "follows a moved window" 520 90 640

activate "X11 target"
expect_docked "follows a newly activated XWayland window" 100 420 600

# Its own windows are never docked to: the log window ("L").
# (KWin does not activate the strip itself in dock mode: it takes no focus.)
atspi "$zeltak_pid" "ZELTAK - 0" "履歴表示" Press || fail "no log button"
wait_window 5 "$zeltak_pid" '^ZELTAK - LogView$' "the log window" >/dev/null
wait_for 5 shown "ZELTAK - LogView" || fail "KWin does not list the log window"
activate "ZELTAK - LogView"
[ "$(active_caption)" = "ZELTAK - LogView" ] || fail "could not activate the log window"
sleep 1.5
expect_docked "stays put while the log window is active" 100 420 600
# Nor to a dialog of ours, whatever its title: KWin reports the strip's own pid for it.
# The dialog is modal and the program answers the action only once it closes: the call is left
# waiting in the background.
atspi "$zeltak_pid" "ZELTAK - LogView" "Open" Press >"$work/open.log" 2>&1 &
pids+=($!)
wait_window 10 "$zeltak_pid" '^Open$' "the dialog of the log window's Open" >/dev/null
wait_for 5 shown "Open" || fail "KWin does not list the Open dialog"
activate "Open"
[ "$(active_caption)" = "Open" ] || fail "could not activate the Open dialog"
sleep 1.5
expect_docked "stays put while its Open dialog is active" 100 420 600
atspi "$zeltak_pid" "Open" "Cancel|キャンセル" Press || fail "no Cancel in the Open dialog"
wait_for 10 no_window "$zeltak_pid" '^Open$' || fail "Cancel did not close the dialog"
# The strip is on every virtual desktop.
on_all_desktops() { kwin_query "$(by_caption "$1") print(@ (w ? w.onAllDesktops : 'none'));"; }
[ "$(on_all_desktops "$strip_caption")" = true ] || fail "the strip is not on all desktops"
# (The log window is left out: Qt marks a tool window transient for the program's window group,
# and KWin keeps such a window on the desktops of its group.)
echo "ok: on every desktop"

# A second strip loads a script of its own and unloads it when it ends ("X").
loaded() { [ "$(qdbus org.kde.KWin /Scripting isScriptLoaded zeltak-dock-1)" = true ]; }
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" --new-instance >"$work/second.log" 2>&1 &
pids+=($!)
second_pid=$!
wait_for 10 loaded || fail "the second strip loaded no script of its own"
atspi "$second_pid" "ZELTAK - 0" "終了" Press || fail "the second strip shows no X button"
second_ended() { ! kill -0 "$second_pid" 2>/dev/null; }
wait_for 10 second_ended || fail "the second strip did not end on X"
! loaded || fail "the second strip left its script loaded"
echo "ok: a strip's script goes with it"

# A window at the very top: docked, the strip's top is 4 px down, so the returning title bar
# would start above the screen.
activate "Native target"
place "Native target" 520 0 640 300
expect_docked "docks to a window at the top edge" 520 0 640
toggle_mode
titled() { read -r _ y _ <<<"$(strip_frame)"; framed && [ "${y%.*}" -ge 0 ]; }
wait_for 5 titled || fail "back in move mode the title bar is not on screen: $(strip_frame)"
echo "ok: comes back with its title bar"

# Docked again, then KWin's side of the bus goes away: the strip stays usable, switches back
# to move mode and idles.
toggle_mode
wait_for 5 undecorated || fail "the strip did not switch to dock mode again: $(strip_frame), $(extents)"
kill "$bus_pid"
bus_pid=
sleep 1.5
kill -0 "$zeltak_pid" 2>/dev/null || fail "the program ended with the session bus: $(cat "$work/zeltak.log")"
toggle_mode
wait_for 5 framed || fail "no title bar after the bus went: $(extents)"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$zeltak_pid/stat"; }
before=$(cpu_ticks)
sleep 2
after=$(cpu_ticks)
[ $((after - before)) -le 20 ] || fail "busy without a bus: $((after - before)) ticks in 2 s"
kill -0 "$zeltak_pid" 2>/dev/null || fail "the program ended: $(cat "$work/zeltak.log")"
echo "ok: lives on without KWin's bus ($((after - before)) ticks in 2 s)"

# The compositor itself goes (killed outright, a crash), XWayland with it, right after three
# laps within 0.15 s: the program loses its display and ends, as any X11 client does; it must
# not crash, and all three laps are kept.
kept=$(echo "$XDG_STATE_HOME"/zeltak/*-"$zeltak_pid".log)
xdotool mousemove --window "$strip_id" 196 8 click 1 # "●"
start_kept() { [ -s "$kept" ] || { kept=$(echo "$XDG_STATE_HOME"/zeltak/*-"$zeltak_pid".log); [ -s "$kept" ]; }; }
wait_for 10 start_kept || fail "the start entry was not kept"
sleep 1.1
xdotool mousemove --window "$strip_id" 256 8 click --repeat 3 --delay 50 1 # "II"
kill -KILL "$kwin_pid"
ended() { ! kill -0 "$zeltak_pid" 2>/dev/null; }
wait_for 10 ended || fail "the program outlived its display"
status=0
wait "$zeltak_pid" || status=$?
[ "$status" -lt 128 ] || fail "the program died of signal $((status - 128)) with the compositor"
laps=$(grep -c '^ <00:00:' "$kept" || true)
[ "$laps" -eq 3 ] || fail "$laps of 3 laps kept when the compositor went: $(od -c "$kept")"
echo "ok: ends without a crash when the compositor goes (status $status), 3 of 3 laps kept"
