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
