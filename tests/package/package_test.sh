#!/usr/bin/env bash
# The Debian package as a user gets it: built from a copy of the tree, checked by lintian,
# dpkg-deb, desktop-file-validate and appstreamcli, installed with apt into a fresh root of
# the Debian release it was built on, and started there through its desktop entry on the test display. The strip must show
# with its icon, and its Japanese tooltip must be drawn in a Japanese font, not as the boxes
# of missing glyphs.
# Usage: package_test.sh <source tree> <work folder>. Needs root (debootstrap, chroot) and
# DISPLAY (scripts/with-xvfb.sh); exits 77 without either. The Debian base system and the
# downloaded packages are kept in <work folder>/cache between runs, or in $ZELTAK_PACKAGE_CACHE.
set -euo pipefail

src=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
mirror=${ZELTAK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
app_id=io.github.zeltak.Zeltak

# shellcheck source=../support/e2e.sh
. "$src/tests/support/e2e.sh"
E2E_FAIL_SHOT=$work/failure.png

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: debootstrap and chroot need root" >&2
    exit 77
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under scripts/with-xvfb.sh" >&2
    exit 77
fi

root=$work/root
rm -f "$E2E_FAIL_SHOT"
cache=${ZELTAK_PACKAGE_CACHE:-$work/cache}
# The release this system runs, which the package's dependencies were taken from. A stable
# release has its updates and security fixes; testing has neither.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || fail "/etc/os-release names no release"
stable=$(. /etc/os-release && echo "${VERSION_ID:-}")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

stage_start=$SECONDS
stage() {
    echo "   ($((SECONDS - stage_start)) s)"
    stage_start=$SECONDS
    echo "-- $*"
}

stage "building the package from a copy of the tree"
rm -rf "$work/src"
mkdir -p "$work/src/zeltak"
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
    # What a fresh clone would hold, with the edits not committed yet.
    git -C "$src" ls-files -z --cached --others --exclude-standard |
        tar -C "$src" --null -T - -cf - | tar -C "$work/src/zeltak" -xf -
else
    tar -C "$src" --exclude='./build*' -cf - . | tar -C "$work/src/zeltak" -xf -
fi
(cd "$work/src/zeltak" && dpkg-buildpackage -b -us -uc -jauto) >"$work/build.log" 2>&1 || {
    tail -40 "$work/build.log" >&2
    fail "dpkg-buildpackage failed (log: $work/build.log)"
}
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
deb=$(echo "$work/src/zeltak_${version}_"*.deb)
changes=$(echo "$work/src/zeltak_${version}_"*.changes)
[ -f "$deb" ] || fail "no package zeltak_${version}_*.deb was built"

stage "lintian"
lintian_status=0
# Lintian 2.116 leaves its MLDBM files (mldbm-elf-*) in the temporary folder: a folder of its
# own keeps them out of /tmp.
rm -rf "$work/lintian-tmp" && mkdir "$work/lintian-tmp"
TMPDIR=$work/lintian-tmp lintian --fail-on error --info --pedantic "$changes" >"$work/lintian.log" 2>&1 ||
    lintian_status=$?
rm -rf "$work/lintian-tmp"
sed -i '/running with root privileges/d' "$work/lintian.log"
if [ -s "$work/lintian.log" ]; then
    sed 's/^/   /' "$work/lintian.log"
else
    echo "   no tags"
fi
[ $lintian_status -eq 0 ] || fail "lintian found errors"

stage "what the package holds"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in 'libqt6widgets6' 'fonts-ipafont-gothic | fonts-noto-cjk'; do
    [[ $depends == *"$needed"* ]] || fail "the package does not depend on '$needed': $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(./usr/bin/zeltak "./usr/share/applications/$app_id.desktop"
    "./usr/share/metainfo/$app_id.metainfo.xml" ./usr/share/man/man1/zeltak.1.gz
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    ./usr/share/zeltak/translations/zeltak_en.qm)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
rm -rf "$work/extract"
dpkg-deb -x "$deb" "$work/extract"
desktop-file-validate "$work/extract/usr/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$work/extract/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo"
# The GNOME Shell extension in the format this release's shell loads: its metadata lists it.
shell_major=$(dpkg-query -W -f '${Version}' gnome-shell-common | sed 's/^[0-9]*://; s/[.~].*//')
metadata=$work/extract/usr/share/gnome-shell/extensions/zeltak@zeltak.org/metadata.json
[ -f "$metadata" ] || fail "the package lacks the GNOME Shell extension"
python3 -c 'import json, sys; sys.exit(sys.argv[2] not in json.load(open(sys.argv[1]))["shell-version"])' \
    "$metadata" "$shell_major" ||
    fail "the package's extension does not list this release's GNOME Shell $shell_major: $(cat "$metadata")"

stage "a fresh Debian $release root"
archives=$cache/archives-$release
mkdir -p "$archives"
base=$cache/$release-minbase.tgz
if [ ! -f "$base" ]; then
    rm -rf "$work/bootstrap"
    debootstrap --variant=minbase --make-tarball="$base.part" "$release" "$work/bootstrap" \
        "$mirror" >"$work/debootstrap.log" 2>&1 || fail "debootstrap could not download the base system"
    mv "$base.part" "$base"
fi
rm -rf --one-file-system "$root"
debootstrap --variant=minbase --unpack-tarball="$base" "$release" "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || fail "debootstrap failed (log: $work/debootstrap.log)"
# A Debian user's sources: the release with its updates and security fixes.
security=${ZELTAK_DEBIAN_SECURITY_MIRROR:-${mirror%/debian}/debian-security}
echo "deb $mirror $release main" >"$root/etc/apt/sources.list"
if [ -n "$stable" ]; then
    cat >>"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $release-updates main
