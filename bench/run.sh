#!/usr/bin/env bash
# Measures ZELTAK against the floor window (bench/floor: a bare Qt window of the same shape,
# timers and font) side by side on a display of their own, and prints the table of the README's
# Performance section with the machine it ran on.
#
#   bench/run.sh [BUILD_DIR [SECONDS]]     # default: build, 10 seconds per mode
#
# Builds the two programs in BUILD_DIR first (configuring it as a release build when it does
# not exist). Needs xdotool, strace and xterm. Prints figures; never fails on a slow figure.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
seconds=${2:-10}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target zeltak zeltak_floor -j"$(nproc)" >/dev/null
"$root/scripts/with-xvfb.sh" python3 "$here/compare.py" "$build/zeltak" \
    "$build/bench/floor/zeltak_floor" "$seconds"
