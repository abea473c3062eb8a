/*
 * Checks that the strip can be used without a mouse: by Tab, by the keys that press buttons, by
 * Ctrl+D, by the menu key and through the accessibility interface. The fixture makes the window
 * active first, because focus and shortcuts depend on it. The ways to switch between free and dock
 * mode meet in one state, read as blnMove() and as the check mark of mnuDock, which are always
 * expected to be opposite. What a screen reader is told must also follow the strip's running and
 * stopped states.
 */
#include "CaseName.h"
#include "DblClickLabel.h"
#include "StripFixture.h"
#include "frmZELTAK.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

using zeltak::test::StripFixture;

namespace {

class StripKeyboardTest : public StripFixture {
protected:
    // Runs before each test body. It uses EXPECT because googletest's ASSERT macros return from
    // the function and don't compile in a constructor.
    StripKeyboardTest() {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    bool running() const { return window->Timer1->isActive(); }

    // Finds the menu through the action it contains, skipping associated objects of other types.
    // Gives nullptr while no menu holds the action.
    QMenu* modeMenu() const {
        for (QObject* object : window->mnuDock->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(object)) {
                return menu;
            }
        }
        return nullptr;
    }
};

TEST_F(StripKeyboardTest, TabWalksTheStripLeftToRightPastDisabledButtons) {
    EXPECT_EQ(window->Label1->focusPolicy(), Qt::NoFocus);
    // The expected order below counts from Start, so the walk is meaningless from anywhere else.
    ASSERT_EQ(QApplication::focusWidget(), window->btnStart);
    // Idle: Stop and Reset are disabled and skipped; after Exit the walk wraps to the time box.
    const std::vector<QWidget*> expected = {window->btnEnd, window->txtTime, window->btnLog,
                                            window->BtnLogCls, window->btnStart};
    std::vector<QWidget*> visited;
    // One Tab for each expected stop; the fifth returns to Start and closes the circle.
    for (size_t i = 0; i < expected.size(); ++i) {
        // The focus widget is looked up anew each time, since the previous Tab has moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, expected);
}

struct PressKey {
    const char* name;
    Qt::Key key;
};

// Adds only the parameter interface, because the fixture already brings googletest's Test base
// class; TestWithParam would bring a second one.
class PressKeyTest : public StripKeyboardTest, public ::testing::WithParamInterface<PressKey> {};

TEST_P(PressKeyTest, PressesTheFocusedButton) {
    window->btnStart->setFocus();
    QTest::keyClick(window->btnStart, GetParam().key);
    EXPECT_TRUE(running());
    // While running, the focused Lap button takes a lap per key press.
    window->btnReset->setFocus();
    // A longer log is enough to prove the lap; the text of the entry is not of interest here.
    const size_t before = window->strLogSave().size();
    QTest::keyClick(window->btnReset, GetParam().key);
    EXPECT_GT(window->strLogSave().size(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, PressKeyTest,
                         ::testing::Values(PressKey{"Space", Qt::Key_Space},
                                           PressKey{"Return", Qt::Key_Return},
                                           PressKey{"Enter", Qt::Key_Enter}),
                         zeltak::test::caseName);

TEST_F(StripKeyboardTest, AHeldEnterPressesOnce) {
    window->btnStart->setFocus();
    // The final true marks the event as an auto-repeat. No first press is sent, so if the strip
    // were running afterwards, the repeat alone would have started it.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QCoreApplication::sendEvent(window->btnStart, &repeat);
    EXPECT_FALSE(running());
}

TEST_F(StripKeyboardTest, CtrlDSwitchesToDockModeFromAnyControl) {
    // The time display is included because it is a text box that could take the key for itself;
    // its text must also come through unchanged.
    for (QWidget* focus : std::vector<QWidget*>{window->btnStart, window->txtTime}) {
        // Adds the control's class to a failure message, which tells the two rounds apart.
        SCOPED_TRACE(focus->metaObject()->className());
        ASSERT_TRUE(window->blnMove());
        focus->setFocus();
        const QString display = window->txtTime->text();
        QTest::keyClick(focus, Qt::Key_D, Qt::ControlModifier);
        EXPECT_FALSE(window->blnMove());
        EXPECT_TRUE(window->mnuDock->isChecked());
        EXPECT_EQ(window->txtTime->text(), display);
        // Switches back to free mode, which the next round requires at its start.
        window->Change_Move();
        EXPECT_FALSE(window->mnuDock->isChecked());
    }
}

TEST_F(StripKeyboardTest, TheDateLabelsMenuSwitchesTheMode) {
    EXPECT_EQ(window->mnuDock->text(), QStringLiteral("ドックモード"));
    // The menu key wherever the focus is, and a right click on the label, open it. The
    // platform turns the menu key into a keyboard context menu event for the focus widget.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2),
                          window->btnStart->mapToGlobal(QPoint(2, 2)));
    // Sent to a button and not to the label, to show that the request reaches the menu from
    // wherever the focus is.
    QApplication::sendEvent(window->btnStart, &key);
    QMenu* menu = modeMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), QList<QAction*>{window->mnuDock});
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    menu->hide();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            window->Label1->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(window->Label1, &click);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    menu->hide();
    // The pointer from the first opening must still be the one found, so the menu is reused and
    // not built for each request.
    EXPECT_EQ(modeMenu(), menu) << "a second menu was made";

    window->mnuDock->trigger();
    EXPECT_FALSE(window->blnMove());
    EXPECT_TRUE(window->mnuDock->isChecked());
    window->mnuDock->trigger();
    EXPECT_TRUE(window->blnMove());
    EXPECT_FALSE(window->mnuDock->isChecked());
}

TEST_F(StripKeyboardTest, TooltipsShowWhileAnotherWindowIsActive) {
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Qt by default shows tooltips only in the active window, so the strip must really be inactive
    // for the test to prove anything.
    ASSERT_FALSE(window->isActiveWindow());
    QTest::mouseMove(window->btnLog, QPoint(8, 8));
    QTest::mouseMove(window->btnLog, QPoint(9, 9));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("履歴表示"); },
        3000));
    // The tooltip is shared by the whole application and would otherwise outlast this test.
    QToolTip::hideText();
}

