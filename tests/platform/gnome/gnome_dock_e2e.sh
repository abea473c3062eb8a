#!/usr/bin/env bash
# The real program under a headless GNOME Shell on Wayland (run inside with-gnome-shell.sh):
# the shell runs ZELTAK's extension (its own report says so: a shell the metadata does not list
# refuses it), and dock mode docks to a native Wayland window and to an XWayland window exactly
# where the twips formula says, follows a moved and a newly focused window, ignores its own
# windows (dialogs too), is on every workspace, stays above, comes back with its title bar, and
# outlives the extension going away and coming back. With the extension switched off, the first
# switch to dock mode says so, and how to switch it on, as the shell reports it.
# The test hooks (focus, move, list windows, screenshots) are the test extension's, which
# with-gnome-shell.sh installs beside ZELTAK's; they answer as org.gnome.Shell either way.
# The strip is driven through AT-SPI, as a screen reader would, the same way as under KWin (whose
# headless 6.7 lets no synthetic input reach XWayland clients); the session bus starts the
# accessibility bus on the first request and ends it with the session.
set -euo pipefail

binary=$1
test_window=$2
uuid=$ZELTAK_GNOME_UUID
shots=${ZELTAK_SHOT_DIR:-}

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

# shellcheck source=shell_hooks.sh
. "$(dirname "$0")/shell_hooks.sh"
shot() {
    [ -z "$shots" ] || hook Screenshot "$shots/$1.png" || true
}

# The extension's state as the shell reports it: 1 is running (ENABLED up to shell 47, ACTIVE
# from 48), 2 switched off, 3 an error, 4 out of date (its metadata does not list this shell).
extension_state() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Extensions.GetExtensionInfo "$uuid" |
        sed -n "s/.*'state': <\([0-9]*\)\.0>.*/\1/p"
}
shell_version=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion |
    sed -n "s/.*<'\(.*\)'>.*/\1/p")
state=$(extension_state)
[ "$state" = 1 ] || fail "GNOME Shell $shell_version does not run the extension: state '$state'" \
    "(1 runs, 2 off, 3 failed, 4 out of date: its metadata does not list this shell):" \
    "$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Extensions.GetExtensionInfo "$uuid")"
echo "GNOME Shell $shell_version runs $uuid (state $state)"

hook HideOverview

QT_QPA_PLATFORM=wayland "$test_window" "native target" 600 400 &
pids+=($!)
QT_QPA_PLATFORM=xcb "$test_window" "x11 target" 500 300 &
x11_target_pid=$!
pids+=("$x11_target_pid")
shown() { [ -n "$(frame_of "$1")" ]; }
wait_for 20 shown "native target" || fail "the native window did not open"
wait_for 20 shown "x11 target" || fail "the XWayland window did not open"
hook Move "native target" 560 120
hook Move "x11 target" 100 420

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" &
strip_pid=$!
pids+=("$strip_pid")
strip_title='ZELTAK - 00:00:00'
wait_for 20 shown "$strip_title" || fail "no strip titled '$strip_title'"
# By process and title together: under Mutter 48 the frame window that mutter-x11-frames
# draws around an X11 client carries the client's title too.
strip=$(wait_window 10 "$strip_pid" "^$strip_title\$" "the strip as an X11 client")
# The date label's "Toggle" switches between move and dock mode, as a double-click or Ctrl+D does.
toggle_mode() { atspi_action "$strip_pid" "ZELTAK - 0" "日付と時刻 " Toggle || fail "no mode switch"; }

