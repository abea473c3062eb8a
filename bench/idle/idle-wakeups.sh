#!/usr/bin/env bash
# Prints how often an idle strip wakes up and talks to the X server: it should be once a second
# (Timer2 and Timer3 together) and never, respectively. Run inside an X session, e.g.
#   scripts/with-xvfb.sh bench/idle/idle-wakeups.sh build/zeltak
# Needs strace (Debian package strace).
set -euo pipefail

binary=${1:-build/zeltak}
seconds=${2:-10}
command -v strace >/dev/null || { echo "idle-wakeups: strace is not installed" >&2; exit 2; }

"$binary" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
sleep 3 # let it settle: first map, fonts, the window manager's configure events

trace=$(mktemp)
timeout "$seconds" strace -f -p "$pid" -e trace=poll,ppoll,writev,write -o "$trace" 2>/dev/null || true
# The main thread sleeps in poll() on its wake-up descriptor; a timeout there is a timer firing.
wakeups=$(grep -c 'Timeout' "$trace" || true)
requests=$(grep -c 'writev(' "$trace" || true)
echo "idle for ${seconds} s: ${wakeups} timer wake-ups ($(awk "BEGIN {printf \"%.2f\", $wakeups / $seconds}") per second), ${requests} writes to the X server"
rm -f "$trace"
