#!/usr/bin/env bash
# ZELTAK for Windows as a user gets it, under wine in a fresh prefix set to Windows 10, on a
# display of its own (scripts/with-xvfb.sh): the installer installs silently, per user, the zip's
# files and nothing else, with its Start-menu entry and its entry in Add/Remove Programs; the
# installed program starts, a second start brings it to the front and ends, a double-click on the
# date docks it into wine Notepad's title bar by the formula, it follows Notepad when that moves
# and stays above it; start, lap and stop are kept under %LOCALAPPDATA% when "X" ends it; the
# uninstaller removes the program and keeps that log.
# Usage: installer_wine_e2e.sh <setup.exe> <wininfo.exe> <folder for logs and screenshots>
# Positions are what Windows reports (GetWindowRect, through wininfo.exe), the rectangles the
# program docks by: under openbox, wine's GetWindowRect of a framed window differs from the frame
# openbox draws by a few pixels, and the test prints that difference.
set -euo pipefail

installer=$(realpath "$1")
wininfo=$(realpath "$2")
mkdir -p "$3"
out=$(cd "$3" && pwd)
zip=${installer%-setup.exe}.zip

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
E2E_FAIL_SHOT=$out/failure.png
rm -f "$out"/*.png
need_display
[ -f "$zip" ] || fail "$zip, the zip made with the installer, is missing"

work=$(mktemp -d)
prefix=$work/prefix
# Only wine's own commands get the prefix: this shell stays out of the processes that carry it.
# No Mono or Gecko (their installers would ask), no debug output.
in_prefix=(env "WINEPREFIX=$prefix" WINEDEBUG=-all 'WINEDLLOVERRIDES=mscoree,mshtml=')

# The processes of this prefix, wine's services and the wineserver included: they outlive the
# programs that started them.
prefix_pids() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" != $$ ] || continue
        if grep -qzxF "WINEPREFIX=$prefix" "$environ" 2>/dev/null; then
            echo "$pid"
        fi
    done
}
# The processes of this prefix running zeltak.exe (the program itself, not wine's launcher).
program_pids() {
    local pid
    for pid in $(prefix_pids); do
        case $(head -zn1 "/proc/$pid/cmdline" 2>/dev/null | tr -d '\0') in
        *zeltak.exe | *ZELTAK.EXE) echo "$pid" ;;
        esac
    done
}
cleanup() {
    local pid
    "${in_prefix[@]}" wineserver -k 2>/dev/null || true
    for pid in $(prefix_pids); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait_for 10 test -z "$(prefix_pids)" || echo "left running: $(prefix_pids)" >&2
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

stage_start=$SECONDS
stage() {
    echo "   ($((SECONDS - stage_start)) s)"
    stage_start=$SECONDS
    echo "-- $*"
}
shot() { import -window root "$out/$1.png"; }

stage "a fresh wine prefix, set to Windows 10"
"${in_prefix[@]}" wineboot --init >"$out/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$out/wineboot.log")"
"${in_prefix[@]}" wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
# A program that crashes ends with its backtrace on stderr, not behind wine's crash dialog.
"${in_prefix[@]}" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
    /d 0 /f >/dev/null
# wineboot may return while the new prefix is still being set up; its processes end once it is.
timeout 60 "${in_prefix[@]}" wineserver -w || fail "the new prefix did not settle within 60 s"
version=$("${in_prefix[@]}" wine "$wininfo" --version | tr -d '\r')
[[ $version == 10.* ]] || fail "the prefix reports Windows $version, not 10"
localappdata=$("${in_prefix[@]}" winepath -u "$("${in_prefix[@]}" wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')")
localappdata=${localappdata%/}
startmenu=$("${in_prefix[@]}" winepath -u "$("${in_prefix[@]}" wine cmd /c echo '%APPDATA%' | tr -d '\r')")
startmenu=${startmenu%/}/Microsoft/Windows/Start\ Menu/Programs
instdir=$localappdata/Programs/ZELTAK
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\io.github.zeltak.Zeltak'

stage "silent install"
status=0
timeout 120 "${in_prefix[@]}" wine "$installer" /S || status=$?
[ $status -eq 0 ] || fail "the installer ended with status $status"
[ -f "$instdir/zeltak.exe" ] || fail "nothing installed in $instdir"
# The installer's files are the zip's, and its uninstaller.
diff <(unzip -Z1 "$zip" | grep -v '/$' | sed 's|^[^/]*/||' | sort) \
    <(cd "$instdir" && find . -type f ! -name uninstall.exe | sed 's|^\./||' | sort) ||
    fail "the installer installed other files than the zip holds"
[ -f "$instdir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$startmenu/ZELTAK.lnk" ] || fail "no Start-menu entry in $startmenu"
for value in DisplayName DisplayVersion Publisher UninstallString QuietUninstallString \
    DisplayIcon EstimatedSize InstallLocation; do
    "${in_prefix[@]}" wine reg query "$key" /v "$value" >/dev/null 2>&1 || fail "the uninstall key has no $value"
