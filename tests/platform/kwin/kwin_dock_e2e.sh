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
. "$(dirname "$0")/../../support/e2e.sh"

kwin=$(command -v kwin_wayland || true)
[ -n "$kwin" ] || fail "kwin_wayland is not installed (scripts/ensure-packages.sh lists it)"

work=$(mktemp -d /tmp/zeltak-kwin-e2e.XXXXXX)
pids=()
bus_pid=
a11y_pid=
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # KWin leaves its session child behind (it lives on under init), so it goes by its pid.
    if [ -s "$work/session.pid" ]; then kill "$(cat "$work/session.pid")" 2>/dev/null || true; fi
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    [ -n "$a11y_pid" ] && kill "$a11y_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    # Killed outright, KWin leaves its XWayland's lock file and socket in /tmp; they go once
    # the process the lock names is gone.
    local number=${DISPLAY:-} holder=
    number=${number#:}
    if [ -n "$number" ] && read -r holder 2>/dev/null <"/tmp/.X$number-lock" &&
        [ -n "$holder" ] && [ ! -e "/proc/$holder" ]; then
        rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
    fi
    if [ -n "${ZELTAK_KEEP_KWIN_LOG:-}" ]; then cp "$work/kwin.log" "$ZELTAK_KEEP_KWIN_LOG" || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# KWin starts XWayland only when the folder of the X sockets is there (Xvfb would make it).
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix

# A session of our own: nothing here may reach the user's desktop, or another test's KWin.
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_STATE_HOME=$work/state
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_SESSION_TYPE XDG_CURRENT_DESKTOP DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$work/bus.address" 4>"$work/bus.pid"
bus_pid=$(cat "$work/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS

# An accessibility bus of our own, named on the session bus as at-spi-bus-launcher would name
# it. The launcher is not used: it ends the accessibility bus with the session bus, which the
# test takes away and still drives the strip after. The registry is started here rather than
# activated, so that it goes by its pid; its own session bus is the accessibility bus, so that
# it does not end with ours either.
a11y_address=unix:path=$work/a11y.socket
sed 's|<servicedir>.*</servicedir>||' /usr/share/defaults/at-spi2/accessibility.conf >"$work/a11y.conf"
dbus-daemon --config-file="$work/a11y.conf" --address="$a11y_address" --fork \
    --nopidfile --print-pid=4 4>"$work/a11y.pid"
a11y_pid=$(cat "$work/a11y.pid")
registryd=/usr/libexec/at-spi2-registryd
[ -x "$registryd" ] || fail "$registryd is missing (at-spi2-core, scripts/ensure-packages.sh)"
AT_SPI_BUS_ADDRESS=$a11y_address DBUS_SESSION_BUS_ADDRESS=$a11y_address "$registryd" \
    >"$work/registryd.log" 2>&1 &
pids+=($!)
registry_up() {
    dbus-send --bus="$a11y_address" --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry 2>/dev/null | grep -q true
}
wait_for 10 registry_up || fail "the accessibility registry did not start: $(cat "$work/registryd.log")"
/usr/bin/python3 "$(dirname "$0")/../../support/a11y_bus_name.py" "$a11y_address" >"$work/a11y-name.log" 2>&1 &
pids+=($!)
a11y_named() { grep -q '^named$' "$work/a11y-name.log" 2>/dev/null; }
wait_for 10 a11y_named || fail "the accessibility bus has no name: $(cat "$work/a11y-name.log")"
# The test's client names the bus outright: it must reach it once the session bus is gone.
atspi() { AT_SPI_BUS_ADDRESS=$a11y_address atspi_action "$@"; }
# The date label's "Toggle" switches between move and dock mode, as a double-click or Ctrl+D does.
toggle_mode() { atspi "$zeltak_pid" "ZELTAK - 0" "日付と時刻 " Toggle || fail "no mode switch"; }

# The packaged binary carries a file capability that containers refuse to exec; a plain copy
# runs. KWin starts the given program once Wayland and XWayland are up, with DISPLAY set.
cp "$kwin" "$work/kwin_wayland"
KWIN_COMPOSE=Q QT_LOGGING_RULES="kwin_scripting.debug=true" \
    "$work/kwin_wayland" --virtual --xwayland --socket "zeltak-e2e-$$" --width 1280 --height 800 \
    --no-lockscreen --no-global-shortcuts --no-kactivities \
    "sh -c 'echo \$\$ > $work/session.pid; env > $work/session.env; exec sleep 100000'" \
    >"$work/kwin.log" 2>&1 &
pids+=($!)
kwin_pid=$!
session_up() { grep -q '^DISPLAY=' "$work/session.env" 2>/dev/null; }
wait_for 20 session_up || fail "KWin did not start: $(tail -5 "$work/kwin.log")"
for name in DISPLAY WAYLAND_DISPLAY XAUTHORITY; do
    value=$(sed -n "s/^$name=//p" "$work/session.env")
    [ -n "$value" ] && export "$name=$value"
done

# Runs JavaScript inside KWin as a one-off script and echoes what it print()s after "@". KWin 5.27
# numbers a loaded script by the count of loaded scripts, so a number can be handed out twice
# after an unload; /Scripting start runs whatever is loaded and not running yet instead. The
# clock serves as the serial number, since queries run in subshells.
kwin_query() {
    local serial
    serial=$(date +%s%N)
    local marker="ZQ$serial" file=$work/query$serial.js name=zeltak-e2e-query$serial
    printf '%s\nprint("%s end");\n' "$(printf '%s' "$1" | sed "s/@/\"$marker \" + /g")" "$marker" >"$file"
    qdbus org.kde.KWin /Scripting loadScript "$file" "$name" >/dev/null
    qdbus org.kde.KWin /Scripting start >/dev/null
    local _ status=1
    for _ in $(seq 60); do
        if grep -q "$marker end" "$work/kwin.log"; then
            status=0
            break
        fi
        sleep 0.05
    done
    qdbus org.kde.KWin /Scripting unloadScript "$name" >/dev/null
    sed -n "s/.*$marker \(.*\)/\1/p" "$work/kwin.log" | grep -v '^end$' | tail -1 || true
    return $status
}
kwin_run() { kwin_query "$1" >/dev/null; }
# KWin 5 calls windows clients (workspace.clientList(), activeClient); KWin 6 renamed them
# (windowList(), activeWindow). The code that follows uses allWindows() and the property named
# by activeName.
kwin_names='var kwin6 = workspace.windowActivated !== undefined;
function allWindows() { return kwin6 ? workspace.windowList() : workspace.clientList(); }
var activeName = kwin6 ? "activeWindow" : "activeClient";'
# Finds a window by its exact caption: "w" in the code that follows.
by_caption() {
    printf '%s var w = null; allWindows().forEach(function (c) { if (c.caption == "%s") w = c; });' "$kwin_names" "$1"
}
# left top width height keepAbove decorated, of the window with that caption.
frame_of() {
    kwin_query "$(by_caption "$1") if (w) { var g = w.frameGeometry; print(@ g.x + ' ' + g.y + ' ' + g.width + ' ' + g.height + ' ' + w.keepAbove + ' ' + !w.noBorder); } else print(@ 'none');"
}
activate() { kwin_run "$(by_caption "$1") if (w) workspace[activeName] = w;"; }
place() { kwin_run "$(by_caption "$1") if (w) w.frameGeometry = {x: $2, y: $3, width: $4, height: $5};"; }
active_caption() { kwin_query "$kwin_names var a = workspace[activeName]; print(@ (a ? a.caption : 'none'));"; }

# Where the strip belongs over a window whose frame starts at left,top with that width: its
# right edge 950 twips left of the window's, its top 60 twips below, 15 twips a pixel.
expected_place() {
    awk -v l="$1" -v t="$2" -v w="$3" 'BEGIN {
        printf "%d %d\n", int(((l + w) * 15 - 950 - 4365) / 15 + 0.5), int((t * 15 + 60) / 15 + 0.5) }'
}
strip_caption=""
strip_frame() { frame_of "$strip_caption"; }
docked_over() {
    local want got
    want=$(expected_place "$@")
    got=$(strip_frame)
    read -r gx gy _ <<<"$got"
    read -r wx wy <<<"$want"
    [ "${gx%.*}" != none ] && [ $((gx - wx)) -le 1 ] && [ $((wx - gx)) -le 1 ] &&
        [ $((gy - wy)) -le 1 ] && [ $((wy - gy)) -le 1 ]
}
expect_docked() {
    local name=$1
    shift
    wait_for 5 docked_over "$@" ||
        fail "$name: strip at '$(strip_frame)', expected '$(expected_place "$@")' over a frame at $*"
    echo "ok: $name"
}

