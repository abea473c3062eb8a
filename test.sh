#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite: the unit and
# widget tests, the same again under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# windowed tests under Xvfb with openbox. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
zeltak_ensure_packages "${ZELTAK_BUILD_PACKAGES[@]}" "${ZELTAK_DEV_PACKAGES[@]}" "${ZELTAK_TEST_PACKAGES[@]}" \
    "${ZELTAK_GNOME_TEST_PACKAGES[@]}"

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZELTAK_SANITIZE=ON -DZELTAK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

export QT_QPA_PLATFORM=offscreen
# Fontconfig and the Qt plugins keep caches for the life of the process; those are not ours.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
echo "== unit and widget tests"
ctest --test-dir build -L 'unit|widget' --output-on-failure -j"$jobs" || status=1
echo "== unit and widget tests under ASan + UBSan"
ctest --test-dir build-asan -L 'unit|widget' --output-on-failure -j"$jobs" || status=1
echo "== windowed tests under Xvfb + openbox"
unset QT_QPA_PLATFORM
scripts/with-xvfb.sh ctest --test-dir build -L e2e --output-on-failure --no-tests=error || status=1
if [ $status -ne 0 ]; then
    echo "== some tests FAILED"
fi
exit $status
