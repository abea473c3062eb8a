#!/usr/bin/env bash
# Builds and tests ZELTAK in a fresh root of another Debian release, as a user of that release
# gets it: the packages installed there through scripts/ensure-packages.sh, one release build,
# its unit and widget tests, the windowed tests under Xvfb + openbox, headless KWin and GNOME
# Shell, and the Debian package built there and installed into a fresh root of the same release.
#
#   scripts/test-in-debian-root.sh RELEASE WORK_FOLDER     # e.g. trixie build/debian-trixie
#
# Needs root (debootstrap, chroot, mount); exits 77 without, as the package test skips. The
# base system (RELEASE-minbase.tgz) and every package downloaded for either root are kept in
# WORK_FOLDER/cache between runs; the root itself is made afresh each time and removed after a
# passing run (a failing one leaves it, with its build, for a look). ZELTAK_DEBIAN_MIRROR
# names the mirror; ZELTAK_APT_IGNORE_VALID_UNTIL=1 lets apt take a mirror's Release files past
# their date (a snapshot of the archive), here and in the package test's root. Exits non-zero
# when anything fails.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    # In the root, from the copy of the tree.
    cd /src/zeltak
    stage_start=$SECONDS
    echo "-- installing the packages"
    stage() {
        echo "   ($((SECONDS - stage_start)) s)"
        stage_start=$SECONDS
        echo "-- $*"
    }
    . scripts/ensure-packages.sh
    zeltak_ensure_packages "${ZELTAK_BUILD_PACKAGES[@]}" "${ZELTAK_DEV_PACKAGES[@]}" \
        "${ZELTAK_TEST_PACKAGES[@]}" "${ZELTAK_WAYLAND_TEST_PACKAGES[@]}" \
        "${ZELTAK_GNOME_TEST_PACKAGES[@]}" "${ZELTAK_PACKAGE_PACKAGES[@]}" \
        >/var/log/zeltak-packages.log 2>&1 || {
        tail -30 /var/log/zeltak-packages.log
        exit 1
    }
    echo "   $(grep -c '^Unpacking ' /var/log/zeltak-packages.log) packages;" \
        "g++ $(g++ -dumpfullversion), Qt $(dpkg-query -W -f '${Version}' qt6-base-dev)," \
        "KWin $(dpkg-query -W -f '${Version}' kwin-wayland)," \
        "GNOME Shell $(dpkg-query -W -f '${Version}' gnome-shell)"
    jobs=$(nproc)
    stage "release build ($jobs jobs)"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >build-configure.log 2>&1 || {
        cat build-configure.log
        exit 1
    }
    cmake --build build -j"$jobs" >build.log 2>&1 || {
        grep -E -B2 -A8 'error|Error' build.log | head -80
        exit 1
    }
    # The compilers of newer releases warn where older ones did not; each is worth a look.
    grep -E -A4 'warning:' build.log || true
    XDG_STATE_HOME=$(mktemp -d /tmp/zeltak-test-state.XXXXXX)
    export XDG_STATE_HOME
    status=0
    stage "the shell scripts through this release's shellcheck"
    scripts/shellcheck.sh || status=1
    stage "unit and widget tests"
    QT_QPA_PLATFORM=offscreen ctest --test-dir build -L 'unit|widget' --output-on-failure \
        -j"$jobs" || status=1
    stage "windowed tests under Xvfb + openbox, KWin and GNOME Shell"
    scripts/with-xvfb.sh ctest --test-dir build -L e2e --output-on-failure --no-tests=error ||
        status=1
    stage "the Debian package, installed into a fresh root of this release"
    ZELTAK_PACKAGE_CACHE=/var/cache/zeltak scripts/with-xvfb.sh \
        ctest --test-dir build -L package --output-on-failure --no-tests=error || status=1
    stage "done"
    exit $status
fi

release=${1:?usage: $0 RELEASE WORK_FOLDER}
: "${2:?usage: $0 RELEASE WORK_FOLDER}"
if [ "$(id -u)" -ne 0 ]; then
    echo "not root: debootstrap, chroot and mount need root" >&2
    exit 77
