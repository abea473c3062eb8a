#!/usr/bin/env bash
# What the desktop sees of the program: --help and --version answer without any display,
# wrong command lines end with status 1 and open nothing, and both windows carry the icon.
# Usage: desktop_e2e.sh <zeltak binary> <version>. The icon part needs DISPLAY.
set -euo pipefail

program=$1
version=$2

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"

work=$(mktemp -d)
pid=
trap 'end_processes TERM "$pid"; rm -rf "$work"' EXIT

# No display of any kind: the answer must come before Qt looks for one.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }
no_display --help >"$work/help" 2>"$work/err" || fail "--help failed: $(cat "$work/err")"
grep -q '^Usage: .*zeltak \[options\]$' "$work/help" || fail "no usage line: $(cat "$work/help")"
grep -q -- '--version' "$work/help" || fail "--help does not list --version"
for option in --version -v; do
    out=$(no_display "$option" 2>&1) || fail "$option failed: $out"
    [ "$out" = "ZELTAK $version" ] || fail "$option printed '$out', not 'ZELTAK $version'"
done

# Wrong command lines, told apart from Qt's own options once Qt has taken those.
while IFS='|' read -r args message; do
    status=0
    # shellcheck disable=SC2086
    QT_QPA_PLATFORM=offscreen "$program" $args >"$work/out" 2>&1 || status=$?
    [ $status -eq 1 ] || fail "'$args' ended with status $status, not 1"
    grep -q "$message" "$work/out" || fail "'$args' did not say '$message': $(cat "$work/out")"
done <<'CASES'
--bogus|Unknown option 'bogus'
-platform offscreen --bogus|Unknown option 'bogus'
notes.txt|unexpected argument 'notes.txt'
CASES
out=$("$program" -platform offscreen --version 2>&1) || fail "Qt's -platform broke --version"
[ "$out" = "ZELTAK $version" ] || fail "-platform offscreen --version printed '$out'"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: the icon was not checked" >&2
    exit 77
fi

"$program" >"$work/program.log" 2>&1 &
pid=$!
strip=$(wait_window 20 "$pid" '^ZELTAK - [0-9]' "the strip")
xdotool mousemove --window "$strip" 154 8 click 1 # "L"
logwin=$(wait_window 10 "$pid" '^ZELTAK - LogView$' "the log window")
for window in "$strip" "$logwin"; do
    icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
    for size in 16 32 48 128; do
        [[ $icons == *"Icon ($size x $size)"* ]] ||
            fail "$(xdotool getwindowname "$window") has no ${size}px icon: '$icons'"
    done
done
wm_class=$(xprop -id "$strip" WM_CLASS)
[[ $wm_class == *'"ZELTAK"' ]] || fail "the desktop entry's StartupWMClass does not match: $wm_class"
echo "PASS"
