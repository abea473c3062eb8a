/*
 * Works the strip window through its buttons, timers and close path, then compares what it shows,
 * logs and reports with fixed expectations. The inherited fixture supplies the window, a clock the
 * tests move by hand, and recorders for window-system calls, dialogs and program ends. A typical
 * test clicks, lets time pass with runFor(), and checks a strip() snapshot or the log text. Real
 * timers matter only where a test runs the event loop; elsewhere the tick handlers are called
 * directly.
 */
#include "DblClickLabel.h"
#include "StripFixture.h"
#include "frmLogView.h"
#include "frmZELTAK.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using zeltak::test::StripFixture;

namespace {

class MainWindowTest : public StripFixture {
protected:
    // What the user sees: display, caption and which buttons they can press.
    struct Strip {
        std::string display;
        std::string caption;
        bool start;
        bool stop;
        bool reset;
        // "II" after loading and while running, when a press takes a lap; "R" from a stop until
        // the next start, even after the reset itself.
        std::string resetCaption;
        bool ticking;
    };

    // The values are matched to Strip by position, so their order must follow its members; two
    // swapped bools would still compile.
    Strip strip() const {
        return {window->txtTime->text().toStdString(),
                window->windowTitle().toStdString(),
                window->btnStart->isEnabled(),
                window->btnStop->isEnabled(),
                window->btnReset->isEnabled(),
                window->btnReset->text().toStdString(),
                window->Timer1->isActive()};
    }

    // Advances the clock and lets Timer1 tick as often as it would have in that time.
    void runFor(double seconds) {
        // Summing 0.2 picks up rounding errors, and the 1e-9 keeps the last step when the sum
        // lands just above the limit. runFor(5) makes 25 steps; a remainder shorter than 0.2 s is
        // dropped.
        for (double t = 0.2; t <= seconds + 1e-9; t += 0.2) {
            clock.advance(0.2);
            // Asked at each step, so a stopped strip gets no ticks while the clock still moves on.
            if (window->Timer1->isActive()) {
                window->Timer1_Timer();
            }
        }
    }

    std::string logBoxText() const { return window->logView().txtLog->toPlainText().toStdString(); }
};

// Takes its arguments as auto because Strip is a protected member of the fixture and can't be
// named out here. Comparing field by field makes a failure name the field and still checks the
// rest.
void expectStrip(const auto& actual, const auto& expected) {
    EXPECT_EQ(actual.display, expected.display);
    EXPECT_EQ(actual.caption, expected.caption);
    EXPECT_EQ(actual.start, expected.start);
    EXPECT_EQ(actual.stop, expected.stop);
    EXPECT_EQ(actual.reset, expected.reset);
    EXPECT_EQ(actual.resetCaption, expected.resetCaption);
    EXPECT_EQ(actual.ticking, expected.ticking);
}

TEST_F(MainWindowTest, StartsIdleOnTopWithTheCurrentStamp) {
    expectStrip(strip(), Strip{"00:00:00", "ZELTAK - 00:00:00", true, false, false, "II", false});
    // The leading space belongs to the stamp, which makes it 12 characters long; start entries in
    // the log open with the same text.
    EXPECT_EQ(window->Label1->text().toStdString(), " 02/17 15:54");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(291, 19));
    const auto handle = static_cast<zeltak::WindowHandle>(window->winId());
    EXPECT_TRUE(windowSystem.topMost.count(handle));
    EXPECT_TRUE(windowSystem.skipTaskbar.count(handle));
    // Written on the native window before its first map, where a window manager reads them.
    EXPECT_EQ(windowSystem.statesBeforeMap, (std::map<zeltak::WindowHandle, bool>{{handle, true}}));
    // On every workspace: the user switching workspaces keeps it in sight.
    EXPECT_EQ(windowSystem.onAllDesktops, std::set<zeltak::WindowHandle>{handle});
    EXPECT_TRUE(window->blnMove());
    EXPECT_EQ(window->strLogSave(), "");
    // The log window is loaded but hidden, and empty.
    ASSERT_TRUE(window->isLogViewLoaded());
    EXPECT_FALSE(window->logView().isVisible());
    EXPECT_EQ(logBoxText(), "");
    EXPECT_EQ(window->Timer2->interval(), 1000);
    EXPECT_TRUE(window->Timer2->isActive());
    EXPECT_EQ(window->Timer3->interval(), 1000);
    EXPECT_TRUE(window->Timer3->isActive());
}

