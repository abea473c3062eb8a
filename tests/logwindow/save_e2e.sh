#!/usr/bin/env bash
# The real program on a real X server: start the watch, open the log window with "L", save the
# log through File > Save and Qt's own file dialog, and check the file's bytes.
# Usage: save_e2e.sh <zeltak binary>. Needs DISPLAY (scripts/with-xvfb.sh); exits 77 without.
set -euo pipefail

program=$1
# shellcheck source=logwindow_e2e.sh
. "$(dirname "$0")/logwindow_e2e.sh"
need_display
E2E_FAIL_SHOT=/tmp/zeltak-logwindow-e2e.png

work=$(mktemp -d)
trap 'end_processes TERM "$pid"; rm -rf "$work"' EXIT

start_with_log_window "$program" "$work/program.log"

target="$work/saved log.txt"
save_as "$target"
wait_for 10 test -s "$target" || fail "no file was written"
# The start entry, its TAB CR LF, and the one CR LF that Save adds.
if ! LC_ALL=C grep -Pzq '\A \d\d/\d\d \d\d:\d\d 00:00:00\t\r\n\r\n\z' "$target"; then
    od -c "$target" >&2
    fail "the file's bytes are not the log plus CR LF"
fi

# Saving over it again: the one question is the program's own, and OK replaces the file.
click "$strip" 256 8 # "II": a lap entry on top
save_as "$target"
confirm_replace
replaced() { LC_ALL=C grep -Pzq '\A <00:00:\d\d>  00:00:\d\d\t\r\n \d\d/\d\d \d\d:\d\d 00:00:00\t\r\n\r\n\z' "$target"; }
wait_for 10 replaced || {
    od -c "$target" >&2
    fail "the file was not replaced by the log with its lap entry"
}
echo "PASS"
