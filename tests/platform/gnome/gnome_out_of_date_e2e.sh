#!/usr/bin/env bash
# The real program under a headless GNOME Shell whose copy of the extension lists other shells
# in its metadata (run inside with-gnome-shell.sh with ZELTAK_GNOME_METADATA_SHELLS set): the
# shell refuses it as out of date, and the first switch to dock mode says so, naming the
# shell's version, as the shell reports it.
set -euo pipefail

binary=$1
uuid=$ZELTAK_GNOME_UUID

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

info=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Extensions.GetExtensionInfo "$uuid")
[[ $info == *"'state': <4.0>"* ]] || fail "the shell does not report the extension out of date: $info"
version=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion |
    sed -n "s/.*<'\(.*\)'>.*/\1/p")
gdbus call --session --dest org.gnome.Shell --object-path /org/zeltak/Shell \
    --method org.zeltak.Shell.Test.HideOverview >/dev/null

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" &
strip_pid=$!
pids+=("$strip_pid")
wait_window 20 "$strip_pid" '^ZELTAK - 00:00:00$' "the strip" >/dev/null
# The notice is modal: the action is answered once it closes.
atspi_action "$strip_pid" "ZELTAK - 0" "日付と時刻 " Toggle >/dev/null 2>&1 &
pids+=($!)
wait_window 10 "$strip_pid" '^ZELTAK$' "the notice about the extension" >/dev/null
notice_text() { /usr/bin/python3 "$(dirname "$0")/notice_text.py" "$strip_pid"; }
says_out_of_date() { grep -qF "GNOME Shell $version に対応していません" <<<"$(notice_text)"; }
wait_for 5 says_out_of_date ||
    fail "the notice does not say the extension does not support $version: '$(notice_text)'"
echo "GNOME Shell $version, extension out of date: the notice says so"
