#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, as ctest and gtest_discover_tests do
# through CMAKE_CROSSCOMPILING_EMULATOR:
#
#   cmake/wine-run.sh PREFIX DLL_DIRS PROGRAM.exe [ARGS...]   # run it
#   cmake/wine-run.sh --end PREFIX                            # end that prefix's wine
#
# PREFIX is the build folder's own wine prefix, made on first use (as Windows 10, which Qt 6
# needs; wine's default is 7) and shared by every run of the build; DLL_DIRS is a
# colon-separated list of the folders holding the DLLs the program loads (Qt's bin, the GCC
# runtime), which become WINEPATH. The first run starts a wineserver that stays some time after
# the last program, so that the next ones start in a fraction of a second rather than two; --end
# ends it and wine's service processes of PREFIX, by process id (they outlive the wineserver and
# would keep the pipes of whoever started them open). Wine's own chatter is off (WINEDEBUG).
# Each run sees the caller's environment, less DISPLAY, in a Japanese locale (below).
set -euo pipefail

# Every process whose environment names PREFIX as its wine prefix: wine's services keep the
# environment of the run that started them.
prefixProcesses() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" != "$$" ] || continue
        if grep -qzxF "WINEPREFIX=$1" "$dir/environ" 2>/dev/null; then
            echo "$pid"
        fi
    done
}

endPrefix() {
    local pids round
    for round in TERM TERM TERM KILL; do
        mapfile -t pids < <(prefixProcesses "$1")
        [ ${#pids[@]} -gt 0 ] || return 0
        kill "-$round" "${pids[@]}" 2>/dev/null || true
        sleep 0.5
    done
}

if [ "${1:-}" = "--end" ]; then
    [ $# -eq 2 ] || { echo "usage: $0 --end PREFIX" >&2; exit 2; }
    endPrefix "$(realpath -m "$2")"
    exit 0
fi
[ $# -ge 3 ] || { echo "usage: $0 PREFIX DLL_DIRS PROGRAM.exe [ARGS...]" >&2; exit 2; }
prefix=$(realpath -m "$1")
dllDirs=$2
shift 2

export WINEPREFIX=$prefix WINEDEBUG=-all
# The tests run on Qt's offscreen platform: no display of the caller's is ever touched, and a
# Windows program sees no DISPLAY in its environment, as on Windows.
unset DISPLAY WAYLAND_DISPLAY
# A Japanese Windows, whatever the caller's locale: the program's own language, and ANSI code
# page 932, in which its logs are written there (wine takes both from the Unix locale it is
# started in). ZELTAK_WINE_LOCALE=C.UTF-8 gives a Western one (code page 1252). Set for wine
# alone: this shell would warn about a locale that is not installed.
wineLocale=(env -u LANGUAGE "LC_ALL=${ZELTAK_WINE_LOCALE:-ja_JP.UTF-8}")

winePath=
IFS=: read -r -a dirs <<<"$dllDirs"
for dir in "${dirs[@]}"; do
    [ -n "$dir" ] && winePath+="${winePath:+;}Z:$dir"
done
export WINEPATH=$winePath

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.zeltak-ready" ]; then
    rm -rf "$prefix"
    # No Mono or Gecko: their installers would ask on a dialog, and nothing here needs them.
    WINEDLLOVERRIDES='mscoree,mshtml=d' "${wineLocale[@]}" wineboot -i </dev/null >"$prefix.log" 2>&1
    "${wineLocale[@]}" wine winecfg -v win10 </dev/null >>"$prefix.log" 2>&1
    wineserver -w
    touch "$prefix/.zeltak-ready"
fi
# A wineserver of our own with its output away from the caller's pipes; when one is already
# up this one ends at once. Then wine's services are started the same way, before the program,
# so that none of them inherits the caller's output.
if wineserver -p60 </dev/null >/dev/null 2>&1; then
    "${wineLocale[@]}" wine wineboot </dev/null >>"$prefix.log" 2>&1 || true
fi
flock -u 9
exec 9>&-

# The program's output goes through files of this run's own, handed on once wine has ended:
# a process wine starts on the way (the desktop, a console, winedbg after a crash) would
# otherwise inherit the caller's pipes and keep ctest waiting until the wineserver ends.
out=$(mktemp) err=$(mktemp)
trap 'cat "$out"; cat "$err" >&2; rm -f "$out" "$err"' EXIT
trap 'exit 143' TERM INT
status=0
"${wineLocale[@]}" wine "$@" </dev/null >"$out" 2>"$err" || status=$?
exit $status