fi
mkdir -p "$2"
work=$(cd "$2" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
mirror=${ZELTAK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
for tool in debootstrap chroot mount; do
    command -v "$tool" >/dev/null || {
        echo "$tool is not installed (scripts/ensure-packages.sh lists debootstrap)" >&2
        exit 1
    }
done

root=$work/root
cache=$work/cache
archives=$cache/archives-$release
mkdir -p "$archives"

# Everything mounted under the root, deepest first.
mounts_under() {
    awk -v root="$1" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}
# The processes running in the root: all of them started by this script's run there.
processes_in_root() {
    local dir
    for dir in /proc/[0-9]*; do
        [ "$(readlink "$dir/root" 2>/dev/null)" = "$root" ] && echo "${dir#/proc/}"
    done
    return 0
}
end_processes_in_root() {
    local pids
    pids=$(processes_in_root)
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
    sleep 1
    pids=$(processes_in_root)
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
}
unmount_all() {
    local point
    for point in $(mounts_under "$root"); do
        umount "$point" 2>/dev/null || umount -l "$point"
    done
}
inside_pid=
cleanup() {
    local status=$?
    if [ -n "$inside_pid" ]; then
        kill "$inside_pid" 2>/dev/null || true
        wait "$inside_pid" 2>/dev/null || true
    fi
    end_processes_in_root
    unmount_all
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

stage_start=$SECONDS
stage() {
    echo "   ($((SECONDS - stage_start)) s)"
    stage_start=$SECONDS
    echo "-- $*"
}

stage "a fresh Debian $release root"
base=$cache/$release-minbase.tgz
# A release newer than this machine's debootstrap is made the way unstable is.
script=()
[ -e "/usr/share/debootstrap/scripts/$release" ] || script=(/usr/share/debootstrap/scripts/sid)
if [ ! -f "$base" ]; then
    rm -rf "$work/bootstrap"
    debootstrap --variant=minbase --make-tarball="$base.part" "$release" "$work/bootstrap" \
        "$mirror" "${script[@]}" >"$work/debootstrap.log" 2>&1 || {
        tail -20 "$work/debootstrap.log" >&2
        echo "debootstrap could not download the base system" >&2
        exit 1
    }
    mv "$base.part" "$base"
    rm -rf "$work/bootstrap"
fi
# A root left by a run that was killed may still have things mounted.
unmount_all
rm -rf --one-file-system "$root"
debootstrap --variant=minbase --unpack-tarball="$base" "$release" "$root" "$mirror" "${script[@]}" \
    >"$work/debootstrap.log" 2>&1 || {
    tail -20 "$work/debootstrap.log" >&2
    echo "debootstrap failed (log: $work/debootstrap.log)" >&2
    exit 1
}
# A stable release's user has its updates and security fixes; testing has neither.
security=${ZELTAK_DEBIAN_SECURITY_MIRROR:-${mirror%/debian}/debian-security}
echo "deb $mirror $release main" >"$root/etc/apt/sources.list"
if grep -q '^VERSION_ID=' "$root/etc/os-release"; then
    cat >>"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $release-updates main
deb $security $release-security main
SOURCES
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
if [ "${ZELTAK_APT_IGNORE_VALID_UNTIL:-}" = 1 ]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/zeltak-valid-until"
fi
# A root that lives for one run: dpkg need not sync each file it unpacks, and nobody reads
# the manual pages' index.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/zeltak-unsafe-io"
echo 'man-db man-db/auto-update boolean false' | chroot "$root" debconf-set-selections
# The session buses the tests start want a machine id; the root gets one of its own.
tr -d - </proc/sys/kernel/random/uuid >"$root/etc/machine-id"
# A copy of what a fresh clone would hold, with the edits not committed yet.
mkdir -p "$root/src/zeltak" "$root/var/cache/zeltak"
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
    git -C "$src" ls-files -z --cached --others --exclude-standard |
        tar -C "$src" --null -T - -cf - | tar -C "$root/src/zeltak" -xf -
else
    tar -C "$src" --exclude='./build*' -cf - . | tar -C "$root/src/zeltak" -xf -
fi

# Private, each: where this machine's mounts are shared (systemd), a mount made under a bind
# of /dev would otherwise show up in the machine's own /dev too.
bind() { mount --bind "$1" "$2" && mount --make-private "$2"; }
# The root a mount point of its own, as in a container: unshare -m (the pid namespace test)
# makes "/" private first, which fails where "/" is just a folder.
bind "$root" "$root"
mount -t proc proc "$root/proc"
bind /sys "$root/sys"
bind /dev "$root/dev"
bind /dev/pts "$root/dev/pts"
bind /dev/shm "$root/dev/shm"
# A /tmp of its own: the X sockets and locks there are the root's, not this machine's.
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
# One download for both roots, kept for the next run: apt's archive here, and the package
# test's base system and archive (the same folders) under /var/cache/zeltak.
bind "$archives" "$root/var/cache/apt/archives"
bind "$cache" "$root/var/cache/zeltak"

stage "in the root"
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    ZELTAK_DEBIAN_MIRROR="$mirror" ZELTAK_APT_IGNORE_VALID_UNTIL="${ZELTAK_APT_IGNORE_VALID_UNTIL:-}" \
    ${ZELTAK_DEBIAN_SECURITY_MIRROR:+ZELTAK_DEBIAN_SECURITY_MIRROR="$ZELTAK_DEBIAN_SECURITY_MIRROR"} \
    bash /src/zeltak/scripts/test-in-debian-root.sh --inside &
inside_pid=$!
status=0
wait "$inside_pid" || status=$?
inside_pid=
# A bus a test started may take a moment to follow its session out; what outlives that was
# left behind by a test, and is named here before it is ended.
for _ in $(seq 30); do
    left=$(processes_in_root)
    [ -n "$left" ] || break
    sleep 0.1
done
if [ -n "$left" ]; then
    echo "WARNING: processes left running in the root, ended now:"
    # shellcheck disable=SC2086
    ps -o pid,ppid,args -p "$(echo $left | tr ' ' ,)" || true
fi
end_processes_in_root
unmount_all
if [ $status -ne 0 ]; then
    echo "FAIL: Debian $release (the root stays in $root)"
    exit "$status"
fi
rm -rf --one-file-system "$root"
echo "PASS: Debian $release"
