#!/usr/bin/env bash
# Builds ZELTAK for 64-bit Windows on this Debian machine: installs what is missing, cross-builds
# Qt for Windows from Debian's source once (scripts/build-windows-qt.sh keeps it in a cache
# outside the clone), builds the program and its tests with mingw-w64 in build-windows/, and
# puts the program's folder, its zip and its installer in build-windows/dist/
# (scripts/package-windows.sh).
#
#   scripts/build-windows.sh            # build and package
#   scripts/build-windows.sh --test     # and run the unit and widget tests under wine first
#
# ZELTAK_JOBS caps the parallel jobs (default: every core); ZELTAK_WINDOWS_BUILD names another
# build folder; ZELTAK_WINDOWS_CACHE another cache for Qt.
set -euo pipefail
cd "$(dirname "$0")/.."

test=0
case ${1:-} in
--test) test=1 ;;
"") ;;
*)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

. scripts/ensure-packages.sh
zeltak_ensure_packages "${ZELTAK_WINDOWS_PACKAGES[@]}"

jobs=${ZELTAK_JOBS:-$(nproc)}
build=${ZELTAK_WINDOWS_BUILD:-build-windows}
started=$SECONDS
qt=$(ZELTAK_JOBS=$jobs scripts/build-windows-qt.sh)
echo "-- Qt for Windows: $qt ($((SECONDS - started)) s)"

started=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs"
echo "-- built in $build ($((SECONDS - started)) s)"

if [ $test -eq 1 ]; then
    started=$SECONDS
    ctest --test-dir "$build" -L 'unit|widget' --output-on-failure -j"$jobs"
    echo "-- unit and widget tests under wine passed ($((SECONDS - started)) s)"
fi

scripts/package-windows.sh "$build" "$build/dist"
