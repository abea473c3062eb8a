#!/usr/bin/env bash
# Cross-builds Qt for 64-bit Windows from Debian's own qt6-base source, the version the host's
# Qt is (its moc, rcc and uic do the host's part of the build), and installs it into a cache
# outside the clone, in a folder named after the version, the options and the compiler: only
# the first run pays (some 10 minutes on 15 cores, half an hour on two).
#
#   scripts/build-windows-qt.sh            # prints the folder Qt for Windows is installed in
#
# ZELTAK_WINDOWS_CACHE names the cache (default: $XDG_CACHE_HOME/zeltak-windows, or
# ~/.cache/zeltak-windows). The source is fetched through an apt state of its own, with deb-src
# lines of the host's release, so the system's package lists are left as they are.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

cache=${ZELTAK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zeltak-windows}
jobs=${ZELTAK_JOBS:-$(nproc)}
toolchain=$here/cmake/mingw-w64-x86_64.cmake

qt_version=$(dpkg-query -W -f '${Version}' qt6-base-dev)
gcc_version=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)

# Widgets and QTest, with the third-party libraries Qt bundles; no OpenGL, D-Bus, network, XML,
# SQL, printing or JPEG, which the program does not use. Debian's +dfsg source drops the Wintab headers
# (tablet events) and patches in an Android deployment tool that cannot cross-build.
qt_options=(
    -release -shared -nomake examples -nomake tests
    -xplatform win32-g++ -qt-host-path /usr
    -no-opengl -no-dbus -no-icu -no-feature-vulkan -no-feature-sql -no-feature-printsupport
    -no-feature-concurrent -no-feature-network -no-feature-xml -no-libjpeg
    -no-feature-tabletevent -no-feature-androiddeployqt
    -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre -no-feature-fontconfig
)
key=$(printf '%s\n' "$qt_version" "$gcc_version" "${qt_options[@]}" "$(cat "$toolchain")" |
    sha256sum | cut -c1-12)
prefix=$cache/qt-$qt_version-mingw$gcc_version-$key

# The translations of Qt's own texts (its dialogs' buttons) are qttranslations', which is not
# built here: Debian's, of the same Qt version, are the same files. They go where Qt for
# Windows looks for them (QLibraryInfo::TranslationsPath), into a Qt built before this was
# done too, in one rename so that a build running meanwhile sees them all or none.
add_translations() {
    [ -d "$prefix/translations" ] && return 0
    local host=/usr/share/qt6/translations staging
    compgen -G "$host/qtbase_*.qm" >/dev/null ||
        { echo "no $host/qtbase_*.qm: is qt6-translations-l10n installed?" >&2; return 1; }
    staging=$(mktemp -d "$prefix/.translations.XXXXXX")
    cp "$host"/qtbase_*.qm "$staging/"
    chmod 755 "$staging"
    mv -T "$staging" "$prefix/translations" 2>/dev/null || rm -rf "$staging"
}

if [ -f "$prefix/.complete" ]; then
    add_translations
    echo "$prefix"
    exit 0
fi

work=$cache/work-$key
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$work/source"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=${ZELTAK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
echo "deb-src $mirror $codename main" >"$work/apt/sources.list"
echo "deb-src $mirror $codename-updates main" >>"$work/apt/sources.list"
echo "deb-src http://security.debian.org/debian-security $codename-security main" >>"$work/apt/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=-
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt"
    -o Debug::NoLocking=1
)
echo "-- fetching qt6-base $qt_version's source" >&2
apt-get "${apt_options[@]}" update -q >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work/source" && apt-get "${apt_options[@]}" source --download-only "qt6-base=$qt_version") \
    >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work/source" && dpkg-source --no-check -x ./*.dsc qt6-base) >>"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; exit 1; }

echo "-- configuring Qt $qt_version for Windows" >&2
mkdir -p "$work/build"
(cd "$work/build" && "$work/source/qt6-base/configure" -prefix "$prefix" "${qt_options[@]}" -- \
    -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$work/configure.log" 2>&1 ||
    { tail -60 "$work/configure.log" >&2; exit 1; }
echo "-- building Qt for Windows ($jobs jobs)" >&2
started=$SECONDS
cmake --build "$work/build" -j"$jobs" >"$work/build.log" 2>&1 ||
    { grep -E -B2 -A10 'error|FAILED' "$work/build.log" | head -80 >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -30 "$work/install.log" >&2; exit 1; }
echo "   built in $((SECONDS - started)) s" >&2
add_translations
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