deb $security $release-security main
SOURCES
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The root lives for one run: dpkg need not sync each file it unpacks.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/zeltak-unsafe-io"
# A snapshot of the archive has Release files past their date.
if [ "${ZELTAK_APT_IGNORE_VALID_UNTIL:-}" = 1 ]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/zeltak-valid-until"
fi

stage "apt-get install ./$(basename "$deb") in it"
cp "$deb" "$root/tmp/"
cp -n "$archives/"*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
in_root apt-get update -q >"$work/apt.log" 2>&1 || fail "apt-get update failed (log: $work/apt.log)"
# Without recommends: the package's own dependencies have to be enough.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 || fail "apt-get install failed (log: $work/apt.log)"
cp -n "$root/var/cache/apt/archives/"*.deb "$archives/" 2>/dev/null || true
in_root fc-list :lang=ja >"$work/fonts-ja" 2>&1 || fail "fc-list failed: $(cat "$work/fonts-ja")"
[ -s "$work/fonts-ja" ] || fail "no Japanese font in the installed system"
echo "   Japanese fonts: $(cut -d: -f2 "$work/fonts-ja" | sort -u | tr '\n' ';')"

# A fontconfig setup without the Japanese fonts, for the reference drawing of missing glyphs.
cat >"$root/tmp/no-japanese-fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <selectfont>
    <rejectfont>
      <pattern><patelt name="lang"><string>ja</string></patelt></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>
CONF
no_japanese=(env FONTCONFIG_FILE=/tmp/no-japanese-fonts.conf)
[ -z "$(in_root "${no_japanese[@]}" fc-list :lang=ja)" ] ||
    fail "the reference setup still has Japanese fonts"

mkdir -p "$root/run/user" && mkdir -m 700 "$root/run/user/0"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop")
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"

# Starts the desktop entry's command in the installed system, with the environment prefix
# "$@", and hovers "L" until its tooltip shows; saves the tooltip as $1.png.
strip=
tooltip_shot() {
    local name=$1
    shift
    strip=
    # The X server's abstract socket reaches into the chroot; no bind mount is needed.
    in_root DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/run/user/0 "$@" sh -c "exec $exec_line" \
        >"$work/$name.log" 2>&1 &
    pids+=($!)
    # The program is a process in the root, not the one started here: by title alone.
    strip=$(wait_window 30 "" '^ZELTAK - [0-9]' "the strip" cat "$work/$name.log")
    # Qt shows tooltips of the active window only.
    xdotool windowactivate --sync "$strip" 2>/dev/null || true
    xdotool mousemove --window "$strip" 150 4 sleep 0.2 mousemove --window "$strip" 154 8
    tip=
    tooltip_window() {
        local id
        for id in $(xdotool search --onlyvisible --class ZELTAK 2>/dev/null); do
            [ "$id" != "$strip" ] && tip=$id && return 0
        done
        return 1
    }
    wait_for 10 tooltip_window || fail "no tooltip over \"L\" ($name)"
    sleep 0.3 # drawn, not only mapped
    import -window "$tip" "$work/$name.png"
}
stop_strip() {
    local pid
    pid=$(xdotool getwindowpid "$strip")
    kill "$pid"
    gone() { ! kill -0 "$pid" 2>/dev/null; }
    wait_for 10 gone || fail "the strip did not end"
    xdotool mousemove 1000 700
}

stage "the desktop entry's command, '$exec_line', on $DISPLAY"
tooltip_shot tooltip-installed
icons=$(xprop -id "$strip" _NET_WM_ICON)
[[ $icons == *'Icon (16 x 16)'* ]] || fail "the installed strip has no icon"
stop_strip
tooltip_shot tooltip-missing-glyphs "${no_japanese[@]}"
stop_strip
# The same text without a Japanese font is drawn as boxes; with the installed fonts it must
# look different. Both are laid on the larger size first, since boxes and glyphs differ in
# width.
size_of() { identify -format '%w %h' "$work/$1.png"; }
read -r w1 h1 <<<"$(size_of tooltip-installed)"
read -r w2 h2 <<<"$(size_of tooltip-missing-glyphs)"
extent=$((w1 > w2 ? w1 : w2))x$((h1 > h2 ? h1 : h2))
for name in tooltip-installed tooltip-missing-glyphs; do
    convert "$work/$name.png" -background white -extent "$extent" "$work/$name-extent.png"
done
difference=$(compare -metric AE "$work/tooltip-installed-extent.png" \
    "$work/tooltip-missing-glyphs-extent.png" null: 2>&1 || true)
# ImageMagick 6 prints the count ("1234"); 7.1.2 prints it as a decimal followed by the
# normalised value ("1234.5 (0.0123)").
[[ $difference =~ ^([0-9]+)(\.[0-9]+)?( \([0-9.e+-]+\))?$ ]] ||
    fail "could not compare the tooltips: $difference"
difference=${BASH_REMATCH[1]}
echo "   tooltip ${w1}x${h1} installed, ${w2}x${h2} without Japanese fonts;" \
    "$difference pixels differ"
[ "$difference" -ge 50 ] ||
    fail "the tooltip looks the same with and without the Japanese fonts: missing glyphs"

stage "done"
rm -rf --one-file-system "$root" "$work/extract"
echo "PASS"
