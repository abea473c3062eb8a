#!/usr/bin/env bash
# The real program as a screen reader sees it: on its own session bus with the accessibility
# bridge on, announce.py walks the AT-SPI tree in each state of the watch.
# Usage: accessibility_e2e.sh <zeltak binary>. Needs DISPLAY (scripts/with-xvfb.sh); exits 77 without.
set -euo pipefail

binary=$1
here=$(dirname "$0")

# dbus-run-session ends the bus, and with it the accessibility bus and registry it started,
# when the inner shell is done.
# shellcheck disable=SC2016 # the inner shell expands its own arguments
exec dbus-run-session -- bash -c '
    set -u
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" &
    pid=$!
    status=0
    /usr/bin/python3 "$2" || status=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit "$status"
' sh "$binary" "$here/announce.py" 2> >(grep -v "Failed to set fd limit" >&2)