done
"${in_prefix[@]}" wine reg query "$key" /v QuietUninstallString | grep -q 'uninstall.exe" /S' ||
    fail "QuietUninstallString is not the uninstaller with /S"

stage "the installed program starts beside Notepad"
"${in_prefix[@]}" wine notepad >"$out/notepad.log" 2>&1 &
notepad=$(wait_window 30 "" 'Notepad$' "wine Notepad")
touch "$work/before-start"
{
    status=0
    "${in_prefix[@]}" wine "$instdir/zeltak.exe" >"$out/zeltak.log" 2>&1 || status=$?
    echo "$status" >"$work/status"
} &
strip=$(wait_window 30 "" '^ZELTAK - 00:00:00$' "the installed strip" cat "$out/zeltak.log")
wait_for 10 test -n "$(program_pids)" || fail "no zeltak.exe among the prefix's processes"
first=$(program_pids)
shot move-mode

# What Windows says of the window whose title starts with $1: "left top right bottom", and of the
# front and topmost flags.
win_line() { "${in_prefix[@]}" wine "$wininfo" "$1" | tr -d '\r' | head -1; }
rect_of() { win_line "$1" | sed -n 's/.* rect=\([-0-9]* [-0-9]* [-0-9]* [-0-9]*\) client=.*/\1/p'; }
# Clicks (with xdotool's click arguments $3...) at $1,$2 of the strip's client area, found
# through Windows: wine draws the strip's small title bar itself, inside its X window.
press() {
    local x y
    read -r x y < <(win_line 'ZELTAK - ' | sed -n 's/.* client=\([-0-9]*\) \([-0-9]*\) title=.*/\1 \2/p')
    [ -n "${y:-}" ] || fail "the strip is gone"
    local dx=$1 dy=$2
    shift 2
    xdotool mousemove $((x + dx)) $((y + dy)) click "${@:-1}"
}
flag_of() { win_line "$1" | sed -n "s/.* $2=\\([01]\\) .*/\\1/p"; }
front_is() { [ "$(flag_of "$1" front)" = 1 ]; }
# A click into Notepad's text, as a user brings it to the front, until Windows names it the
# front window (a click while the strip still takes its own activation at start-up can be lost).
clicked_to_front() {
    click "$notepad" 300 200
    wait_for 2 front_is 'Untitled - Notepad'
}
notepad_to_front() { wait_for 10 clicked_to_front; }

stage "a second start brings the first to the front and ends"
notepad_to_front || fail "could not bring Notepad to the front"
status=0
timeout 60 "${in_prefix[@]}" wine "$instdir/zeltak.exe" >"$out/second.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the second start ended with status $status: $(cat "$out/second.log")"
wait_for 10 test "$(program_pids)" = "$first" ||
    fail "not the first zeltak.exe alone: $(program_pids | wc -l) running"
wait_for 10 front_is 'ZELTAK - ' || fail "the running strip did not come to the front"
[ "$(windows_titled "" '^ZELTAK - 00:00:00$' | wc -l)" -eq 1 ] || fail "a second strip appeared"

stage "installing or uninstalling while the program runs is refused"
status=0
timeout 120 "${in_prefix[@]}" wine "$installer" /S || status=$?
[ $status -eq 2 ] || fail "the installer, while zeltak.exe runs, ended with status $status, not 2"
# _?= runs the uninstaller where it is, not from a copy, so its status is the test's to see.
status=0
timeout 120 "${in_prefix[@]}" wine "$instdir/uninstall.exe" /S "_?=$("${in_prefix[@]}" winepath -w "$instdir")" ||
    status=$?
[ $status -eq 2 ] || fail "the uninstaller, while zeltak.exe runs, ended with status $status, not 2"
if [ ! -f "$instdir/Qt6Core.dll" ] || [ ! -f "$startmenu/ZELTAK.lnk" ]; then
    fail "a refused uninstall removed files"
fi
[ "$(program_pids)" = "$first" ] || fail "the strip did not survive the refused installs"

