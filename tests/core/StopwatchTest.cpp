/*
 * Drives a Stopwatch through its commands against a fake clock, strip and log, and checks the
 * controls, the total and the log entries. A test sets the clock with at(), then calls Start,
 * Tick, Lap_Or_Reset or Stop; time passes in no other way, and the display moves on only when a
 * tick is fired. Many expectations rest on that gap between the clock and the last tick: lap times
 * come from the clock, while the second time in an entry is quoted from the display.
 */
#include "Stopwatch.h"
#include "CaseName.h"
#include "FakeClock.h"
#include "FakeViews.h"
#include "HistoryLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace zeltak {
namespace {

// The strip as its load leaves it, with the clock read at `origin` seconds. Times in the tests
// are offsets from the origin in milliseconds, each reading set afresh rather than summed
// from many small steps, so the floors in the engine see the instants the test names.
class StopwatchFixture {
public:
    // Initialise and Clear_Total together take the view from its designed look ("--:--:--", all
    // buttons enabled) to the IdleAfterLoad row of the state table. The log stays empty, since the
    // run test below finds nothing older than its own start entry.
    explicit StopwatchFixture(double origin = 1000.0) : m_origin(origin) {
        logView.log = &log;
        log.setView(&logView);
        clock.setReading(origin);
        watch.Initialise();
        watch.Clear_Total();
    }

    void at(int milliseconds) { clock.setReading(m_origin + milliseconds / 1000.0); }

    // Timer1 firing every 200 ms from `from` up to and including `to`.
    void tickFrom(int from, int to) {
        // The clock is left at the last tick, so a command called next without at() happens at
        // that same instant. With `from` equal to `to`, exactly one tick fires.
        for (int t = from; t <= to; t += Stopwatch::TickMilliseconds) {
            at(t);
            watch.Tick();
        }
    }

    // The newest entry, without its TAB CR LF.
    std::string newestEntry() const {
        // The log is newest first, so the first EntryEnd closes the newest entry. In an empty log
        // find gives npos and the result is an empty string.
        const std::string_view text = log.strLogSave();
        return std::string(text.substr(0, text.find(HistoryLog::EntryEnd)));
    }

