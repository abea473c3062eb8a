#include "Clock.h"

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

} // namespace
} // namespace zeltak