TEST_F(MainWindowTest, ControlsSitAtTheirDesignedPixels) {
    // Twips at 15 per pixel.
    EXPECT_EQ(window->Label1->geometry(), QRect(4, 4, 67, 13));
    EXPECT_EQ(window->txtTime->geometry(), QRect(74, 0, 69, 19));
    EXPECT_EQ(window->btnLog->geometry(), QRect(146, 0, 17, 17));
    EXPECT_EQ(window->BtnLogCls->geometry(), QRect(164, 0, 17, 17));
    EXPECT_EQ(window->btnStart->geometry(), QRect(182, 0, 29, 17));
    EXPECT_EQ(window->btnStop->geometry(), QRect(212, 0, 29, 17));
    EXPECT_EQ(window->btnReset->geometry(), QRect(242, 0, 29, 17));
    // The last button ends at 272 + 17 = 289, two pixels inside the 291 pixel strip.
    EXPECT_EQ(window->btnEnd->geometry(), QRect(272, 0, 17, 17));
    EXPECT_EQ(window->btnStart->text(), QStringLiteral("●"));
    EXPECT_EQ(window->btnStart->toolTip(), QStringLiteral("START"));
    EXPECT_EQ(window->btnLog->toolTip(), QStringLiteral("履歴表示"));
    EXPECT_EQ(window->BtnLogCls->toolTip(), QStringLiteral("履歴クリア"));
    EXPECT_EQ(window->btnEnd->toolTip(), QStringLiteral("終了"));
    EXPECT_EQ(window->btnStart->palette().color(QPalette::Button), QColor(255, 128, 128));
}

