/*
 * Pins the text a HistoryLog builds: the entry formats, new entries on top, clearing, and edits
 * made in the window. The fixture joins the log and a fake text box in both directions, so a write
 * to the box calls Mirror_Back before Add_Entry or Clear has returned, and the text must survive
 * that echo. Other tests call Mirror_Back directly to stand for typing, or run the log with no box
 * at all.
 */
#include "HistoryLog.h"
#include "FakeViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeltak {
namespace {

TEST(HistoryLogEntries, Formats) {
    EXPECT_EQ(HistoryLog::Start_Entry(" 02/17 15:54", "00:00:00"), " 02/17 15:54 00:00:00");
    EXPECT_EQ(HistoryLog::Lap_Entry("00:00:05", "00:00:05"), " <00:00:05>  00:00:05");
    EXPECT_EQ(HistoryLog::Stop_Entry("00:00:03", "00:00:07"), " <00:00:03> *00:00:07");
    EXPECT_EQ(HistoryLog::Reset_Entry(), " --------------------");
}

class HistoryLogTest : public ::testing::Test {
protected:
    HistoryLogTest() {
        box.log = &log;
        log.setView(&box);
    }

    test::FakeLogView box;
    HistoryLog log;
};

TEST_F(HistoryLogTest, NewestFirstAndShownWhole) {
    log.Add_Entry("first");
    log.Add_Entry("second");
    EXPECT_EQ(log.strLogSave(), "second\t\r\nfirst\t\r\n");
    // Two entries give exactly two writes: the echo through Mirror_Back must not write to the box
    // again, or the two would call each other without end.
    EXPECT_EQ(box.writes, (std::vector<std::string>{"first\t\r\n", "second\t\r\nfirst\t\r\n"}));
}

TEST_F(HistoryLogTest, ClearEmptiesBoxThenLog) {
    log.Add_Entry("first");
    log.Clear();
    EXPECT_EQ(box.writes.back(), "");
    EXPECT_EQ(log.strLogSave(), "");
}

TEST_F(HistoryLogTest, ClearOfEmptyLogStillWritesBox) {
    log.Clear();
    EXPECT_EQ(box.writes, std::vector<std::string>{""});
    EXPECT_EQ(log.strLogSave(), "");
}

// What the user typed or deleted in the log window is the log new entries go above.
TEST_F(HistoryLogTest, EntriesGoAboveEditedText) {
    log.Add_Entry("one");
    log.Add_Entry("two");
    log.Add_Entry("three");
    // Setting the field directly fires no change event, so the next line has to hand the text to
    // the log.
    box.box = "three\t\r\none\t\r\nnote without end";
    log.Mirror_Back(box.box);
    log.Add_Entry("four");
    EXPECT_EQ(log.strLogSave(), "four\t\r\nthree\t\r\none\t\r\nnote without end");
    EXPECT_EQ(box.box, log.strLogSave());
}

// Whoever keeps the log elsewhere hears of every change, and only once the text is final.
TEST_F(HistoryLogTest, EveryChangeIsReportedWithTheNewText) {
    std::vector<std::string> seen;
    log.setChangeHandler([&] { seen.emplace_back(log.strLogSave()); });
    log.Add_Entry("one");
    EXPECT_EQ(seen.back(), "one\t\r\n");
    log.Mirror_Back("typed");
    EXPECT_EQ(seen.back(), "typed");
    // Offset 1 and length 3 cut "ype" out of "typed", which leaves "t" + "O" + "d".
    log.Mirror_Back(1, 3, "O");
    EXPECT_EQ(seen.back(), "tOd");
    log.Clear();
    EXPECT_EQ(seen.back(), "");
    const std::size_t before = seen.size();
    log.setChangeHandler(nullptr);
    log.Add_Entry("two");
    EXPECT_EQ(seen.size(), before);
}

TEST(HistoryLogWithoutWindow, KeepsText) {
    HistoryLog log;
    log.Add_Entry("first");
    EXPECT_EQ(log.strLogSave(), "first\t\r\n");
    log.Clear();
    EXPECT_EQ(log.strLogSave(), "");
}

} // namespace
} // namespace zeltak
