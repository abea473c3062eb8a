#!/usr/bin/env bash
# The real program saving over a file on a disk with no room left: after OK to the question it
# must say that it cannot write, and the file must keep its old bytes. The disk is a 64 KiB
# tmpfs mounted for the test (root); where the system refuses the mount the test skips (77).
# Usage: full_disk_e2e.sh <zeltak binary>. Needs DISPLAY (scripts/with-xvfb.sh); exits 77 without.
set -euo pipefail

program=$1
# shellcheck source=logwindow_e2e.sh
. "$(dirname "$0")/logwindow_e2e.sh"
need_display
E2E_FAIL_SHOT=/tmp/zeltak-logwindow-full-disk-e2e.png

work=$(mktemp -d)
disk="$work/disk"
cleanup() {
    end_processes TERM "$pid"
    umount "$disk" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$disk"
if ! mount -t tmpfs -o size=64k,mode=0755 tmpfs "$disk" 2>"$work/mount.err"; then
    echo "SKIP: cannot mount a tmpfs: $(cat "$work/mount.err")" >&2
    exit 77
fi
printf 'old bytes\r\n' >"$disk/log.txt"
# Every block taken, then every byte of the last one.
dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true
while printf x >>"$disk/filler" 2>/dev/null; do :; done
before=$(ls -A "$disk")

start_with_log_window "$program" "$work/program.log"
save_as "$disk/log.txt"
confirm_replace
# The id of a message box of ours: titled exactly "ZELTAK" (a search by name matches the
# windows' class "ZELTAK" as well, so the titles are compared here).
message_box() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --class zeltak 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = ZELTAK ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
message_shown() { message_box >/dev/null; }
wait_for 10 message_shown || fail "no message that the file cannot be written"
message=$(message_box)
if [ -n "${ZELTAK_SHOT_DIR:-}" ]; then
    import -window root "$ZELTAK_SHOT_DIR/full-disk-message.png"
fi
xdotool windowactivate --sync "$message" 2>/dev/null || true
xdotool key Return # OK
wait_for 10 eval '! message_shown' ||
    fail "the message did not close on OK"

if [ "$(od -An -c "$disk/log.txt")" != "$(printf 'old bytes\r\n' | od -An -c)" ]; then
    od -c "$disk/log.txt" >&2
    fail "the old file did not keep its bytes"
fi
[ "$(ls -A "$disk")" = "$before" ] || fail "files were left on the disk: $(ls -A "$disk")"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "PASS"
