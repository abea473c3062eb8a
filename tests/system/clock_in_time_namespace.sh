#!/bin/bash
# The system clock's uptime case again, in a time namespace whose boot time runs ten days ahead
# of its monotonic time: there only a clock that counts sleep too agrees with the uptime.
# Exit 77 (skipped) where the kernel has no time namespaces or unshare is refused.
set -u
binary=$1
offset=864000
case_name=SystemClock.CountsTheTimeSinceTheMachineStartedSleepIncluded

# As root the namespace is the machine's own; a plain user needs a user namespace around it.
namespace=()
for candidate in "unshare --time --boottime $offset" \
    "unshare --user --map-root-user --time --boottime $offset"; do
    if $candidate true 2>/dev/null; then
        read -ra namespace <<<"$candidate"
        break
    fi
done
if [ ${#namespace[@]} -eq 0 ]; then
    echo "no time namespace can be made here (a kernel without CONFIG_TIME_NS?): skipped" >&2
    exit 77
fi

# Boot time less monotonic time: the time the machine slept, plus the namespace's offset inside.
ahead='import time; print(time.clock_gettime(time.CLOCK_BOOTTIME) - time.clock_gettime(time.CLOCK_MONOTONIC))'
outside=$(python3 -c "$ahead")
inside=$("${namespace[@]}" python3 -c "$ahead")
if ! awk -v o="$outside" -v i="$inside" -v d="$offset" 'BEGIN { exit !(i - o > d - 1 && i - o < d + 1) }'; then
    echo "FAIL: in the namespace boot time runs $inside s ahead of monotonic time, outside $outside s" >&2
    exit 1
fi

output=$("${namespace[@]}" "$binary" --gtest_filter="$case_name" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -ne 0 ] || ! grep -q '^\[  PASSED  \] 1 test' <<<"$output"; then
    echo "FAIL: $case_name in a time namespace (boot time $offset s ahead)" >&2
    exit 1
fi
