#!/usr/bin/env bash
# The real program keeps its history log in $XDG_STATE_HOME/zeltak.
#   keep_e2e.sh <zeltak binary> endings: the log survives kill -TERM, kill -KILL and "X", and
#       File > 前回のログを開く in the next run gives it back byte for byte.
#   keep_e2e.sh <zeltak binary> full: on a full file system the program keeps working, says so
#       once, leaves the previous run's file alone, and keeps the log once there is room again.
#   keep_e2e.sh <zeltak binary> display: the X server dies (kill -KILL) right after three laps
#       within 0.15 s; Qt ends the program with status 1, and all three laps are kept. Runs on
#       an Xvfb of its own (scripts/with-xvfb.sh), started from here.
#   keep_e2e.sh <zeltak binary> pidns: two runs, each in a pid namespace of its own (so both
#       are pid 1), whose names are held by a live run and by one that is over, keep two logs
#       of their own at once, and leave the other runs' files alone. Needs root for
#       unshare -p; exits 77 where it is refused.
# Needs DISPLAY (scripts/with-xvfb.sh); exits 77 without one, and "full" where mounting a
# tmpfs is refused (not root).
set -euo pipefail

program=$1
mode=$2
if [ "$mode" = display ] && [ -z "${ZELTAK_KEEP_OWN_XVFB:-}" ]; then
    # The server this test kills must be no one else's, not even the other tests'.
    ZELTAK_KEEP_OWN_XVFB=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" "$0" "$@"
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under scripts/with-xvfb.sh" >&2
    exit 77
fi

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
E2E_FAIL_SHOT=/tmp/zeltak-keep-e2e.png

