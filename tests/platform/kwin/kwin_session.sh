# Sourced by the KWin tests: a headless KWin of the test's own, with its own session bus,
# accessibility bus, runtime folder and home, and the helpers that ask KWin about its windows.
# Before sourcing, the test sets binary and test_window, and may set:
#   kwin_scale       the output's scale (default 1), set through kscreen-doctor as a user would;
#                    the output is 1280x800 logical pixels at any scale
#   second_scale     a second output's scale, right of the first (none by default): 1280x800
#                    device pixels times kwin_scale like the first, so at a scale of its own its
#                    logical size differs
#   x11_apps_scale   true (Plasma's default): XWayland's pixels are KWin's logical ones times the
#                    scale and Xft.dpi is 96 times the scale, as Plasma sets it; false: KWin scales
#                    X11 windows itself ([KScreen] XwaylandClientsScale=false in kdeglobals) and
#                    Xft.dpi stays 96
# shellcheck shell=bash
kwin_scale=${kwin_scale:-1}
second_scale=${second_scale:-}
x11_apps_scale=${x11_apps_scale:-true}
# The strip's pid, for toggle_mode: set by the test once it starts the strip.
zeltak_pid=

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
    [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
    [ -z "$a11y_pid" ] || kill "$a11y_pid" 2>/dev/null || true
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
mkdir -p "$HOME/.config" "$XDG_RUNTIME_DIR"
# Plasma's display settings write this when the user picks "Scaled by the system" for X11 apps.
if [ "$x11_apps_scale" = false ]; then
    printf '[KScreen]\nXwaylandClientsScale=false\n' >"$HOME/.config/kdeglobals"
fi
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
output_count=1
[ -z "$second_scale" ] || output_count=2
KWIN_COMPOSE=Q QT_LOGGING_RULES="kwin_scripting.debug=true" \
    "$work/kwin_wayland" --virtual --xwayland --socket "zeltak-e2e-$$" \
    --width "$(awk -v s="$kwin_scale" 'BEGIN { print 1280 * s }')" \
    --height "$(awk -v s="$kwin_scale" 'BEGIN { print 800 * s }')" \
    --no-lockscreen --no-global-shortcuts --no-kactivities --output-count "$output_count" \
    "sh -c 'echo \$\$ > $work/session.pid; env > $work/session.env; exec sleep 100000'" \
    >"$work/kwin.log" 2>&1 &
pids+=($!)
# shellcheck disable=SC2034 # for the test that kills KWin
kwin_pid=$!
session_up() { grep -q '^DISPLAY=' "$work/session.env" 2>/dev/null; }
wait_for 20 session_up || fail "KWin did not start: $(tail -5 "$work/kwin.log")"
for name in DISPLAY WAYLAND_DISPLAY XAUTHORITY; do
    value=$(sed -n "s/^$name=//p" "$work/session.env")
    [ -n "$value" ] && export "$name=$value"
done
# The virtual output's size is in device pixels; its scale comes as a user's display settings
# set it. Before any client starts: XWayland's root follows the scale.
if [ "$kwin_scale" != 1 ] || [ -n "$second_scale" ]; then
    command -v kscreen-doctor >/dev/null ||
        fail "kscreen-doctor is not installed (scripts/ensure-packages.sh lists it)"
    outputs=("output.Virtual-0.scale.$kwin_scale")
    if [ -n "$second_scale" ]; then
        outputs+=("output.Virtual-1.scale.$second_scale" "output.Virtual-1.position.1280,0")
    fi
    timeout 20 kscreen-doctor "${outputs[@]}" >"$work/kscreen.log" 2>&1 ||
        fail "kscreen-doctor could not set the scale: $(cat "$work/kscreen.log")"
fi
# XWayland's pixels per logical one: where X11 apps scale themselves, KWin takes the largest
# output scale for all outputs.
x11_scale=1
if [ "$x11_apps_scale" != false ]; then
    x11_scale=$(awk -v a="$kwin_scale" -v b="${second_scale:-0}" 'BEGIN { print (b > a ? b : a) }')
fi
root_size() { xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p'; }
# The first output is 1280x800 logical; the second, as many device pixels, is that times the
# ratio of the scales.
want_root=$(awk -v x="$x11_scale" -v a="$kwin_scale" -v b="$second_scale" 'BEGIN {
    w = 1280; h = 800
    if (b != "") { w += 1280 * a / b; if (800 * a / b > h) h = 800 * a / b }
    print w * x "x" h * x }')
root_scaled() { [ "$(root_size)" = "$want_root" ]; }
wait_for 5 root_scaled || fail "XWayland's root is $(root_size), not $want_root at scale $kwin_scale"
# Xft.dpi as Plasma sets it. KWin 6.7 loads the root's resources itself a few seconds after it
# starts (leaving "*customization: -color" and no Xft.dpi), and Qt reads Xft.dpi only when it
# starts: the value is merged until it has held for a second, here and again right before a
# test starts the strip.
want_dpi=$(awk -v s="$x11_scale" 'BEGIN { print 96 * s }')
xft_dpi_is_set() { [ "$(xrdb -query | awk -F'\t' '$1 == "Xft.dpi:" { print $2 }')" = "$want_dpi" ]; }
# XWayland's start-up scripts (/etc/xdg/Xwayland-session.d, run by KWin 6 a moment after
# XWayland is up) merge /etc/X11/Xresources, whose x11-common file leaves "*customization";
# seen under KWin 6.3 and 6.7, a strip started before them came up without Xft.dpi.
session_resources_loaded() { xrdb -query | grep -q '^\*customization:'; }
kwin_major=$(dpkg-query -W -f '${Version}' kwin-wayland 2>/dev/null | sed 's/^[0-9]*://; s/\..*//')
if [ "${kwin_major:-0}" -ge 6 ] && [ -d /etc/xdg/Xwayland-session.d ] &&
    grep -qs '^\*customization:' /etc/X11/Xresources/*; then
    wait_for 10 session_resources_loaded ||
        echo "note: XWayland's start-up scripts left no resources within 10 s"
fi
set_xft_dpi() {
    local held=0
    for _ in $(seq 150); do
        if xft_dpi_is_set; then
            held=$((held + 1))
            [ "$held" -lt 10 ] || return 0
        else
            held=0
            echo "Xft.dpi: $want_dpi" | xrdb -merge
        fi
        sleep 0.1
    done
    fail "Xft.dpi does not stay $want_dpi: $(xrdb -query)"
}
set_xft_dpi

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
strip_caption="ZELTAK - 00:00:00"
strip_frame() { frame_of "$strip_caption"; }
# Whether two positions in KWin's logical pixels name the same X11 pixel: XWayland's are whole,
# KWin's are those divided by the scale, and the strip's place in logical pixels may fall
# between two X11 pixels only by Qt's rounding to the nearer.
same_x11_pixel() {
    awk -v a="$1" -v b="$2" -v s="$x11_scale" 'BEGIN { d = (a - b) * s; exit !(d <= 0.5 + 1e-6 && d >= -0.5 - 1e-6) }'
}
docked_over() {
    local want got gx gy wx wy
    want=$(expected_place "$@")
    got=$(strip_frame)
    read -r gx gy _ <<<"$got"
    read -r wx wy <<<"$want"
    [ "$gx" != none ] && same_x11_pixel "$gx" "$wx" && same_x11_pixel "$gy" "$wy"
}
expect_docked() {
    local name=$1
    shift
    wait_for 5 docked_over "$@" ||
        fail "$name: strip at '$(strip_frame)', expected '$(expected_place "$@")' over a frame at $*"
    echo "ok: $name"
}

# The two windows the tests dock to: a native Wayland one and an XWayland one.
start_targets() {
    QT_QPA_PLATFORM=wayland "${test_window:?}" "Native target" 500 200 >"$work/native.log" 2>&1 &
    pids+=($!)
    QT_QPA_PLATFORM=xcb "$test_window" "X11 target" 400 150 >"$work/x11.log" 2>&1 &
    pids+=($!)
}
# The windows as KWin lists them, native Wayland ones too, which no X client sees.
shown() { local f; f=$(frame_of "$1") && [ "$f" != none ]; }
strip_shown() { shown "$strip_caption"; }
targets_shown() { shown "Native target" && shown "X11 target"; }
# Starts the strip and waits until X11 shows it and KWin lists it and both targets; sets
# zeltak_pid and strip_id.
start_strip() {
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "${binary:?}" >"$work/zeltak.log" 2>&1 &
    pids+=($!)
    zeltak_pid=$!
    strip_id=$(wait_window 20 "$zeltak_pid" "^$strip_caption\$" "the strip (an XWayland window)" \
        cat "$work/zeltak.log")
    wait_for 10 strip_shown || fail "KWin does not list the strip: $(cat "$work/zeltak.log")"
    wait_for 10 targets_shown || fail "the test windows did not appear"
}
# The title bar as KWin tells the client: KWin 6.7 keeps noBorder false for a window that asks
# for no decoration through its Motif hints, though it draws none.
extents() { xprop -id "$strip_id" _NET_FRAME_EXTENTS; }
undecorated() { extents | grep -Eq '= 0, 0, 0, 0$'; }