// What a screen reader announces for each control.
struct Announced {
    QString name;
    QString description;
};

// A widget without an accessible interface gives two empty strings, so the caller fails on a
// comparison instead of a null pointer. Qt owns the interface, and it is not deleted here.
Announced announced(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible) {
        return {};
    }
    return {accessible->text(QAccessible::Name), accessible->text(QAccessible::Description)};
}

TEST_F(StripKeyboardTest, EveryControlIsNamedInJapaneseAndResetFollowsItsCaption) {
    // Reads the controls afresh at each call, in strip order, so the same lambda serves every
    // state.
    const auto names = [&] {
        QStringList list;
        for (QWidget* w : std::vector<QWidget*>{
                 window->Label1, window->txtTime, window->btnLog, window->BtnLogCls,
                 window->btnStart, window->btnStop, window->btnReset, window->btnEnd}) {
            // The check below wants one character above U+3000, where kana and the common kanji
            // lie; an empty or plain ASCII description has none.
            const Announced a = announced(w);
            list << a.name;
            // Every description is there and in the program's language.
            EXPECT_TRUE(std::any_of(a.description.begin(), a.description.end(),
                                    [](QChar c) { return c.unicode() > 0x3000; }))
                << a.name.toStdString() << ": '" << a.description.toStdString() << "'";
        }
        return list;
    };
    const QStringList common = {"日付と時刻 02/17 15:54",
                                "経過時間",
                                "履歴表示",
                                "履歴クリア",
                                "スタート",
                                "ストップ",
                                "ラップ",
                                "終了"};
    EXPECT_EQ(names(), common); // idle
    window->btnStart_Click();
    EXPECT_EQ(names(), common); // running
    window->btnStop_Click();
    QStringList stopped = common;
    // Index 6 is btnReset in the list above, the only name that differs between the states.
    stopped[6] = "リセット";
    EXPECT_EQ(names(), stopped);
    window->btnReset_Click(); // reset: the caption stays "R"
    EXPECT_EQ(names(), stopped);
    // Starting again turns the button back into the lap button, and its name has to change with
    // it.
    window->btnStart_Click();
    EXPECT_EQ(names(), common);
}

// The strip is a frame to assistive technology, and the date label's double-click is an action
// there, with Ctrl+D as its key binding: a screen reader user switches the mode by it.
TEST_F(StripKeyboardTest, TheModeSwitchIsTheDateLabelsAccessibleAction) {
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::Window);
    EXPECT_EQ(strip->text(QAccessible::Name), window->windowTitle());
    // The date label, the time box and six buttons.
    EXPECT_EQ(strip->childCount(), 8);

    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(window->Label1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_TRUE(label->text(QAccessible::Name).startsWith(QStringLiteral("日付と時刻 ")));
    QAccessibleActionInterface* actions = label->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // The action is looked up by Qt's standard toggle name, which assistive tools know.
    ASSERT_TRUE(actions->actionNames().contains(toggle));
    EXPECT_EQ(actions->keyBindingsForAction(toggle), QStringList{QStringLiteral("Ctrl+D")});
    EXPECT_FALSE(actions->localizedActionName(toggle).isEmpty());
    EXPECT_FALSE(actions->localizedActionDescription(toggle).isEmpty());

    // The switch may take effect only after doAction() has returned, so the state is waited for
    // and not read at once.
    actions->doAction(toggle);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->blnMove(); }));
    EXPECT_TRUE(window->mnuDock->isChecked());
    // The same action leads back, as a toggle should.
    actions->doAction(toggle);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->blnMove(); }));
}

} // namespace