# Where the frameless 291 x 19 strip goes on a window with frame "x y width height".
docked_place() {
    awk -v x="$1" -v y="$2" -v w="$3" '
        function round(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
        BEGIN { print round(((x + w) * 15 - 950 - 4365) / 15), round((y * 15 + 60) / 15) }'
}
near() {
    local want got
    read -r -a want <<<"$1"
    read -r -a got <<<"$2"
    [ ${#got[@]} -ge 4 ] && [ "${got[2]}" = 291 ] && [ "${got[3]}" = 19 ] &&
        [ "${got[0]}" = "${want[0]}" ] && [ "${got[1]}" = "${want[1]}" ]
}
docked_on() {
    local target
    read -r -a target <<<"$(frame_of "$1")"
    [ ${#target[@]} -gt 0 ] && near "$(docked_place "${target[@]}")" "$(frame_of "$strip_title")"
}
expect_docked_on() {
    local target
    read -r -a target <<<"$(frame_of "$1")"
    wait_for 5 docked_on "$1" ||
        fail "$2: the strip is at '$(frame_of "$strip_title")', $1 at '${target[*]}'," \
            "want $(docked_place "${target[@]}")"
    echo "$2: strip $(frame_of "$strip_title") on $1 $(frame_of "$1")"
}
# The strip lies above the window titled $1 and keeps above.
above_of() {
    windows | awk -F'|' -v t="$1" -v s="$strip_title" '
        $1 == t {below = NR} $1 == s {strip = NR; above = $7}
        END {exit !(below && strip > below && above == "true")}'
}

toggle_mode
hook Focus "native target"
expect_docked_on "native target" "native Wayland window"
above_of "native target" || fail "the strip is not above the native window"
shot gnome-dock-native

hook Move "native target" 500 200
expect_docked_on "native target" "moved native window"

hook Focus "x11 target"
expect_docked_on "x11 target" "XWayland window"
above_of "x11 target" || fail "the strip is not above the XWayland window"
shot gnome-dock-x11

# Our own window in front: the strip stays where it is even when the window under it moves.
# (The docked strip itself takes no focus, so the log window is the own window that can.)
stays_at() {
    local before=$1 _
    for _ in 1 2 3 4; do
        sleep 0.5
        [ "$(frame_of "$strip_title")" = "$before" ] || return 1
    done
}
before=$(frame_of "$strip_title")
atspi_action "$strip_pid" "ZELTAK - 0" "履歴表示" Press || fail "no log button"
wait_window 10 "$strip_pid" '^ZELTAK - LogView$' "the log window" >/dev/null
wait_for 5 shown "ZELTAK - LogView" || fail "the shell does not list the log window"
hook Focus "ZELTAK - LogView"
hook Move "x11 target" 150 450
stays_at "$before" || fail "the strip moved to '$(frame_of "$strip_title")' with the log in front"
# Nor a dialog of ours, whatever its title: the shell reports our pid for it.
# The dialog is modal and the program answers the action only once it closes: the call is left
# waiting in the background.
atspi_action "$strip_pid" "ZELTAK - LogView" "Open" Press >/dev/null 2>&1 &
pids+=($!)
wait_window 10 "$strip_pid" '^Open$' "the dialog of the log window's Open" >/dev/null
wait_for 5 shown "Open" || fail "the shell does not list the Open dialog"
hook Focus "Open"
hook Move "x11 target" 120 430
stays_at "$before" || fail "the strip moved to '$(frame_of "$strip_title")' with its Open dialog in front"
atspi_action "$strip_pid" "Open" "Cancel|キャンセル" Press || fail "no Cancel in the Open dialog"
wait_for 10 no_window "$strip_pid" '^Open$' || fail "Cancel did not close the dialog"
# The strip is on every workspace.
everywhere() { windows | awk -F'|' -v t="$strip_title" '$1 == t {print $9}'; }
[ "$(everywhere)" = true ] || fail "the strip is not on all workspaces: '$(everywhere)'"

# Docked at the top of the work area (the shell keeps title bars below its top bar), then
# back to move mode: the strip's title bar comes back there, within reach.
work_top=$(gdbus call --session --dest org.gnome.Shell --object-path /org/zeltak/Shell \
    --method org.zeltak.Shell.Test.WorkArea | sed 's/^([-0-9]*, \([-0-9]*\),.*/\1/')
hook Move "native target" 560 "$work_top"
hook Focus "native target"
expect_docked_on "native target" "native window at the top"
toggle_mode
framed() {
    local f
    read -r -a f <<<"$(frame_of "$strip_title")"
    [ "${f[3]}" -gt 19 ] && [ "${f[1]}" -ge "$work_top" ]
}
wait_for 5 framed || fail "no title bar back on screen: '$(frame_of "$strip_title")'"
shot gnome-move-mode

# The extension goes away: no docking, no crash, no busy loop, and move mode still works.
gnome-extensions disable "$uuid"
extension_gone() {
    ! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.zeltak.Shell | grep -q true
}
wait_for 10 extension_gone || fail "the extension did not leave the bus"
toggle_mode
sleep 0.5
cpu_ticks() { awk '{print $14 + $15}' "/proc/$strip_pid/stat"; }
ticks_before=$(cpu_ticks)
xdotool windowactivate "$(xdotool search --all --pid "$x11_target_pid" --name '^x11 target$' | head -1)" \
    2>/dev/null || true
sleep 3
kill -0 "$strip_pid" 2>/dev/null || fail "the program ended when the extension left"
used=$(($(cpu_ticks) - ticks_before))
# A busy loop would take all of the 3 s (300 ticks); an idle strip takes a few.
[ "$used" -lt 100 ] || fail "the strip used $used ticks of CPU in 3 s without the extension"
toggle_mode
# "●" starts the watch: the strip still answers.
atspi_action "$strip_pid" "ZELTAK - 0" "スタート" Press || fail "no start button"
counting() { xdotool getwindowname "$strip" | grep -Eq '^ZELTAK - 00:00:0[1-9]$'; }
wait_for 10 counting || fail "the strip does not count without the extension"

# A strip started now finds no extension: its switch to dock mode says how to enable it.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" --new-instance &
second_pid=$!
pids+=("$second_pid")
wait_window 20 "$second_pid" '^ZELTAK - 00:00:00$' "the second strip" >/dev/null
# The notice is modal: the action is answered once it closes.
atspi_action "$second_pid" "ZELTAK - 0" "日付と時刻 " Toggle >/dev/null 2>&1 &
pids+=($!)
wait_window 10 "$second_pid" '^ZELTAK$' "the notice about the missing extension" >/dev/null
[ "$(extension_state)" = 2 ] || fail "the shell reports state '$(extension_state)' when switched off"
# What it says, as a screen reader reads it: switched off, and the command that switches it on.
notice_text() { /usr/bin/python3 "$(dirname "$0")/notice_text.py" "$second_pid"; }
says_switched_off() {
    local text
    text=$(notice_text)
    grep -q "オフになっています" <<<"$text" && grep -q "gnome-extensions enable $uuid" <<<"$text"
}
wait_for 5 says_switched_off || fail "the notice does not say the extension is off: '$(notice_text)'"
kill "$second_pid"

# It comes back: the strip docks again.
gnome-extensions enable "$uuid"
back() { [ "$(extension_state)" = 1 ] && ! extension_gone; }
wait_for 10 back || fail "the extension did not come back"
# "■" stops the caption at its value.
atspi_action "$strip_pid" "ZELTAK - 0" "ストップ" Press || fail "no stop button"
sleep 0.3
strip_title=$(xdotool getwindowname "$strip")
toggle_mode
hook Focus "x11 target"
expect_docked_on "x11 target" "after the extension came back"

echo "GNOME Shell dock end-to-end: passed"
