#!/usr/bin/env bash
# Runs a command on an X display of its own: a fresh Xvfb with openbox as the window manager,
# both torn down afterwards. Used by test.sh; by hand:
#
#   scripts/with-xvfb.sh build/zeltak     # one command; the display goes when it ends
#   scripts/with-xvfb.sh --hold           # prints DISPLAY=:N once the window manager takes
#                                         # windows, and keeps the display until Ctrl-C or kill
#   scripts/with-xvfb.sh --no-wm CMD...   # no window manager: CMD starts one when it wants
#
# The display is provably ours: Xvfb runs on an explicit number, the lock file /tmp/.X<n>-lock
# holds that Xvfb's process id, and the listening sockets of :<n> are that process's own. On a
# clash with another server the next number is tried. ZELTAK_XVFB_SCREEN sets the screen
# (default 1280x800x24). ZELTAK_XVFB_DISPLAY=<n> asks for :<n> only
# and fails when it is taken. Nothing is waited for without a deadline: when Xvfb or openbox does
# not come up, this says why and exits with 1. Otherwise the exit status is the command's.
set -euo pipefail

usage() {
    echo "usage: $0 [--no-wm] COMMAND [ARGS...] | $0 [--no-wm] --hold" >&2
    exit 2
}

hold=0
with_wm=1
while [ $# -gt 0 ]; do
    case $1 in
    --hold) hold=1 ;;
    --no-wm) with_wm=0 ;;
    --) shift && break ;;
    -*) usage ;;
    *) break ;;
    esac
    shift