TEST_F(MainWindowTest, AWholeRoundThroughTheButtons) {
    click(window->btnStart);
    expectStrip(strip(), Strip{"00:00:00", "ZELTAK - 00:00:00", false, true, true, "II", true});
    // The same 0.2 s that runFor() uses as its step.
    EXPECT_EQ(window->Timer1->interval(), 200);

    runFor(5);
    EXPECT_EQ(strip().caption, "ZELTAK - 00:00:05");
    click(window->btnReset); // lap
    runFor(3);
    click(window->btnStop);
    expectStrip(strip(), Strip{"00:00:08", "ZELTAK - 00:00:08", true, false, true, "R", false});
    // Stop has just been disabled by its own click, so the focus has to rest on another control.
    EXPECT_EQ(window->focusWidget(), window->btnStart);

    click(window->btnStart); // carries on from 8 s
    runFor(2);
    click(window->btnStop);
    EXPECT_EQ(strip().display, "00:00:10");

    click(window->btnReset); // reset
    expectStrip(strip(), Strip{"00:00:00", "ZELTAK - 00:00:00", true, false, false, "R", false});

    // Newest entry first, so read it from the bottom: start at 0, lap at 5, stop at 8, start again
    // from 8, stop at 10, and the dashes of the reset. The angle brackets hold the time since the
    // previous lap or start: 8 - 5 = 3, then 10 - 8 = 2. The asterisk marks a stop, and a lap has
    // a blank there.
    const std::string expected = " --------------------\t\r\n"
                                 " <00:00:02> *00:00:10\t\r\n"
                                 " 02/17 15:54 00:00:08\t\r\n"
                                 " <00:00:03> *00:00:08\t\r\n"
                                 " <00:00:05>  00:00:05\t\r\n"
                                 " 02/17 15:54 00:00:00\t\r\n";
    EXPECT_EQ(window->strLogSave(), expected);
    // The hidden log window holds the same log.
    EXPECT_EQ(
        window->logView().txtLog->toPlainText(),
        QString::fromStdString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(ends, 0);
}

TEST_F(MainWindowTest, TheRealTickTimerDrivesTheDisplay) {
    click(window->btnStart);
    // The display drops fractions, so 1.5 s has to read 00:00:01.
    clock.advance(1.5);
    // One real timeout of Timer1 reaches the tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->txtTime->text() == "00:00:01"; }, 2000));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZELTAK - 00:00:01"));
}

// Every fifth tick falls on the second of Timer2 and Timer3, so a running strip wakes five
// times a second; the date is refreshed right after the click, not up to two seconds later.
TEST_F(MainWindowTest, StartPutsTheThreeTimersInOnePhase) {
    QTest::qWait(70); // the load's timers are then out of step with a click
    clock.setLocalTime({2026, 4, 1, 12, 34, 0});
    click(window->btnStart);
    const int t1 = window->Timer1->remainingTime();
    for (const QTimer* timer : {window->Timer2, window->Timer3}) {
        // Distance between the two timers within Timer1's 200 ms period. Adding 1000 keeps the
        // left side of % from going negative: 1000 and 200 ms left give 1800 % 200 = 0. A timer 1
        // ms early gives 199, which is why values close to 200 pass as well.
        const int offset = (timer->remainingTime() - t1 + 1000) % 200;
        EXPECT_TRUE(offset <= 2 || offset >= 198) << "a timer " << offset << " ms out of phase";
    }
    EXPECT_EQ(window->strLogSave().substr(0, 12), " 02/17 15:54")
        << "the start entry quotes the date as shown at the click";
    // The label is refreshed only once the event loop runs, after the start entry has been written
    // with the old date.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Label1->text().toStdString(), " 04/01 12:34");
}

TEST_F(MainWindowTest, TextTypedIntoTheDisplayIsQuotedByTheNextStart) {
    click(window->btnStart);
    runFor(1);
    click(window->btnStop);
    window->txtTime->setText(QStringLiteral("meeting"));
    clock.setLocalTime({2026, 2, 17, 16, 10, 0});
    // Brings the new time into the label, which the start entry quotes.
    window->Timer3_Timer();
    click(window->btnStart);
    // 12 characters of stamp, a space, 7 of "meeting" and the three control characters make 23.
    EXPECT_EQ(window->strLogSave().substr(0, 23), " 02/17 16:10 meeting\t\r\n");
}

TEST_F(MainWindowTest, OnlyTheFirstActivationReappliesStayOnTop) {
    // Loading has already put the window on top, so the test counts from here and not from zero.
    const int afterLoad = windowSystem.topMostCalls;
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(windowSystem.topMostCalls, afterLoad + 1);
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(windowSystem.topMostCalls, afterLoad + 1);
}

TEST_F(MainWindowTest, TheStampFollowsTheClock) {
    clock.setLocalTime({2026, 1, 3, 9, 5, 0});
    window->Timer3_Timer();
    EXPECT_EQ(window->Label1->text().toStdString(), " 01/03 09:05");
}

TEST_F(MainWindowTest, ClearEmptiesTheLogAndTheLogWindow) {
    click(window->btnStart);
    click(window->btnStop);
    // Without an entry to remove, the checks after the clear would pass for nothing.
    ASSERT_FALSE(window->strLogSave().empty());
    click(window->BtnLogCls);
    EXPECT_EQ(window->strLogSave(), "");
    EXPECT_EQ(logBoxText(), "");
    EXPECT_TRUE(dialogs.asked.empty()); // nothing is asked
}

TEST_F(MainWindowTest, ExitButtonEndsAtOnceWithoutAnEntry) {
    click(window->btnStart);
    // Copied before the exit, so that a stop entry written on the way out would show up as a
    // difference.
    const std::string log(window->strLogSave());
    click(window->btnEnd);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(window->strLogSave(), log);
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ClosingTheWindowWhileRunningEndsAtOnce) {
    click(window->btnStart);
    runFor(2);
    const std::string log(window->strLogSave());
    // close() returns true only if the window accepted the close event, so running time does not
    // hold it open.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(window->strLogSave(), log);
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_TRUE(dialogs.asked.empty());
}

} // namespace
