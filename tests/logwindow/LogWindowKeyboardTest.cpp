/*
 * Sends simulated key events to a shown, active log window and checks where they end up: in the
 * File menu, in a menu command or in the log. The fixture starts with the same line in the log and
 * in the box, so a key that leaks into the text shows up as a changed log. Another test reads the
 * name and description the box gives to assistive tools.
 */
#include "CaseName.h"
#include "LogWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

using namespace zeltak::test;

class LogWindowKeyboardTest : public LogWindowFixture {
protected:
    LogWindowKeyboardTest() {
        view->show();
        view->activateWindow();
        // Keyboard focus and shortcuts depend on an active window. EXPECT is used because
        // GoogleTest's ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        const std::string text = " 02/17 15:54 00:00:00\t\r\n";
        // The log and the box are filled by separate calls, so both get the same text.
        log.Mirror_Back(text);
        view->writeLog(text);
        view->txtLog->setFocus();
    }
};

TEST_F(LogWindowKeyboardTest, AltFOpensTheMenuAndLeavesTheLogAlone) {
    const std::string before(log.strLogSave());
    QTest::keyClick(view->txtLog, Qt::Key_F, Qt::AltModifier);
    // Waits up to two seconds, as the menu may not be visible the moment the key event returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->mnuFile->isVisible(); }, 2000));
    EXPECT_EQ(view->menuBar()->activeAction(), view->mnuFile->menuAction());
    EXPECT_EQ(log.strLogSave(), before);
    QTest::keyClick(view->mnuFile, Qt::Key_Escape);
    EXPECT_EQ(log.strLogSave(), before);
}

struct Shortcut {
    const char* name;
    QKeySequence keys;
};

void PrintTo(const Shortcut& s, std::ostream* os) {
    *os << s.name;
}

class LogWindowShortcutTest : public LogWindowKeyboardTest,
                              public ::testing::WithParamInterface<Shortcut> {};

// Each shortcut reaches its command: New asks before discarding, Open and Save ask for a file.
TEST_P(LogWindowShortcutTest, ReachesItsCommand) {
    // One empty choice is queued for each file dialog, and the queue that ends up empty shows
    // which command ran. For "Open", openPaths is empty while savePaths still holds its entry; for
    // "New", both keep theirs.
    dialogs.openPaths.push_back(std::nullopt);
    dialogs.savePaths.push_back(std::nullopt);
    const std::string before(log.strLogSave());
    QTest::keySequence(view.get(), GetParam().keys);
    const std::string name = GetParam().name;
    EXPECT_EQ(dialogs.openPaths.empty(), name == "Open");
    EXPECT_EQ(dialogs.savePaths.empty(), name == "Save");
    const Prompts asked = name == "New" ? Prompts{{DiscardQuestion, ConfirmTitle}} : Prompts{};
    EXPECT_EQ(takeAsked(), asked);
    EXPECT_EQ(log.strLogSave(), before); // cancelled, or nothing chosen
}

INSTANTIATE_TEST_SUITE_P(Keys, LogWindowShortcutTest,
                         ::testing::Values(Shortcut{"New", QKeySequence(Qt::CTRL | Qt::Key_N)},
                                           Shortcut{"Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
                                           Shortcut{"Save", QKeySequence(Qt::CTRL | Qt::Key_S)}),
                         zeltak::test::caseName);

TEST_F(LogWindowKeyboardTest, TheLogBoxIsNamedForScreenReaders) {
    // Qt keeps ownership of the returned interface, so the test must not delete it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(view->txtLog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("履歴"));
    EXPECT_FALSE(box->text(QAccessible::Description).isEmpty());
}

} // namespace