    test::FakeClock clock;
    test::FakeStopwatchView view;
    test::FakeLogView logView;
    HistoryLog log;
    // Declared after the view, clock and log it refers to: members are built in this order and
    // destroyed in reverse, so the stopwatch does not outlive them.
    Stopwatch watch{view, clock, log};

private:
    double m_origin;
};

class StopwatchTest : public ::testing::Test, public StopwatchFixture {};

// --- The state table ---------------------------------------------------------------------

struct StateCase {
    const char* name;
    // Brings a freshly loaded fixture into the state that the fields below describe.
    std::function<void(StopwatchFixture&)> reach;
    bool startEnabled;
    bool startFocused;
    bool stopEnabled;
    bool resetEnabled;
    const char* resetCaption;
    int timerInterval;
    bool timerEnabled;
    const char* display;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

class StopwatchStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(StopwatchStateTest, Controls) {
    const StateCase& c = GetParam();
    StopwatchFixture f;
    c.reach(f);
    EXPECT_EQ(f.view.startEnabled, c.startEnabled);
    EXPECT_EQ(f.view.startFocused, c.startFocused);
    EXPECT_EQ(f.view.stopEnabled, c.stopEnabled);
    EXPECT_EQ(f.view.resetEnabled, c.resetEnabled);
    EXPECT_EQ(f.view.resetText, c.resetCaption);
    EXPECT_EQ(f.view.timerInterval, c.timerInterval);
    EXPECT_EQ(f.view.timerEnabled, c.timerEnabled);
    EXPECT_EQ(f.view.display, c.display);
    // The window title follows the display, while strCaption keeps the bare title it is built
    // from. If strCaption picked up the time as well, the title would grow with each update.
    EXPECT_EQ(f.view.windowCaption, std::string("ZELTAK - ") + c.display);
    EXPECT_EQ(f.watch.strCaption, "ZELTAK");
}

INSTANTIATE_TEST_SUITE_P(
    States, StopwatchStateTest,
    ::testing::Values(StateCase{"IdleAfterLoad", [](StopwatchFixture&) {}, true, false, false,
                                false, "II", 0, false, "00:00:00"},
                      StateCase{"Running",
                                [](StopwatchFixture& f) {
                                    f.watch.Start();
                                    f.tickFrom(200, 1400);
                                },
                                false, false, true, true, "II", 200, true, "00:00:01"},
                      StateCase{"RunningAfterLap",
                                [](StopwatchFixture& f) {
                                    f.watch.Start();
                                    f.tickFrom(200, 1400);
                                    f.watch.Lap_Or_Reset();
                                },
                                false, false, true, true, "II", 200, true, "00:00:01"},
                      StateCase{"Stopped",
                                [](StopwatchFixture& f) {
                                    f.watch.Start();
                                    f.tickFrom(200, 1400);
                                    f.at(1500);
                                    f.watch.Stop();
                                },
                                true, true, false, true, "R", 0, false, "00:00:01"},
                      StateCase{"RunningAgainAfterStop",
                                [](StopwatchFixture& f) {
                                    f.watch.Start();
                                    // No tick comes before this stop, so 1.5 s go into the total
                                    // while the display stays at 00:00:00. The second Start does
                                    // not refresh it either.
                                    f.at(1500);
                                    f.watch.Stop();
                                    f.at(9000);
                                    f.watch.Start();
                                },
                                false, false, true, true, "II", 200, true, "00:00:00"},
                      StateCase{"IdleAfterReset",
                                [](StopwatchFixture& f) {
                                    f.watch.Start();
                                    f.tickFrom(200, 1400);
                                    f.at(1500);
                                    f.watch.Stop();
                                    // The stop has set the caption to "R", so this click resets.
                                    // The caption stays "R" and Start keeps the focus, which is
                                    // where this row differs from IdleAfterLoad.
                                    f.watch.Lap_Or_Reset();
                                },
                                true, true, false, false, "R", 0, false, "00:00:00"}),
    zeltak::test::caseName);

// --- A whole run, wherever the clock's readings are ----------------------------------------

struct OriginCase {
    const char* name;
    // Clock reading at load, in seconds. Elapsed times are differences of readings, so the same
    // run must give the same log whatever this is.
    double origin;
    friend void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }
};

class StopwatchRunTest : public ::testing::TestWithParam<OriginCase> {};

// Start at 15:54, a lap 5 s later, Stop 3 s after that, then Reset. The stop entry quotes the
// tick before the stop (7.8 s), not the stop's own 8 s.
TEST_P(StopwatchRunTest, LogOfStartLapStopReset) {
    StopwatchFixture f(GetParam().origin);
    f.watch.Start();
    f.tickFrom(200, 5000);
    EXPECT_EQ(f.view.display, "00:00:05");
    EXPECT_EQ(f.view.windowCaption, "ZELTAK - 00:00:05");
    f.watch.Lap_Or_Reset();
    f.tickFrom(5200, 7800);
    f.at(8000);
    f.watch.Stop();
    EXPECT_EQ(f.view.display, "00:00:07");
    // The tolerance is wider than the 1e-9 used with the default origin: near 3e7 s neighbouring
    // doubles lie about 4e-9 apart, so the difference of two readings is less exact.
    EXPECT_NEAR(f.watch.sngTotal, 8.0, 1e-6);
    f.watch.Lap_Or_Reset();

    // Read from the bottom up, as the newest entry comes first. The stop's 00:00:03 is the time
    // since the lap, 8 s - 5 s, and not since the start.
    EXPECT_EQ(f.log.strLogSave(), " --------------------\t\r\n"
                                  " <00:00:03> *00:00:07\t\r\n"
                                  " <00:00:05>  00:00:05\t\r\n"
                                  " 02/17 15:54 00:00:00\t\r\n");
    EXPECT_EQ(f.logView.box, f.log.strLogSave());
    EXPECT_EQ(f.watch.sngTotal, 0.0);
}

// A stopped total of 2.6 s carried into a new run shows as 3 s at once.
TEST_P(StopwatchRunTest, CarriedFractionRoundsAtFirstTick) {
    StopwatchFixture f(GetParam().origin);
    f.watch.Start();
    f.at(2600);
    f.watch.Stop();
    EXPECT_NEAR(f.watch.sngTotal, 2.6, 1e-6);
    f.at(10000);
    f.watch.Start();
    f.tickFrom(10200, 10200);
    EXPECT_EQ(f.view.display, "00:00:03");
}

INSTANTIATE_TEST_SUITE_P(Origins, StopwatchRunTest,
                         ::testing::Values(OriginCase{"AtBoot", 0.0},
                                           OriginCase{"AfterFiveWeeks", 3e6},
                                           OriginCase{"AfterAYear", 365 * 86400.0}),
                         zeltak::test::caseName);

// --- Edge cases of the commands -------------------------------------------------------------

TEST_F(StopwatchTest, StopKeepsFractionButShowsLastTick) {
    watch.Start();
    tickFrom(200, 2200);
    at(2300);
    watch.Stop();
    EXPECT_NEAR(watch.sngTotal, 2.3, 1e-9);
    EXPECT_EQ(view.display, "00:00:02");
    EXPECT_EQ(view.windowCaption, "ZELTAK - 00:00:02");
}

TEST_F(StopwatchTest, CarriedTotalBelowHalfWaitsForFullSecond) {
    watch.Start();
    at(2300);
    watch.Stop();
    at(10000);
    watch.Start();
    // At 10800 the exact sum is already 2.3 + 0.8 = 3.1 s, yet 2 is expected: the current run
    // counts in whole seconds only. At 11000 the sum is 2.3 + 1 = 3.3 s, which shows as 3.
    for (int t : {10200, 10400, 10600, 10800, 10999}) {
        at(t);
        watch.Tick();
        EXPECT_EQ(view.display, "00:00:02") << "at " << t << " ms";
    }
    at(11000);
    watch.Tick();
    EXPECT_EQ(view.display, "00:00:03");
}

TEST_F(StopwatchTest, LapUnderOneSecondIsZero) {
    watch.Start();
    at(900);
    watch.Lap_Or_Reset();
    EXPECT_EQ(newestEntry(), " <00:00:00>  00:00:00");
    // This lap lasts 990 ms and the next 1010 ms, so they give 0 and 1. Each is measured from the
    // exact instant of the lap before; counted from the start, this one would already give 1. The
    // second time stays 00:00:00 because no tick has run.
    at(1890);
    watch.Lap_Or_Reset();
    EXPECT_EQ(newestEntry(), " <00:00:00>  00:00:00");
    at(2900);
    watch.Lap_Or_Reset();
    EXPECT_EQ(newestEntry(), " <00:00:01>  00:00:00");
}

TEST_F(StopwatchTest, LapAfterRestartCountsFromNewStart) {
    watch.Start();
    at(4000);
    watch.Stop();
    at(10000);
    watch.Start();
    at(12500);
    watch.Lap_Or_Reset();
    // Twelve characters cover the lap time and the space after it. The rest is left out, as it
    // quotes a display that no tick has updated.
    EXPECT_EQ(newestEntry().substr(0, 12), " <00:00:02> ");
}

TEST_F(StopwatchTest, StartEntryQuotesPausedDisplay) {
    watch.Start();
    tickFrom(200, 67000);
    at(67100);
    watch.Stop();
    view.stamp = " 02/17 16:10";
    at(90000);
    watch.Start();
    EXPECT_EQ(newestEntry(), " 02/17 16:10 00:01:07");
}

TEST_F(StopwatchTest, TextTypedWhileStoppedIsQuotedByNextStart) {
    watch.Start();
    at(3000);
    watch.Stop();
    // The display is quoted as it stands and not parsed as a time, so text of any kind has to
    // reach the entry unchanged.
    view.display = "会議 A";
    at(5000);
    watch.Start();
    EXPECT_EQ(newestEntry(), " 02/17 15:54 会議 A");
}

TEST_F(StopwatchTest, TextTypedWhileRunningIsOverwrittenByNextTick) {
    watch.Start();
    tickFrom(200, 3000);
    view.display = "typed";
    at(3100);
    // The lap time comes from the clock, 3.1 s cut to 3, and is not disturbed by the typed text,
    // which lands in the quoted half of the entry.
    watch.Lap_Or_Reset();
    EXPECT_EQ(newestEntry(), " <00:00:03>  typed");
    tickFrom(3200, 3200);
    EXPECT_EQ(view.display, "00:00:03");
    EXPECT_EQ(view.windowCaption, "ZELTAK - 00:00:03");
}

// --- What a click on the lap/reset button does ----------------------------------------------

struct CaptionCase {
    const char* name;
    const char* caption;
    bool isLap;
    friend void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }
};

class LapOrResetTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(LapOrResetTest, DecidedByExactCaption) {
    StopwatchFixture f;
    f.watch.Start();
    f.tickFrom(200, 2000);
    // The caption is changed behind the stopwatch's back while it runs, which shows that the
    // caption alone decides. Anything other than exactly "II" resets, even in the middle of a run.
    f.view.resetText = GetParam().caption;
    f.watch.Lap_Or_Reset();
    if (GetParam().isLap) {
        EXPECT_EQ(f.newestEntry(), " <00:00:02>  00:00:02");
        // Stop tells the two outcomes apart: a lap leaves the run going and Stop enabled, a reset
        // ends it and disables Stop.
        EXPECT_TRUE(f.view.stopEnabled);
    } else {
        EXPECT_EQ(f.newestEntry(), " --------------------");
        EXPECT_EQ(f.view.display, "00:00:00");
        EXPECT_FALSE(f.view.stopEnabled);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Captions, LapOrResetTest,
    ::testing::Values(CaptionCase{"ExactII", "II", true}, CaptionCase{"Reset", "R", false},
                      CaptionCase{"LowerCase", "ii", false}, CaptionCase{"MixedCase", "Ii", false},
                      CaptionCase{"TrailingSpace", "II ", false}, CaptionCase{"Empty", "", false}),
    zeltak::test::caseName);

} // namespace
} // namespace zeltak
