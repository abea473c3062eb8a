#!/usr/bin/env bash
# Runs a test program of the Win32 backend under wine, on the X display of the caller
# (scripts/with-xvfb.sh), in a wine prefix of its own set to Windows 10, once per DPI given:
# the prefix's LogPixels is set before each run, with the DPI in ZELTAK_TEST_DPI. wine's
# processes of that prefix, and only those, are ended afterwards.
# Usage: in_wine.sh QT_BIN_DIR "DPI..." PROGRAM.exe [ARGS...]
set -euo pipefail
# shellcheck source=tests/support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
need_display

qt_bin=$1
dpis=$2
program=$3
shift 3

prefix=$(mktemp -d /tmp/zeltak-wine.XXXXXX)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# wine's services outlive its server and hold pipes open: each of this prefix's processes is
# ended by its id, picked by the WINEPREFIX in its environment.
end_prefix() {
    wineserver -k 2>/dev/null || true
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" != $$ ] || continue
        if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=$prefix"; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$prefix"
}
trap end_prefix EXIT

wineboot -i >/dev/null 2>&1 || fail "wineboot could not make a prefix in $prefix"
# Qt 6 runs on Windows 10 and later; wine's default is 7.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v CurrentVersion /t REG_SZ \
    /d 10.0 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v CurrentBuild /t REG_SZ \
    /d 19045 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v CurrentBuildNumber \
    /t REG_SZ /d 19045 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v CurrentMajorVersionNumber \
    /t REG_DWORD /d 10 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v CurrentMinorVersionNumber \
    /t REG_DWORD /d 0 /f >/dev/null 2>&1

runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
WINEPATH="$(winepath -w "$qt_bin");$(winepath -w "$runtime");$(winepath -w "$pthread")"
QT_PLUGIN_PATH=$(winepath -w "$qt_bin/../plugins")
export WINEPATH QT_PLUGIN_PATH

status=0
for dpi in $dpis; do
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
        >/dev/null 2>&1
    # A fresh server reads the DPI anew.
    wineserver -w 2>/dev/null || true
    echo "-- at $dpi DPI"
    ZELTAK_TEST_DPI=$dpi wine "$program" "$@" || status=1
done
[ $status -eq 0 ]