QT_QPA_PLATFORM=wayland "$test_window" "Native target" 500 200 >"$work/native.log" 2>&1 &
pids+=($!)
QT_QPA_PLATFORM=xcb "$test_window" "X11 target" 400 150 >"$work/x11.log" 2>&1 &
pids+=($!)
# A script left loaded by a strip that crashed, reporting to a service that is gone.
script=$(dirname "$binary")/kwin/zeltak-dock.js
{ echo 'var zeltakService = "org.zeltak.Zeltak.p1";'; cat "$script"; } >"$work/leftover.js"
[ "$(qdbus org.kde.KWin /Scripting loadScript "$work/leftover.js" zeltak-dock-0)" -ge 0 ] ||
    fail "could not load the left-over script"
qdbus org.kde.KWin /Scripting start >/dev/null

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" >"$work/zeltak.log" 2>&1 &
pids+=($!)
zeltak_pid=$!

strip_caption="ZELTAK - 00:00:00"
shown() { local f; f=$(frame_of "$1") && [ "$f" != none ]; }
strip_shown() { shown "$strip_caption"; }
wait_for 20 strip_shown || fail "no strip in KWin: $(cat "$work/zeltak.log")"
targets_shown() { shown "Native target" && shown "X11 target"; }
wait_for 10 targets_shown || fail "the test windows did not appear"
strip_id=$(xdotool search --all --pid "$zeltak_pid" --name '^ZELTAK - 00:00:00$' | head -1)
[ -n "$strip_id" ] || fail "the strip is not an XWayland window"

