#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite: the unit and
# widget tests, the same again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# windowed tests under Xvfb with openbox (the KWin ones start a headless KWin of their own), the
# Debian package built and installed into a fresh root of this machine's release, the same
# again in a fresh Debian 13 root (scripts/test-in-debian-root.sh: one release build there),
# the builds a packager makes (tests off; the null window system, with its unit and widget
# tests), a short fuzzing run of File > Open (clang builds it in build-fuzz/), and the Windows
# build (scripts/build-windows.sh: mingw-w64 and Qt for Windows, cached outside the clone) with
# its unit and widget tests under wine and its installer and program under wine on Xvfb. Exits
# non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
zeltak_ensure_packages "${ZELTAK_BUILD_PACKAGES[@]}" "${ZELTAK_DEV_PACKAGES[@]}" \
    "${ZELTAK_TEST_PACKAGES[@]}" "${ZELTAK_FUZZ_PACKAGES[@]}" "${ZELTAK_WAYLAND_TEST_PACKAGES[@]}" \
    "${ZELTAK_GNOME_TEST_PACKAGES[@]}" "${ZELTAK_PACKAGE_PACKAGES[@]}"

jobs=$(nproc)

# Without a login session (CI, a root shell) there is no XDG_RUNTIME_DIR, and every Qt program
# the build and the tests start, the test listings included, would make Qt's stand-in
# /tmp/runtime-$USER and leave it there: this run has a runtime folder of its own instead.
own_runtime=
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    own_runtime=$(mktemp -d "${TMPDIR:-/tmp}/zeltak-test-runtime.XXXXXX")
    export XDG_RUNTIME_DIR=$own_runtime
fi
trap 'rm -rf ${own_runtime:+"$own_runtime"}' EXIT

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZELTAK_SANITIZE=ON -DZELTAK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTAK_SANITIZE=ON \
    -DZELTAK_BUILD_FUZZ=ON -DZELTAK_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target logwindow_open_fuzz

export QT_QPA_PLATFORM=offscreen
# Fontconfig and the Qt plugins keep caches for the life of the process; those are not ours.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The program keeps its history log in $XDG_STATE_HOME: the tests' runs keep theirs in a folder
# of this run's own, not in the home folder of whoever runs the tests.
XDG_STATE_HOME=$(mktemp -d "${TMPDIR:-/tmp}/zeltak-test-state.XXXXXX")
export XDG_STATE_HOME
trap 'rm -rf "$XDG_STATE_HOME" ${own_runtime:+"$own_runtime"}' EXIT

status=0
echo "== shell scripts through shellcheck"
scripts/shellcheck.sh || status=1
echo "== unit and widget tests"
ctest --test-dir build -L 'unit|widget' --output-on-failure -j"$jobs" || status=1
echo "== unit and widget tests under ASan + UBSan"
ctest --test-dir build-asan -L 'unit|widget' --output-on-failure -j"$jobs" || status=1
echo "== fuzzing File > Open: 20 000 inputs from the seed corpus"
# A fresh working corpus and a fixed seed: every run tries the same inputs. A crash or a leak
# leaves its input in build-fuzz/crash-* or leak-*; leaks are looked for in all but
# fontconfig's caches.
rm -rf build-fuzz/fuzz-run && mkdir -p build-fuzz/fuzz-run
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=tests/fuzz/lsan.supp \
    build-fuzz/tests/fuzz/logwindow_open_fuzz -runs=20000 -seed=1 -artifact_prefix=build-fuzz/ \
    -print_final_stats=1 build-fuzz/fuzz-run tests/fuzz/corpus 2>build-fuzz/fuzz.log ||
    { tail -40 build-fuzz/fuzz.log; status=1; }
grep -E '^stat::number_of_executed_units' build-fuzz/fuzz.log || true
echo "== the KWin script and the GNOME Shell extension through eslint"
scripts/eslint.sh build || status=1
echo "== windowed tests under Xvfb + openbox"
unset QT_QPA_PLATFORM
scripts/with-xvfb.sh ctest --test-dir build -L e2e --output-on-failure --no-tests=error || status=1
echo "== the Debian package, installed into a fresh root of this release"
scripts/with-xvfb.sh ctest --test-dir build -L package --output-on-failure --no-tests=error || status=1

echo "== Debian 13 in a fresh root: built, tested and packaged there"
# Needs root like the package test, and is skipped the same way without (status 77).
debian13=0
scripts/test-in-debian-root.sh trixie build/debian-trixie || debian13=$?
[ $debian13 -eq 0 ] || [ $debian13 -eq 77 ] || status=1

echo "== packager builds: tests off; the null window system"
if cmake -S . -B build-notests -DCMAKE_BUILD_TYPE=Release -DZELTAK_BUILD_TESTS=OFF >/dev/null &&
    cmake --build build-notests -j"$jobs"; then :; else status=1; fi
if cmake -S . -B build-null -DCMAKE_BUILD_TYPE=Release -DZELTAK_WITH_X11=OFF -DZELTAK_WITH_KWIN=OFF \
    -DZELTAK_WITH_GNOME_SHELL=OFF \
    -DZELTAK_BUILD_BENCH=OFF >/dev/null && cmake --build build-null -j"$jobs"; then
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-null -L 'unit|widget' --output-on-failure \
        -j"$jobs" || status=1
else
    status=1
fi
echo "== Windows: cross-built with mingw-w64, packaged, its unit and widget tests under wine"
# No display for these: the programs run on Qt's offscreen platform, in the build's own wine
# prefix. The windowed ones (the installer, the program docking) then get a display of their own.
# A case that fails is run once more: under wine 8 a test program was seen, once in some ten
# runs of the whole set, to end by SIGKILL after it had printed that every case passed.
if ZELTAK_JOBS=$jobs scripts/build-windows.sh; then
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-windows -L 'unit|widget' --output-on-failure \
        --repeat until-pass:2 -j"$jobs" || status=1
    echo "== Windows: the installer and the installed program under wine, on Xvfb + openbox"
    scripts/with-xvfb.sh ctest --test-dir build-windows -L 'e2e|package' --output-on-failure \
        --no-tests=error || status=1
else
    status=1
fi

if [ $status -ne 0 ]; then
    echo "== some tests FAILED"
fi
exit $status
