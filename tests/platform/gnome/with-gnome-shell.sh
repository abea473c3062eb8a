#!/usr/bin/env bash
# Runs a command inside a private headless GNOME Shell on Wayland with ZELTAK's extension
# enabled, then tears it down:
#   with-gnome-shell.sh EXTENSION_DIR COMMAND...
# EXTENSION_DIR is the build tree's folder that holds the extension in both formats
# (legacy/UUID for shell 43 and 44, modules/UUID for 45 and later) and the test hooks'
# extension beside it (tests/<format>/UUID): the format the installed shell loads is taken.
# The hooks (org.zeltak.Shell.Test at /org/zeltak/Shell, on the shell's own connection:
# org.gnome.Shell) are always enabled; ZELTAK's extension is too, unless
# ZELTAK_GNOME_NO_EXTENSION=1. ZELTAK_GNOME_METADATA_SHELLS='["42"]' (a JSON list) puts
# other shell versions into the metadata of the extension's copy: the shell then refuses it
# as out of date.
# The command finds WAYLAND_DISPLAY, DISPLAY (the shell's own XWayland), XAUTHORITY and
# DBUS_SESSION_BUS_ADDRESS set for that shell, ZELTAK_SHELL_LOG naming its log and
# ZELTAK_GNOME_UUID the extension's name. Everything lives in a temporary folder: runtime
# folder, home, both buses. ZELTAK_GNOME_FEATURES lists Mutter's experimental features to
# start the shell with ("'scale-monitor-framebuffer', 'xwayland-native-scaling'"), and
# ZELTAK_GNOME_MONITOR the virtual monitors' sizes, side by side ("1280x800").
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    extension_dir=$1
    shift
    if ! command -v gnome-shell >/dev/null; then
        echo "gnome-shell is not installed (scripts/ensure-packages.sh lists it)" >&2
        exit 1
    fi
    # Without DISPLAY: with one and no session bus, GLib would start a bus for the shell's
    # version check, and leave it running.
    version=$(env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS gnome-shell --version |
        sed -n 's/^GNOME Shell \([0-9][0-9]*\).*/\1/p')
    [ -n "$version" ] || { echo "could not read the GNOME Shell version" >&2; exit 1; }
    format=modules
    [ "$version" -ge 45 ] || format=legacy
    hooks_dir=$(echo "$extension_dir/tests/$format"/*/)
    hooks_dir=${hooks_dir%/}
    extension_dir=$(echo "$extension_dir/$format"/*/)
    extension_dir=${extension_dir%/}
    for dir in "$extension_dir" "$hooks_dir"; do
        [ -f "$dir/metadata.json" ] || { echo "no $format extension in $1" >&2; exit 1; }
    done
    # KWin and Mutter start XWayland only when the folder of the X sockets is there.
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    root=$(mktemp -d /tmp/zeltak-gnome.XXXXXX)
    mkdir -p "$root/runtime" "$root/home" "$root/data/gnome-shell/extensions" "$root/config"
    chmod 700 "$root/runtime"
    cp -r "$extension_dir" "$hooks_dir" "$root/data/gnome-shell/extensions/"
    if [ -n "${ZELTAK_GNOME_METADATA_SHELLS:-}" ]; then
        python3 - "$root/data/gnome-shell/extensions/$(basename "$extension_dir")/metadata.json" \
            "$ZELTAK_GNOME_METADATA_SHELLS" <<'PYTHON'
import json
import sys
meta = json.load(open(sys.argv[1]))
meta["shell-version"] = json.loads(sys.argv[2])
json.dump(meta, open(sys.argv[1], "w"))
PYTHON
    fi
    # The shell looks for logind on the system bus: a private one answers "not there".
    dbus-daemon --session --nofork --address="unix:path=$root/system-bus" \
        >"$root/system-bus.log" 2>&1 &
    system_bus=$!
    status=0
    env -i PATH="$PATH" LANG=C.UTF-8 HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" \
        XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/system-bus" \
        ZELTAK_GNOME_ROOT="$root" ZELTAK_GNOME_UUID="$(basename "$extension_dir")" \
        ZELTAK_GNOME_HOOKS_UUID="$(basename "$hooks_dir")" \
        ZELTAK_GNOME_NO_EXTENSION="${ZELTAK_GNOME_NO_EXTENSION:-}" \
        ZELTAK_GNOME_METADATA_SHELLS="${ZELTAK_GNOME_METADATA_SHELLS:-}" \
        ZELTAK_GNOME_FEATURES="${ZELTAK_GNOME_FEATURES:-}" \
        ZELTAK_GNOME_MONITOR="${ZELTAK_GNOME_MONITOR:-1280x800}" \
        ZELTAK_SHOT_DIR="${ZELTAK_SHOT_DIR:-}" \
        dbus-run-session -- "$0" --inside "$@" || status=$?
    kill "$system_bus" 2>/dev/null || true
    wait "$system_bus" 2>/dev/null || true
    rm -rf "$root"
    exit $status
