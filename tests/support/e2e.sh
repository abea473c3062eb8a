# Sourced by the end-to-end shell tests.

# Reports a failure and ends the test. With E2E_FAIL_SHOT set, the screen is saved there first.
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_FAIL_SHOT:-}" ]; then
        import -window root "$E2E_FAIL_SHOT" 2>/dev/null || true
    fi
    exit 1
}

# Runs "$@" every 50 ms until it succeeds, for at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# A windowed test skips (exit 77) only where no display is configured at all; a DISPLAY that no
# server answers on is a failure.
need_display() {
    if [ -z "${DISPLAY:-}" ]; then
        echo "SKIP: DISPLAY is not set (run under scripts/with-xvfb.sh)" >&2
        exit 77
    fi
    xdpyinfo >/dev/null 2>&1 || fail "no X server answers on DISPLAY=$DISPLAY"
}