place "Native target" 300 200 500 250
place "X11 target" 100 420 600 220

framed() { extents | grep -Eq '= [0-9]+, [0-9]+, [1-9]'; }
# Into dock mode.
toggle_mode
# The title bar as KWin tells the client: KWin 6.7 keeps noBorder false for a window that asks
# for no decoration through its Motif hints, though it draws none.
extents() { xprop -id "$strip_id" _NET_FRAME_EXTENTS; }
undecorated() { extents | grep -Eq '= 0, 0, 0, 0$'; }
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
log_shown() { shown "ZELTAK - LogView"; }
wait_for 5 log_shown || fail "the log window did not open"
activate "ZELTAK - LogView"
[ "$(active_caption)" = "ZELTAK - LogView" ] || fail "could not activate the log window"
sleep 1.5
expect_docked "stays put while the log window is active" 100 420 600
# Nor to a dialog of ours, whatever its title: KWin reports the strip's own pid for it.
# The dialog is modal and the program answers the action only once it closes: the call is left
# waiting in the background.
atspi "$zeltak_pid" "ZELTAK - LogView" "Open" Press >"$work/open.log" 2>&1 &
pids+=($!)
dialog_shown() { shown "Open"; }
wait_for 10 dialog_shown || fail "the log window's Open opened no dialog"
activate "Open"
[ "$(active_caption)" = "Open" ] || fail "could not activate the Open dialog"
sleep 1.5
expect_docked "stays put while its Open dialog is active" 100 420 600
atspi "$zeltak_pid" "Open" "Cancel|キャンセル" Press || fail "no Cancel in the Open dialog"
dialog_gone() { ! shown "Open"; }
wait_for 10 dialog_gone || fail "Cancel did not close the dialog"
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