stage "dock mode: into Notepad's title bar"
# Docked: the strip's right end 354 pixels left of Notepad's (950 twips and its own 291 px),
# its top 4 below Notepad's top, within 3 pixels.
docked() {
    local nl nt nr nb sl st sr sb
    read -r nl nt nr nb < <(rect_of 'Untitled - Notepad')
    read -r sl st sr sb < <(rect_of 'ZELTAK - ')
    [ -n "${nr:-}" ] && [ -n "${sl:-}" ] || return 1
    dx=$((sl - (nr - 354)))
    dy=$((st - (nt + 4)))
    docked_at="Notepad $nl,$nt-$nr,$nb, strip $sl,$st-$sr,$sb: off by $dx,$dy"
    [ ${dx#-} -le 3 ] && [ ${dy#-} -le 3 ]
}
press 30 8 --repeat 2 --delay 80 1 # the date
sleep 0.5
notepad_to_front || fail "could not bring Notepad to the front"
docked_at="never measured"
wait_for 10 docked || fail "the strip did not dock to Notepad: $docked_at"
echo "docked: $docked_at"
read -r nl nt nr _ < <(rect_of 'Untitled - Notepad')
read -r fl ft fr _ < <(frame_rect "$notepad")
echo "openbox's frame of Notepad against GetWindowRect: left $((fl - nl)), top $((ft - nt)), right $((fr - nr))"
shot docked

stage "Notepad moves, the strip follows"
xdotool windowmove --sync "$notepad" 120 300 2>/dev/null || xdotool windowmove "$notepad" 120 300
moved() { [ "$(rect_of 'Untitled - Notepad' | cut -d' ' -f1,2)" != "$nl $nt" ]; }
wait_for 10 moved || fail "Notepad did not move"
wait_for 10 docked || fail "the strip did not follow Notepad: $docked_at"
echo "followed: $docked_at"
shot followed

stage "the strip stays above Notepad"
[ "$(flag_of 'ZELTAK - ' topmost)" = 1 ] || fail "the strip is not WS_EX_TOPMOST"
# Notepad raised by a click into its text: the strip stays in front of it on the X server.
notepad_to_front || fail "could not bring Notepad to the front"
sleep 1.5
# The child of the root that holds window $1 (openbox's frame of a managed one), in decimal.
top_level() {
    local id=$1 line
    while line=$(xwininfo -tree -id "$id" | grep '^ *Parent window id:') &&
        [[ $line != *'(the root window)'* ]]; do
        read -r _ _ _ id _ <<<"$line" # "Parent window id: 0x... (name)"
    done
    printf '%d\n' "$id"
}
# Root's children top to bottom (xwininfo turns XQueryTree's order round).
stacking() { xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | xargs -n1 printf '%d\n'; }
above() {
    local a b order
    a=$(top_level "$1")
    b=$(top_level "$2")
    order=$(stacking | grep -nxE "$a|$b" | cut -d: -f2 | tr '\n' ' ')
    stacked="strip $1 in $a, Notepad $2 in $b, top to bottom: $order"
    [ "$order" = "$a $b " ]
}
above "$strip" "$notepad" || fail "the strip went below Notepad ($stacked)"
[ "$(flag_of 'ZELTAK - ' topmost)" = 1 ] || fail "the strip lost WS_EX_TOPMOST"
docked || fail "the strip left Notepad's title bar: $docked_at"
shot topmost

stage "start, lap and stop, then X; the log is kept under %LOCALAPPDATA%"
press 196 8 # "●"
sleep 1.2
press 256 8 # "II"
sleep 1.2
press 226 8 # "■"
sleep 0.3
press 280 8 # "X"
wait_for 15 test -s "$work/status" || fail "zeltak.exe did not end at X"
[ "$(cat "$work/status")" -eq 0 ] ||
    fail "zeltak.exe ended with status $(cat "$work/status") at X: $(cat "$out/zeltak.log")"
# Nothing said on the way: wine reports a crash there, even one after the exit status is set.
[ ! -s "$out/zeltak.log" ] || fail "zeltak.exe reported: $(cat "$out/zeltak.log")"
# One file, the log: the run's lock goes with it as the program ends.
kept=$(find "$localappdata" -path "$instdir" -prune -o -type f -newer "$work/before-start" -print)
if [ -z "$kept" ] || [ "$(wc -l <<<"$kept")" -ne 1 ] || [[ $kept != *.log ]]; then
    fail "not the log alone under %LOCALAPPDATA%: '${kept//"$localappdata"\//}'"
fi
echo "kept: ${kept#"$localappdata"/}"
entry=' <00:00:\d\d> \*00:00:\d\d\t\r\n <00:00:\d\d>  00:00:\d\d\t\r\n \d\d/\d\d \d\d:\d\d 00:00:00\t\r\n'
LC_ALL=C grep -Pzq "\\A$entry\r\n\\z" "$kept" || {
    od -c "$kept" >&2
    fail "the kept log is not the stop, the lap and the start"
}
cp "$kept" "$work/kept"

stage "silent uninstall: the program goes, the log stays"
"${in_prefix[@]}" wine "$instdir/uninstall.exe" /S
# The uninstaller runs from a copy of itself in the temporary folder and returns at once.
wait_for 60 test ! -e "$instdir" || fail "the uninstaller left $(cd "$instdir" && find . | head)"
[ ! -e "$startmenu/ZELTAK.lnk" ] || fail "the Start-menu entry stayed"
! "${in_prefix[@]}" wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall key stayed"
cmp -s "$kept" "$work/kept" || fail "the uninstaller touched the kept log ${kept#"$localappdata"/}"
stage "done"
echo "installer under wine: passed"
