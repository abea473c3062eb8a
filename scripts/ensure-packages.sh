# Sourced by run.sh and test.sh: installs the Debian packages that are missing, and nothing
# when all are there (so a prepared machine needs no root).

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
    local missing
    missing=$(zeltak_missing_packages "$@")
    [ -z "$missing" ] && return 0
    echo "Installing missing packages: $missing"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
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
# the peak memory from GNU time; clang-format keeps the code in the repository's format.
ZELTAK_DEV_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev strace time clang-format
)

# What running the test suite needs on top: an X server with a real window manager and the
# tools that drive it and look at it; another application's window to cover ours; a dark style
# that paints buttons its own way; a session bus and the accessibility bus with its Python
# client, to see what a screen reader sees; clang and its libFuzzer runtime for the fuzz target.
ZELTAK_TEST_PACKAGES=(
    xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick
    xterm adwaita-qt6
    dbus-x11 at-spi2-core python3-pyatspi
    clang libclang-rt-14-dev
)

# What the package test needs on top: building and checking the Debian package (dpkg-buildpackage
# insists on build-essential), and a fresh Debian root to install it into.
ZELTAK_PACKAGE_PACKAGES=(
    build-essential debhelper dpkg-dev lintian debootstrap desktop-file-utils appstream
)

# Dock mode under Wayland compositors, each started headless by its test: KWin with XWayland,
# qdbus to drive it, and Qt's Wayland platform for the native test window.
ZELTAK_WAYLAND_TEST_PACKAGES=(
    kwin-wayland kwin-style-breeze qdbus-qt5 qt6-wayland dbus
)

# The GNOME Shell tests: a headless shell on Wayland with its XWayland, and Qt's Wayland
# platform for native test windows.
ZELTAK_GNOME_TEST_PACKAGES=(
    mutter gnome-shell gnome-shell-common gir1.2-mutter-11 gsettings-desktop-schemas
    qt6-wayland
)
