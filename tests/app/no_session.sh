#!/usr/bin/env bash
# Started outside any graphical session, the program says what it needs and ends with status 1,
# instead of Qt's abort (status 134) with its advice to reinstall; a command line it refuses it
# reports first.
# Usage: no_session.sh <zeltak binary>
set -euo pipefail
binary=$1

# Each case: the environment settings on top of one without any display.
cases=(
    ""
    "QT_QPA_PLATFORM=xcb"
    "QT_QPA_PLATFORM=wayland;xcb"
    "DISPLAY= WAYLAND_DISPLAY="
)
failed=0
for settings in "${cases[@]}"; do
    status=0
    # shellcheck disable=SC2086
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $settings \
        timeout 20 "$binary" 2>&1) || status=$?
    if [ $status -ne 1 ] || [[ $output != *"ZELTAK needs a graphical session"* ]]; then
        echo "FAIL with '${settings}': status $status, output: $output" >&2
        failed=1
    fi
done
# A command line the program refuses says so first, as it does with a display; Qt's own options
# are not refused, so that one still hears of the missing session.
options=(
    "--bogus|ZELTAK: Unknown option 'bogus'."
    "--no-keep -x|ZELTAK: Unknown option 'x'."
    "notes.txt|ZELTAK: unexpected argument 'notes.txt'"
    "-platform xcb -style=Fusion --bogus|ZELTAK: Unknown option 'bogus'."
    "-platform xcb -reverse -style Fusion --no-keep|ZELTAK needs a graphical session"
)
for entry in "${options[@]}"; do
    arguments=${entry%%|*}
    expected=${entry#*|}
    status=0
    # shellcheck disable=SC2086
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        timeout 20 "$binary" $arguments 2>&1) || status=$?
    if [ $status -ne 1 ] || [[ $output != "$expected"* ]]; then
        echo "FAIL with arguments '$arguments': status $status, output: $output" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "no session: passed"
exit $failed
