# shellcheck shell=bash
# The package lists are read by the scripts that source this file, which shellcheck does not see.
# shellcheck disable=SC2034
# Sourced by run.sh and test.sh: installs the Debian packages that are missing, and nothing
# when all are there (so a prepared machine needs no root).
#
# A name that starts with "@" stands for a package whose name carries a version that differs
# from one Debian release to the next; zeltak_release_package says which one this release has.

# The package that @name stands for here, from what apt knows; nothing when apt does not know
# yet (no package lists on a fresh machine).
zeltak_release_package() {
    local version
    case $1 in
    @clang-runtime)
        # libFuzzer and the sanitizer runtimes of the clang that "clang" installs.
        version=$(apt-cache depends --important clang 2>/dev/null |
            sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -1)
        [ -n "$version" ] && echo "libclang-rt-$version-dev"
        ;;
    @kscreen-doctor)
        # kscreen-doctor, which scales a Wayland output: KF6's from Debian 13 on, KF5's before.
        local name
        for name in libkscreen-bin libkf5screen-bin; do
            if apt-cache show "$name" >/dev/null 2>&1; then
                echo "$name"
                break
            fi
        done
        ;;
    *)
        echo "zeltak_release_package: no rule for $1" >&2
        return 1
        ;;
    esac
    return 0
}

zeltak_missing_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    echo "${missing[@]}"
}

zeltak_ensure_packages() {
    local names=() unresolved=() pkg name missing updated=0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    for pkg in "$@"; do
        if [[ $pkg == @* ]]; then
            name=$(zeltak_release_package "$pkg") || return 1
            if [ -n "$name" ]; then names+=("$name"); else unresolved+=("$pkg"); fi
        else
            names+=("$pkg")
        fi
    done
    if [ ${#unresolved[@]} -gt 0 ]; then
        "${sudo[@]}" apt-get update -q || return 1
        updated=1
        for pkg in "${unresolved[@]}"; do
            name=$(zeltak_release_package "$pkg") || return 1
            [ -n "$name" ] || { echo "apt knows no package for $pkg" >&2; return 1; }
            names+=("$name")
        done
    fi
    missing=$(zeltak_missing_packages "${names[@]}")
    [ -z "$missing" ] && return 0
    echo "Installing missing packages: $missing"
    if [ $updated -eq 0 ]; then
        "${sudo[@]}" apt-get update -q || return 1
    fi
    # shellcheck disable=SC2086
    "${sudo[@]}" apt-get install -y -q --no-install-recommends $missing
}

# What building and running the program needs.
ZELTAK_BUILD_PACKAGES=(
    g++ cmake make pkg-config
    qt6-base-dev libgl-dev libxcb1-dev libxcb-ewmh-dev
    fonts-ipafont-gothic
    qt6-translations-l10n
    qt6-tools-dev qt6-l10n-tools
)

# The test build also configures the tests and benchmarks: GoogleTest and Google Benchmark;
# bench/run.sh counts wake-ups and X round trips with strace, bench/logfile/open-peak.sh takes
# the peak memory from GNU time; clang-format keeps the code in the repository's format; the
# shell scripts are linted by shellcheck (scripts/shellcheck.sh).
ZELTAK_DEV_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev strace time clang-format shellcheck
)

# What running the test suite needs on top: an X server with a real window manager and the
# tools that drive it and look at it; another application's window to cover ours; a dark style
# that paints buttons its own way; a session bus and the accessibility bus with its Python
# client, to see what a screen reader sees; node, which runs the KWin script's test and eslint
# (scripts/eslint.sh).
ZELTAK_TEST_PACKAGES=(
    xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick
    xterm adwaita-qt6
    dbus-x11 at-spi2-core python3-pyatspi
    nodejs
)

# The fuzz target: clang and its libFuzzer runtime.
ZELTAK_FUZZ_PACKAGES=(
    clang @clang-runtime
)

# What the package test needs on top: building and checking the Debian package (dpkg-buildpackage
# insists on build-essential), and a fresh Debian root to install it into.
ZELTAK_PACKAGE_PACKAGES=(
    build-essential debhelper dpkg-dev lintian debootstrap desktop-file-utils appstream
)

# Dock mode under Wayland compositors, each started headless by its test: KWin with XWayland,
# qdbus to drive it, kscreen-doctor to scale its output, and Qt's Wayland platform for the
# native test window.
ZELTAK_WAYLAND_TEST_PACKAGES=(
    kwin-wayland kwin-style-breeze qdbus-qt5 @kscreen-doctor qt6-wayland dbus
)

# The GNOME Shell tests: a headless shell on Wayland with its XWayland, and Qt's Wayland
# platform for native test windows. (gnome-shell brings the Mutter typelib of its own
# release: gir1.2-mutter-11 on Debian 12, gir1.2-mutter-16 on Debian 13.)
ZELTAK_GNOME_TEST_PACKAGES=(
    mutter gnome-shell gnome-shell-common gsettings-desktop-schemas
    qt6-wayland
)

# The Windows build (scripts/build-windows.sh): Qt for Windows cross-built from Debian's
# qt6-base source (dpkg-source unpacks it) with the host's Qt tools and the mingw-w64 posix
# compilers, GoogleTest's source for the tests, the translations of Qt's own texts, wine to run
# the tests (the windowed ones under Xvfb and openbox, of ZELTAK_TEST_PACKAGES), NSIS for
# the installer and zip for the zip (unzip for the installer test); locales, from which the code
# page test compiles a Japanese locale.
ZELTAK_WINDOWS_PACKAGES=(
    cmake ninja-build dpkg-dev
    qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    googletest
    wine wine64 fonts-wine
    nsis zip unzip
    locales
)
