#include "SystemClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zeltak {
namespace {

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
