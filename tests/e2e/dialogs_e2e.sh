#!/usr/bin/env bash
# The real program's dialogs under openbox, with the strip docked to an xterm: the log window's
# Open dialog and its message box come to the front, and the strip stays where it is instead
# of docking into their title bars; once each closes, the log window is active again with the
# focus in its text box, so the next keys typed go into the log.
# Usage: dialogs_e2e.sh <zeltak binary>. Needs DISPLAY (scripts/with-xvfb.sh); exits 77 without.
set -euo pipefail

binary=$1

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
need_display
E2E_FAIL_SHOT=/tmp/zeltak-dialogs-e2e.png

work=$(mktemp -d)
pid=
xterm_pid=
trap 'end_processes TERM "$pid" "$xterm_pid"; rm -rf "$work"' EXIT

active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# The kept history log holds a Perl regex somewhere (written within a second of a change).
kept_has() { LC_ALL=C grep -Pzq "$1" "$work"/state/zeltak/*-"$pid".log 2>/dev/null; }

export LANG=C.UTF-8 XDG_STATE_HOME=$work/state
printf 'from the file\r\n' >"$work/old.log"

# A plain sh, not the user's shell: Debian's default ~/.bashrc retitles an xterm from its prompt.
xterm -geometry 70x20+420+360 -title cover -e sh &
xterm_pid=$!
cover=$(wait_window 20 "$xterm_pid" '^cover$' "the xterm")

"$binary" &
pid=$!
strip=$(wait_window 20 "$pid" '^ZELTAK - 00:00:00$' "the strip")

# Docked to the xterm.
xdotool mousemove --window "$strip" 30 8 click --repeat 2 --delay 80 1 # the date
xdotool windowactivate --sync "$cover" 2>/dev/null || true
docked() { docked_to "$cover" "$strip"; }
wait_for 10 docked || fail "the strip did not dock to the xterm: $(frame_rect "$strip") vs $(frame_rect "$cover")"
docked_at=$(frame_rect "$strip")

# The strip stays docked where it is for a few of the follower's seconds.
stays() {
    local _
    for _ in 1 2 3; do
        sleep 1
        [ "$(frame_rect "$strip")" = "$docked_at" ] ||
            fail "$1: the strip moved from $docked_at to $(frame_rect "$strip")"
    done
}

click "$strip" 196 8 # "●": the log has an entry
click "$strip" 154 8 # "L"
logwin=$(wait_window 10 "$pid" '^ZELTAK - LogView$' "the log window")
wait_for 10 active_is "$logwin" || fail "the log window is not active after \"L\""
stays "the log window in front"

# Ctrl+O: the Open dialog, then a file opened through it.
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window 10 "$pid" '^Open$' "the file dialog of Ctrl+O")
wait_for 10 active_is "$dialog" || fail "the Open dialog is not active"
stays "the Open dialog in front"
xdotool type --delay 20 "$work/old.log"
xdotool key Return
wait_for 10 kept_has 'from the file' || fail "the file was not opened"
wait_for 10 active_is "$logwin" ||
    fail "after the Open dialog the active window is $(xdotool getactivewindow), not the log window $logwin"
xdotool type --delay 20 'typed after open'
wait_for 10 kept_has 'typed after open' || fail "keys typed after the Open dialog did not reach the log"

# Ctrl+N on a log that is not empty: the question, answered Cancel.
xdotool key --clearmodifiers ctrl+n
box=$(wait_window 10 "$pid" '^確認$' "the question of Ctrl+N")
wait_for 10 active_is "$box" || fail "the message box is not active"
stays "the message box in front"
xdotool key Escape
wait_for 10 no_window "$pid" '^確認$' || fail "Escape did not close the message box"
wait_for 10 active_is "$logwin" ||
    fail "after the message box the active window is $(xdotool getactivewindow), not the log window $logwin"
xdotool type --delay 20 'typed after the question'
wait_for 10 kept_has 'typed after the question' ||
    fail "keys typed after the message box did not reach the log"
kept_has 'typed after open' || fail "Cancel changed the log"
echo "dialogs end-to-end: passed"