done
if [ $hold -eq 1 ] && [ $# -gt 0 ]; then
    usage
fi
if [ $hold -eq 0 ] && [ $# -eq 0 ]; then
    usage
fi

say() { echo "with-xvfb: $*" >&2; }
die() {
    say "$*"
    exit 1
}

tools=(Xvfb xdpyinfo)
[ $with_wm -eq 1 ] && tools+=(openbox xprop xmessage xdotool)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || die "$tool is not installed (scripts/ensure-packages.sh lists it)"
done

# Server logs, the window manager's log and a runtime folder where the session has none, all
# in a folder of this run's own that goes with it.
private=$(mktemp -d "${TMPDIR:-/tmp}/zeltak-xvfb.XXXXXX")
xvfb_pid=
server_pid=
wm_pid=
probe_pid=
stop() {
    local pid
    for pid in "$@"; do
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    done
    for pid in "$@"; do
        [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
    done
}
cleanup() {
    local status=$? lock_pid=
    stop "$probe_pid" "$wm_pid" "$xvfb_pid"
    # An Xvfb ended by kill -KILL (the kept-log test's lost display) leaves its lock file and
    # socket behind; they go while the lock still names that server.
    if [ -n "$server_pid" ] && read -r lock_pid 2>/dev/null <"/tmp/.X$display_number-lock" &&
        [ "$lock_pid" = "$server_pid" ]; then
        rm -f "/tmp/.X$display_number-lock" "/tmp/.X11-unix/X$display_number"
    fi
    rm -rf "$private"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

alive() { kill -0 "$1" 2>/dev/null; }

# Runs "$@" every 0.1 s until it succeeds, for at most $1 seconds.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# The inode of the socket listening at path $1 (a leading @ for the abstract one), if any.
listening_inode() {
    # /proc/net/unix: Num RefCount Protocol Flags Type St Inode Path; flag 00010000 = listening
    awk -v path="$1" '$4 == "00010000" && $8 == path { print $7; exit }' /proc/net/unix
}

# True when process $1 holds the socket with inode $2.
holds_socket() {
    [ -n "$2" ] && find "/proc/$1/fd" -lname "socket:\[$2\]" 2>/dev/null | grep -q .
}

# Display :$1 is up and everything about it is the Xvfb we started.
ours_and_up() {
    local n=$1 lock_pid
    alive "$xvfb_pid" || return 1
    read -r lock_pid 2>/dev/null <"/tmp/.X$n-lock" || return 1
    [ "$lock_pid" = "$xvfb_pid" ] || return 1
    [ -S "/tmp/.X11-unix/X$n" ] || return 1
    holds_socket "$xvfb_pid" "$(listening_inode "/tmp/.X11-unix/X$n")" || return 1
    # xcb tries the abstract socket first: it has to be ours too.
    holds_socket "$xvfb_pid" "$(listening_inode "@/tmp/.X11-unix/X$n")" || return 1
    DISPLAY=":$n" xdpyinfo >/dev/null 2>&1
}

# Remembers a success: a second look may fall into the server's reset after xdpyinfo left.
came_up=0
up_or_gone() {
    if ours_and_up "$1"; then
        came_up=1
        return 0
    fi
    ! alive "$xvfb_pid"
}

# Starts Xvfb on :$1. 0 when it is ours and answers; 1 when the number belongs to another
# server; any other failure ends this script.
start_xvfb() {
    local n=$1 log="$private/xvfb-$1.log"
    # -noreset: the server keeps its state (resources, monitors) when its last client leaves.
    Xvfb ":$n" -screen 0 "${ZELTAK_XVFB_SCREEN:-1280x800x24}" -nolisten tcp -noreset >"$log" 2>&1 &
    xvfb_pid=$!
    came_up=0
    poll 20 up_or_gone "$n" || true
    if [ $came_up -eq 1 ] && alive "$xvfb_pid"; then
        return 0
    fi
    if alive "$xvfb_pid"; then
        stop "$xvfb_pid"
        xvfb_pid=
        die "Xvfb on :$n did not come up as ours within 20 s; its log:$(printf '\n%s' "$(cat "$log")")"
    fi
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    # Another server holds the lock file or one of the sockets of that number.
    if grep -Eq 'already active|listening socket|Address already in use|lock file' "$log"; then
        return 1
    fi
    die "Xvfb on :$n failed; its log:$(printf '\n%s' "$(cat "$log")")"
}

taken() { [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ]; }

display_number=
if [ -n "${ZELTAK_XVFB_DISPLAY:-}" ]; then
    start_xvfb "$ZELTAK_XVFB_DISPLAY" || die "display :$ZELTAK_XVFB_DISPLAY belongs to another server"
    display_number=$ZELTAK_XVFB_DISPLAY
else
    # A start that differs from run to run keeps concurrent runs from trying the same numbers.
    n=$((200 + (RANDOM + $$) % 500))
    for _ in $(seq 20); do
        if ! taken "$n" && start_xvfb "$n"; then
            display_number=$n
            break
        fi
        say "display :$n is taken, trying another"
        n=$((n + 1 + RANDOM % 7))
    done
    [ -n "$display_number" ] || die "found no free display number after 20 tries"
fi
server_pid=$xvfb_pid
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY
say "Xvfb (pid $xvfb_pid) is $DISPLAY"

# Qt wants a private runtime folder; root sessions under CI have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
    export XDG_RUNTIME_DIR="$private/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

wm_announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

probe_window() { xdotool search --classname '^zeltak-wm-probe$' 2>/dev/null | head -1; }
# openbox reparents a window it manages into its frame and sets WM_STATE and
# _NET_FRAME_EXTENTS on it.
probe_managed() {
    local window
    alive "$wm_pid" || return 0 # reported below
    window=$(probe_window)
    [ -n "$window" ] || return 1
    xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal' &&
        xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '
}

# openbox announces itself on the root window a little before it takes new windows, and a
# window mapped in that gap is left unmanaged for good. So a probe window must get its frame;
# one that missed the gap is replaced by a new one.
wait_for_wm() {
    local deadline=$((SECONDS + 30))
    poll 30 wm_announced || return 1
    while [ $SECONDS -lt $deadline ]; do
        xmessage -name zeltak-wm-probe -geometry 60x30+0+0 probe >/dev/null 2>&1 &
        probe_pid=$!
        if poll 3 probe_managed && alive "$wm_pid"; then
            stop "$probe_pid"
            probe_pid=
            return 0
        fi
        stop "$probe_pid"
        probe_pid=
        alive "$wm_pid" || return 1
    done
    return 1
}

if [ $with_wm -eq 1 ]; then
    openbox --sm-disable >"$private/openbox.log" 2>&1 &
    wm_pid=$!
    if ! wait_for_wm; then
        alive "$wm_pid" || die "openbox ended on $DISPLAY; its log:$(printf '\n%s' "$(cat "$private/openbox.log")")"
        die "openbox did not manage a window on $DISPLAY within 30 s"
    fi
fi

if [ $hold -eq 1 ]; then
    echo "DISPLAY=$DISPLAY"
    say "holding $DISPLAY until interrupted"
    wait "$xvfb_pid" || true
    xvfb_pid=
    die "Xvfb on $DISPLAY ended"
fi

# The last command: its exit status is this script's (set -e ends here on a failure too), and
# cleanup tears the display down.
"$@"