work=$(mktemp -d)
state=$work/state/zeltak
mounted=
pid=
others=()
cleanup() {
    end_processes KILL "$pid" "${others[@]}"
    [ -z "$mounted" ] || umount "$state" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_STATE_HOME=$work/state LANG=C.UTF-8

start_watch() { click "$strip" 196 8; }  # "●"
stop_watch() { click "$strip" 226 8; }   # "■"
lap_or_reset() { click "$strip" 256 8; } # "II" / "R"
press_x() { click "$strip" 280 8; }

run=0
launch() {
    run=$((run + 1))
    "$program" 2>"$work/stderr-$run" &
    pid=$!
    strip=$(wait_window 20 "$pid" '^ZELTAK - [0-9]' "run $run: the strip")
    logwin=
}
# Waits for the program to end; sets $status to its exit status.
ended() {
    status=0
    wait "$pid" || status=$?
    pid=
}
# This run's kept file (it need not exist yet).
kept() { echo "$state"/*-"$pid".log; }
# The kept file matches a Perl regex over its whole bytes.
kept_matches() { [ -f "$(kept)" ] && LC_ALL=C grep -Pzq "\\A$1\\z" "$(kept)"; }
kept_is() { [ -f "$(kept)" ] && cmp -s "$(kept)" "$1"; }

START=' \d\d/\d\d \d\d:\d\d 00:00:00\t\r\n'
LAP=' <00:00:\d\d>  00:00:\d\d\t\r\n'
STOP=' <00:00:\d\d> \*00:00:\d\d\t\r\n'
RESET=' -{20}\t\r\n'

# File > 前回のログを開く in the log window (opened with "L" first).
open_previous() {
    click "$strip" 154 8 # "L"
    logwin=$(wait_window 10 "$pid" '^ZELTAK - LogView$' "run $run: the log window")
    click "$logwin" 18 9 # "File"
    wait_for 10 menu_open "$pid" "$strip" "$logwin" || fail "run $run: the File menu did not open"
    xdotool key --clearmodifiers Down Down Down Return # New, Open, 前回のログを開く
}

# The file is the start entry on top of the text of file $2.
start_on_top_of() {
    [ -f "$1" ] || return 1
    local size
    size=$(stat -c %s "$2")
    [ "$(stat -c %s "$1")" -eq $((size + 24)) ] &&
        LC_ALL=C head -c 24 "$1" | LC_ALL=C grep -Pzq "\\A$START\\z" &&
        cmp -s <(tail -c "$size" "$1") "$2"
}

endings() {
    # Run 1 ends by SIGTERM while its last change waits for the second to pass.
    launch
    start_watch
    wait_for 10 kept_matches "$START\r\n" || fail "the start entry was not kept at once"
    sleep 1.1
    lap_or_reset
    wait_for 10 kept_matches "$LAP$START\r\n" || fail "the lap was not kept"
    stop_watch
    sleep 0.3 # the stop is in, its write is not due yet
    kill -TERM "$pid"
    local file
    file=$state/$(basename "$(kept)")
    ended
    [ "$status" -eq 143 ] || fail "SIGTERM: exit status $status, not 143"
    LC_ALL=C grep -Pzq "\\A$STOP$LAP$START\r\n\\z" "$file" || {
        od -c "$file" >&2
        fail "SIGTERM: the stop entry was not kept"
    }
    [ ! -e "${file%.log}.lock" ] || fail "SIGTERM: the lock file was left behind"
    cp "$file" "$work/run1"

    # Run 2 restores it, starts the watch and is killed outright a little over a second later.
    launch
    open_previous
    wait_for 10 kept_is "$work/run1" || fail "run 2 did not restore run 1's log byte for byte"
    start_watch
    sleep 1.2
    file=$(kept)
    kill -KILL "$pid"
    ended
    start_on_top_of "$file" "$work/run1" || {
        od -c "$file" >&2
        fail "SIGKILL: the kept log is older than a second"
    }
    cp "$file" "$work/run2"

    # Run 3 restores run 2's (its lock file is stale), starts the watch and ends by "X" at once.
    launch
    open_previous
    wait_for 10 kept_is "$work/run2" || fail "run 3 did not restore run 2's log byte for byte"
    start_watch
    press_x
    file=$(kept)
    ended
    [ "$status" -eq 0 ] || fail "X: exit status $status"
    start_on_top_of "$file" "$work/run2" || {
        od -c "$file" >&2
        fail "X: the last change was not kept"
    }

    # Run 4 logs nothing and keeps nothing.
    launch
    local mine=$pid
    press_x
    ended
    ! compgen -G "$state/*-$mine.*" >/dev/null || fail "a run that logged nothing left a file"
    [ "$(find "$state" -name '*.log' | wc -l)" -eq 3 ] || fail "not one file per run"
    ! grep -q . "$work"/stderr-* || fail "something was reported: $(cat "$work"/stderr-*)"
}

full() {
    mkdir -p "$state"
    if ! mount -t tmpfs -o size=64k,mode=0700 tmpfs "$state" 2>/dev/null; then
        echo "cannot mount a tmpfs here (not root?)" >&2
        exit 77
    fi
    mounted=1
    local previous=$state/2000-01-01T090000-1.log
    printf ' 01/01 09:00 00:00:00\t\r\n\r\n' >"$previous"
    cp "$previous" "$work/previous"
    dd if=/dev/zero of="$state/filler" bs=4k 2>/dev/null || true

    launch
    start_watch
    sleep 1.1
    lap_or_reset
    sleep 1.1
    stop_watch
    # Still working: the log window opens, and the caption shows the stopped time.
    click "$strip" 154 8 # "L"
    logwin=$(wait_window 10 "$pid" '^ZELTAK - LogView$' "the log window of a program that still works")
    [ ! -s "$(kept)" ] || fail "a file was written on a full file system"
    cmp -s "$previous" "$work/previous" || fail "the previous run's file changed"
    { [ "$(wc -l <"$work/stderr-$run")" -eq 1 ] &&
        grep -q '^zeltak: cannot keep the history log in .*: ' "$work/stderr-$run"; } ||
        fail "not one line on stderr: $(cat "$work/stderr-$run")"

    # Room again: the next change is kept, with all that came before it.
    rm "$state/filler"
    lap_or_reset # "R"
    wait_for 10 kept_matches "$RESET$STOP$LAP$START\r\n" || fail "the next change was not kept"
    press_x
    ended
    [ "$status" -eq 0 ] || fail "exit status $status"
    [ "$(wc -l <"$work/stderr-$run")" -eq 1 ] || fail "reported more than once"
}

display() {
    # with-xvfb.sh started the server beside this script; its lock file names it.
    local server
    read -r server <"/tmp/.X${DISPLAY#:}-lock"
    # Its parent is with-xvfb.sh, whose child this script is too (/proc/<pid>/stat: field 4).
    { [ "$(cat "/proc/$server/comm" 2>/dev/null)" = Xvfb ] &&
        [ "$(awk '{print $4}' "/proc/$server/stat" 2>/dev/null)" = "$PPID" ]; } ||
        fail "the X server of $DISPLAY ($server) is not the one started for this test"
    launch
    start_watch
    wait_for 10 kept_matches "$START\r\n" || fail "the start entry was not kept at once"
    sleep 1.1
    local file
    file=$(kept)
    # Three laps 50 ms apart, then the server goes at once.
    xdotool mousemove --window "$strip" 256 8 click --repeat 3 --delay 50 1
    kill -KILL "$server"
    ended
    [ "$status" -eq 1 ] || fail "exit status $status, not 1 (Qt's end on a broken connection)"
    grep -q 'The X11 connection broke' "$work/stderr-$run" ||
        fail "Qt did not say the connection broke: $(cat "$work/stderr-$run")"
    LC_ALL=C grep -Pzq "\\A$LAP$LAP$LAP$START\r\n\\z" "$file" || {
        od -c "$file" >&2
        fail "not all three laps were kept"
    }
    [ -z "$(find "$state" -name '*.lock' -o -name '*.log.*')" ] ||
        fail "left behind: $(ls -a "$state")"
}

pidns() {
    unshare -p -f --mount-proc true 2>/dev/null || {
        echo "cannot make a pid namespace here (not root?)" >&2
        exit 77
    }
    # Each run in a pid namespace of its own is pid 1, as in a sandbox. So that their names
    # clash whatever second they start in, the names "<time>-1" of the next minute are taken
    # already, each by a live run (its lock held; it has not logged yet). LogKeeperTest has
    # the clash with a run that is over.
    mkdir -p "$state"
    local now second planted=()
    now=$(date +%s)
    for second in $(seq $((now - 2)) $((now + 60))); do
        planted+=("$state/$(date -d "@$second" +%Y-%m-%dT%H%M%S)-1.lock")
    done
    perl -MFcntl=:flock -e 'my @held; for (@ARGV) { open(my $f, ">", $_) or die "$_: $!";
        flock($f, LOCK_EX) or die; push @held, $f } print "held\n"; STDOUT->flush; sleep 600' \
        "${planted[@]}" >"$work/held" &
    local holder=$!
    wait_for 10 grep -q held "$work/held" || fail "could not hold the planted locks"

    # Both runs are pid 1 in their namespaces: their windows go by title alone.
    strips() { windows_titled "" '^ZELTAK - [0-9]'; }
    count_is() { [ "$(strips | wc -l)" -eq "$1" ]; }
    unshare -p -f --mount-proc "$program" --new-instance 2>"$work/stderr-a" &
    local first_pid=$!
    unshare -p -f --mount-proc "$program" --new-instance 2>"$work/stderr-b" &
    local second_pid=$!
    others=("$first_pid" "$second_pid" "$holder")
    wait_for 30 count_is 2 || fail "two strips did not appear"
    local a b
    a=$(strips | head -1)
    b=$(strips | tail -1)
    ours() { find "$state" -name '*.log' | sort; }
    ours_are() { [ "$(ours | wc -l)" -eq "$1" ]; }
    # Neither waits on a lock: both starts are kept at once, each in a file of its own.
    click "$a" 196 8
    click "$b" 196 8
    wait_for 10 ours_are 2 || fail "not two kept logs of their own: $(ls -a "$state")"
    click "$a" 256 8 # a lap on the first strip only
    local file laps=0
    for file in $(ours); do
        wait_for 10 env LC_ALL=C grep -Pzq "\\A($LAP)?$START\r\n\\z" "$file" ||
            fail "$file holds what no run logged: $(od -c "$file")"
    done
    click "$a" 280 8
    click "$b" 280 8
    { wait "$first_pid" && wait "$second_pid"; } || fail "a run did not end by X with status 0"
    others=("$holder")
    for file in $(ours); do
        LC_ALL=C grep -Pzq "\\A$LAP$START\r\n\\z" "$file" && laps=$((laps + 1))
    done
    [ "$laps" -eq 1 ] || fail "the lap is not in exactly one of the two logs"
    [ "$(find "$state" -name '*.lock' | wc -l)" -eq ${#planted[@]} ] ||
        fail "the live runs' lock files did not stay, or ours were left: $(ls -a "$state")"
    ! grep -q . "$work/stderr-a" "$work/stderr-b" || fail "reported: $(cat "$work"/stderr-*)"
}

case $mode in
endings) endings ;;
full) full ;;
display) display ;;
pidns) pidns ;;
*) fail "unknown mode $mode" ;;
esac
echo "PASS"
