# shellcheck shell=bash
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

# The ids of the visible windows of process $1 (of any process when $1 is empty) whose title
# matches the extended regex $2, one a line. A window whose title is set but that is not mapped
# yet, or no longer, is not among them.
windows_titled() {
    local by_pid=()
    [ -z "$1" ] || by_pid=(--pid "$1")
    # --all: every condition must hold (xdotool's default is any of them).
    xdotool search --all --onlyvisible "${by_pid[@]}" --name "$2" 2>/dev/null || true
}

# No visible window of process $1 (any process when empty) has a title matching $2.
no_window() { [ -z "$(windows_titled "$1" "$2")" ]; }

# What process $1 shows, for a failure message.
windows_report() {
    local id titles=()
    if [ -n "$1" ] && ! kill -0 "$1" 2>/dev/null; then
        echo "process $1 has ended"
        return
    fi
    for id in $(windows_titled "$1" ''); do
        titles+=("'$(xdotool getwindowname "$id" 2>/dev/null)'")
    done
    echo "${1:+process $1 shows }${#titles[@]} visible window(s): ${titles[*]}"
}

# Waits up to $1 seconds for a visible window of process $2 (of any process when $2 is empty)
# whose title matches the extended regex $3, and prints its id (the first one xdotool lists).
# At the deadline the test fails: "$4 did not appear", with the windows the process has and
# what the command $5... prints then (a log, say).
#   strip=$(wait_window 20 "$pid" '^ZELTAK - 00:00:00$' "the strip" cat "$work/program.log")
wait_window() {
    local seconds=$1 pid=$2 title=$3 what=$4 ids deadline
    shift 4
    deadline=$((SECONDS + seconds))
    while ids=$(windows_titled "$pid" "$title") && [ -z "$ids" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "$what did not appear within $seconds s: no visible window titled /$title/" \
                "($(windows_report "$pid"))${1:+$'\n'$("$@" 2>&1)}"
        fi
        sleep 0.05
    done
    echo "${ids%%$'\n'*}"
}

# A drop-down menu of process $1 is on screen: a window of it besides the windows $2... (Qt
# does not always mark a reopened menu as a drop-down menu).
menu_open() {
    local pid=$1 id known
    shift
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --class zeltak 2>/dev/null); do
        for known in "$@"; do
            [ "$id" != "$known" ] || continue 2
        done
        return 0
    done
    return 1
}

# Ends the processes $2... (those that are empty go unnoticed) with signal $1 and waits for
# those that are children of this shell.
end_processes() {
    local signal=$1 p
    shift
    for p in "$@"; do
        [ -z "$p" ] || kill "-$signal" "$p" 2>/dev/null || true
    done
    for p in "$@"; do
        [ -z "$p" ] || wait "$p" 2>/dev/null || true
    done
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
