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
)

# The build folder also configures the tests and benchmarks: GoogleTest and Google Benchmark.
ZELTAK_DEV_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
)

# What running the test suite needs on top: an X server with a real window manager and the
# tools that drive it and look at it.
ZELTAK_TEST_PACKAGES=(
    xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick
)

# The GNOME Shell tests: a headless shell on Wayland with its XWayland, and Qt's Wayland
# platform for native test windows.
ZELTAK_GNOME_TEST_PACKAGES=(
    mutter gnome-shell gnome-shell-common gir1.2-mutter-11 gsettings-desktop-schemas
    qt6-wayland
)