fi
shift

root=$ZELTAK_GNOME_ROOT
uuid=$ZELTAK_GNOME_UUID
hooks_uuid=$ZELTAK_GNOME_HOOKS_UUID
if [ -n "$ZELTAK_GNOME_NO_EXTENSION" ]; then
    gsettings set org.gnome.shell enabled-extensions "['$hooks_uuid']"
else
    gsettings set org.gnome.shell enabled-extensions "['$uuid', '$hooks_uuid']"
fi
gsettings set org.gnome.shell disable-user-extensions false
# As root the shell shows a warning banner over the top of the screen.
gsettings set org.gnome.desktop.notifications show-banners false
# Mutter reads them once, when it starts. Those this Mutter has not got (43 has no
# xwayland-native-scaling) are left out: its schema takes no other names.
known=$(gsettings range org.gnome.mutter experimental-features)
features=()
IFS=, read -r -a asked <<<"$ZELTAK_GNOME_FEATURES"
for feature in "${asked[@]}"; do
    feature=$(echo "$feature" | tr -d " '")
    if grep -qx "'$feature'" <<<"$known"; then
        features+=("'$feature'")
    else
        echo "with-gnome-shell: this Mutter has no experimental feature $feature" >&2
    fi
done
gsettings set org.gnome.mutter experimental-features "[$(IFS=,; echo "${features[*]}")]"

export ZELTAK_SHELL_LOG=$root/shell.log
monitors=()
for size in $ZELTAK_GNOME_MONITOR; do
    monitors+=(--virtual-monitor "$size")
done
gnome-shell --wayland --headless "${monitors[@]}" \
    >"$ZELTAK_SHELL_LOG" 2>&1 &
shell=$!
stop_shell() {
    # SIGTERM ends the shell with status 139; SIGHUP would leave a stale X lock.
    kill -TERM "$shell" 2>/dev/null || true
    wait "$shell" 2>/dev/null || true
}
trap stop_shell EXIT

has_name() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
# Ready when the hooks answer and, if it is wanted, ZELTAK's extension holds its name.
hooks_answer() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/zeltak/Shell \
        --method org.zeltak.Shell.Test.WorkArea >/dev/null 2>&1
}
# An extension with other shells in its metadata never comes.
ours_expected=1
[ -z "$ZELTAK_GNOME_NO_EXTENSION$ZELTAK_GNOME_METADATA_SHELLS" ] || ours_expected=
ready() { hooks_answer && { [ -z "$ours_expected" ] || has_name org.zeltak.Shell; }; }
for _ in $(seq 300); do
    ready && break
    kill -0 "$shell" 2>/dev/null || { cat "$ZELTAK_SHELL_LOG" >&2; echo "gnome-shell ended" >&2; exit 1; }
    sleep 0.05
done
if ! ready; then
    cat "$ZELTAK_SHELL_LOG" >&2
    hooks_answer || echo "the test hooks do not answer" >&2
    echo "no org.zeltak.Shell on the bus; the shell reports: $(gdbus call --session \
        --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Extensions.GetExtensionInfo "$uuid" 2>&1)" >&2
    exit 1
fi
# Without the extension the shell can be ready before XWayland's line is in the log.
display=
for _ in $(seq 200); do
    display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$ZELTAK_SHELL_LOG" | head -1)
    [ -z "$display" ] || break
    sleep 0.05
done
[ -n "$display" ] || { cat "$ZELTAK_SHELL_LOG" >&2; echo "no XWayland display in the log" >&2; exit 1; }
export DISPLAY=$display
XAUTHORITY=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -1)
export XAUTHORITY
export WAYLAND_DISPLAY=wayland-0
"$@"
