/*
 * Checks the two texts the program shows for time: a duration as hours, minutes and seconds, and a
 * date stamp without year or seconds. Durations round to a whole second, with ties going to the
 * even one, while stamps cut their seconds off. The tables call the functions with plain values;
 * the last test takes the time from a clock instead.
 */
#include "TimeFormat.h"
#include "CaseName.h"
#include "FakeClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace zeltak {
namespace {

struct DurationCase {
    const char* name;
    double seconds;
    const char* text;
    // Makes a failing case print its name instead of the raw bytes of the struct.
    friend void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }
};

class FormatDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(FormatDurationTest, Text) {
    EXPECT_EQ(Format_Duration(GetParam().seconds), GetParam().text);
}

// Rounding has to come before the split into hours, minutes and seconds. 59.5 becomes 60 and then
// 00:01:00; split first, it would leave 60 in the seconds field. The hours have at least two
// digits and no upper limit: 35 days and 61 s are 840 h, 1 min and 1 s.
INSTANTIATE_TEST_SUITE_P(
    Durations, FormatDurationTest,
    ::testing::Values(
        DurationCase{"Zero", 0, "00:00:00"}, DurationCase{"FiftyNineSeconds", 59, "00:00:59"},
        DurationCase{"LastSecondOfFirstHour", 3599, "00:59:59"},
        DurationCase{"OneHour", 3600, "01:00:00"},
        DurationCase{"LastSecondBeforeTenHours", 35999, "09:59:59"},
        // Ties go to the even neighbour; a rounded-up 60 carries into the minutes and hours.
        DurationCase{"HalfCarriesIntoMinute", 59.5, "00:01:00"},
        DurationCase{"HalfStaysOnEven", 58.5, "00:00:58"},
        DurationCase{"FractionRoundsUp", 5.7, "00:00:06"},
        DurationCase{"HalfCarriesIntoSecondMinute", 119.5, "00:02:00"},
        DurationCase{"HalfRoundsToZero", 0.5, "00:00:00"},
        DurationCase{"TieTwoPointFiveToTwo", 2.5, "00:00:02"},
        DurationCase{"TieThreePointFiveToFour", 3.5, "00:00:04"},
        DurationCase{"HalfCarriesIntoTenHours", 35999.5, "10:00:00"},
        DurationCase{"HalfCarriesIntoHour", 3599.5, "01:00:00"},
        // From ten hours on the hours simply keep counting.
        DurationCase{"TenHours", 36000, "10:00:00"},
        DurationCase{"LastSecondBeforeHundredHours", 359999, "99:59:59"},
        DurationCase{"HundredHours", 360000, "100:00:00"},
        DurationCase{"FiveWeeks", 35 * 86400.0 + 61, "840:01:01"},
        // Nothing here produces these, but a text must never show a wrapped or garbage value.
        DurationCase{"NegativeSecond", -1, "00:00:00"},
        DurationCase{"NegativeFraction", -0.4, "00:00:00"},
        DurationCase{"NegativeDay", -86400, "00:00:00"},
        DurationCase{"NaN", std::numeric_limits<double>::quiet_NaN(), "00:00:00"}),
    zeltak::test::caseName);

struct StampCase {
    const char* name;
    LocalDateTime time;
    const char* text;
    friend void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }
};

class FormatStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(FormatStampTest, Text) {
    EXPECT_EQ(Format_Stamp(GetParam().time), GetParam().text);
}

// The values are year, month, day, hour, minute and second. 15:54:30 stays 15:54 and 23:59:59
// stays 23:59, so a stamp does not run ahead into the next minute or day. The leading space
// belongs to the text, as the start entries in the log begin with it.
INSTANTIATE_TEST_SUITE_P(
    Stamps, FormatStampTest,
    ::testing::Values(StampCase{"Afternoon", {2026, 2, 17, 15, 54, 30}, " 02/17 15:54"},
                      StampCase{"PaddedMorning", {2026, 1, 3, 9, 5, 0}, " 01/03 09:05"},
                      StampCase{"Midnight", {2026, 7, 1, 0, 0, 0}, " 07/01 00:00"},
                      StampCase{"LastMinuteOfYear", {2025, 12, 31, 23, 59, 59}, " 12/31 23:59"}),
    zeltak::test::caseName);

// Covers the overload that takes a clock, which must use its local date and time and format them
// like the table above.
TEST(FormatStamp, ReadsTheWallClock) {
    test::FakeClock clock;
    clock.setLocalTime({2026, 1, 3, 9, 5, 0});
    EXPECT_EQ(Format_Stamp(clock), " 01/03 09:05");
}

} // namespace
} // namespace zeltak
