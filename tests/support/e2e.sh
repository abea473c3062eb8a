# Sourced by the end-to-end shell tests.

# Reports a failure and ends the test. With E2E_FAIL_SHOT set, the screen is saved there first.
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_FAIL_SHOT:-}" ]; then
        import -window root "$E2E_FAIL_SHOT" 2>/dev/null || true
    fi
    exit 1
}

# Runs "$@" every 50 ms until it succeeds, for at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# A windowed test skips (exit 77) only where no display is configured at all; a DISPLAY that no
# server answers on is a failure.
need_display() {
    if [ -z "${DISPLAY:-}" ]; then
        echo "SKIP: DISPLAY is not set (run under scripts/with-xvfb.sh)" >&2
        exit 77
    fi
    xdpyinfo >/dev/null 2>&1 || fail "no X server answers on DISPLAY=$DISPLAY"
}

# Sets the variable $1 to the first visible window of process $pid whose title matches $2.
found() {
    local ids
    ids=$(xdotool search --all --onlyvisible --pid "$pid" --name "$2" 2>/dev/null) || return 1
    [ -n "$ids" ] && printf -v "$1" '%s' "${ids%%$'\n'*}"
}

# A drop-down menu of ours is on screen: a window of process $pid besides $strip and $logwin
# (Qt does not always mark a reopened menu as a drop-down menu).
menu_open() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --class zeltak 2>/dev/null); do
        [ "$id" != "$strip" ] && [ "$id" != "$logwin" ] && return 0
    done
    return 1
}

# Performs an action on a control of the program with pid $1 through AT-SPI, as a screen reader
# would: window-name-start control-name-start(s) action (see atspi_action.py). The program needs
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and an accessibility bus on its session bus.
atspi_action() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi_action.py" "$@"; }

# The outer rectangle of a window, frame included: left top right bottom.
frame_rect() {
    local x y w h l r t b
    read -r x y w h < <(xwininfo -id "$1" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ',')
    l=${l:-0} r=${r:-0} t=${t:-0} b=${b:-0}
    echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
}

# Whether the strip $2 sits docked in the title bar of window $1: its right end 60 to 66 pixels
# left of the window's, its top 4 below the window's frame.
docked_to() {
    local c_right c_top s_right s_top
    read -r _ c_top c_right _ < <(frame_rect "$1")
    read -r _ s_top s_right _ < <(frame_rect "$2")
    [ $((c_right - s_right)) -ge 60 ] && [ $((c_right - s_right)) -le 66 ] && [ $((s_top - c_top)) -eq 4 ]
}

# Clicks at a point of a window's client area.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# A scratch folder $work and the program's process $pid (set it once started), both gone at exit.
scratch_and_program() {
    work=$(mktemp -d)
    pid=
    trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
}
