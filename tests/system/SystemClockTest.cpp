#include "SystemClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <sys/sysinfo.h>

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

// The kernel's count of the time since the machine started, sleep included, in whole seconds
// rounded up. From sysinfo(), not /proc/uptime, which a container may show its own (LXCFS).
double uptime() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        return -1;
    }
    return static_cast<double>(info.uptime);
}

// Elapsed time must go on while the machine sleeps, as the uptime does. A wall clock is decades
// off here, and a monotonic clock by the time the machine slept; on a machine that never slept,
// unit.system_clock_in_a_time_namespace runs this case where boot time is days ahead.
TEST(SystemClock, CountsTheTimeSinceTheMachineStartedSleepIncluded) {
    const double before = uptime();
    SystemClock clock;
    const double reading = static_cast<double>(clock.originSeconds()) + clock.Read_Clock();
    const double after = uptime();
    ASSERT_GT(before, 0.0);
    EXPECT_GE(reading, before - 1);
    EXPECT_LE(reading, after);
}

// The stamp is the wall-clock time in the user's time zone (TZ), not UTC.
TEST(SystemClock, ReadsTheLocalTimeOfTheTimeZone) {
    const char* const saved = std::getenv("TZ");
    const std::optional<std::string> zone =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    SystemClock clock;
    LocalDateTime local;
    std::tm utc{};
    // Read again should the second turn between the two readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        local = clock.Read_LocalTime();
        if (std::time(nullptr) == before) {
            const std::time_t ahead = before + 9 * 3600;
            utc = *std::gmtime(&ahead);
            break;
        }
    }
    if (zone) {
        ::setenv("TZ", zone->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    EXPECT_EQ(local.year, utc.tm_year + 1900);
    EXPECT_EQ(local.month, utc.tm_mon + 1);
    EXPECT_EQ(local.day, utc.tm_mday);
    EXPECT_EQ(local.hour, utc.tm_hour);
    EXPECT_EQ(local.minute, utc.tm_min);
    EXPECT_EQ(local.second, utc.tm_sec);
}

} // namespace
} // namespace zeltak
