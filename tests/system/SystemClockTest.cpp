#include "SystemClock.h"
#include "Uptime.h"

#include <gtest/gtest.h>

namespace zeltak {
namespace {

TEST(SystemClock, CountsFromAboutZero) {
    SystemClock clock;
    const double first = clock.Read_Clock();
    // The origin is the whole second the clock was made in.
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 2.0);
}

TEST(SystemClock, NeverGoesBack) {
    SystemClock clock;
    double previous = clock.Read_Clock();
    for (int i = 0; i < 200000; ++i) {
        const double now = clock.Read_Clock();
        ASSERT_GE(now, previous) << "call " << i;
        previous = now;
    }
}

// Elapsed time must go on while the machine sleeps, as the uptime does. A wall clock is decades
// off here, and a monotonic clock by the time the machine slept; on a Linux machine that never
// slept, unit.system_clock_in_a_time_namespace runs this case where boot time is days ahead.
TEST(SystemClock, CountsTheTimeSinceTheMachineStartedSleepIncluded) {
    const double before = test::uptime();
    SystemClock clock;
    const double reading = static_cast<double>(clock.originSeconds()) + clock.Read_Clock();
    const double after = test::uptime();
    ASSERT_GT(before, 0.0);
    EXPECT_GE(reading, before - 1);
    EXPECT_LE(reading, after + test::uptimeLag());
}

} // namespace
} // namespace zeltak
