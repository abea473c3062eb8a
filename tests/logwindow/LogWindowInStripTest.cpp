#include "StripFixture.h"
#include "Twips.h"
#include "frmLogView.h"
#include "frmZELTAK.h"

#include "LogTextBox.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>

using namespace zeltak::test;

namespace {

class LogWindowInStripTest : public StripFixture {
protected:
    // Lets the strip drop an unloaded log window (it deletes it later).
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Beside the log window, the fixture's window is the strip.
    std::unique_ptr<frmZELTAK>& strip = window;
};

TEST_F(LogWindowInStripTest, LAfterEndOpensAFreshWindowBelowTheStripWithTheWholeLog) {
    click(strip->btnStart);
    clock.advance(5);
    click(strip->btnReset);
    click(strip->btnLog);
    ASSERT_TRUE(strip->isLogViewLoaded());
    EXPECT_TRUE(strip->logView().isVisible());
    const std::string log(strip->strLogSave());

    strip->logView().mnuEnd->trigger();
    settle();
    EXPECT_FALSE(strip->isLogViewLoaded());
    EXPECT_EQ(strip->strLogSave(), log);

    click(strip->btnLog);
    frmLogView& view = strip->logView();
    EXPECT_TRUE(view.isVisible());
    const auto handle = static_cast<zeltak::WindowHandle>(view.winId());
    EXPECT_TRUE(windowSystem.skipTaskbar.count(handle));
    ASSERT_TRUE(windowSystem.statesBeforeMap.count(handle));
    EXPECT_FALSE(windowSystem.statesBeforeMap[handle]) << "the log window is not kept on top";
    EXPECT_FALSE(windowSystem.onAllDesktops.count(handle)) << "the log window is an ordinary one";
    EXPECT_EQ(QString::fromStdString(log).replace("\r\n", "\n"), view.txtLog->toPlainText());
    EXPECT_EQ(view.frameGeometry().topLeft(),
              QPoint(strip->frameGeometry().left(), strip->frameGeometry().bottom() + 1));

    // The close box unloads it as End does; the log lives on in the strip.
    view.close();
    settle();
    EXPECT_FALSE(strip->isLogViewLoaded());
    click(strip->btnStop);
    click(strip->btnLog);
    EXPECT_EQ(strip->logView().txtLog->toPlainText().count('\n'), 3);
}

// Until the first "L" the loaded, hidden log window is a state: its text is the history log.
TEST_F(LogWindowInStripTest, TheHiddenWindowIsBuiltAtTheFirstLWithEverythingThatReachedIt) {
    EXPECT_TRUE(strip->isLogViewLoaded());
    EXPECT_FALSE(strip->isLogViewBuilt());
    // No menu bar yet, whose style icons would pull in the image plugins at start-up.
    for (const QWidget* widget : QApplication::allWidgets()) {
        EXPECT_FALSE(qobject_cast<const QMenuBar*>(widget) ||
                     qobject_cast<const frmLogView*>(widget))
            << widget->metaObject()->className();
    }
    click(strip->btnStart);
    clock.advance(5);
    click(strip->btnReset);
    click(strip->BtnLogCls);
    EXPECT_EQ(strip->strLogSave(), "");
    click(strip->btnStop);
    click(strip->btnStart);
    EXPECT_FALSE(strip->isLogViewBuilt());

    const std::string log(strip->strLogSave());
    ASSERT_EQ(log, " 02/17 15:54 00:00:00\t\r\n <00:00:00> *00:00:00\t\r\n");
    click(strip->btnLog);
    ASSERT_TRUE(strip->isLogViewBuilt());
    frmLogView& view = strip->logView();
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.boxText(), log);
    // From there the mirror runs both ways.
    view.txtLog->moveCursor(QTextCursor::End);
    QTest::keyClicks(view.txtLog, QStringLiteral("ok"));
    EXPECT_EQ(strip->strLogSave(), log + "ok");
}

// "L" writes the log into a box that already holds it: where the user was is where the window
// opens again, even after it was closed; only the undo history goes with a close.
TEST_F(LogWindowInStripTest, LAgainKeepsTheCursorAndTheScroll) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.log"));
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += " <00:00:05>  00:00:05\t\r\n";
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    click(strip->btnLog);
    frmLogView& view = strip->logView();
    dialogs.openPaths.push_back(path);
    view.mnuOpen->trigger();
    view.logTextBox().finishFill();
    QPlainTextEdit& box = *view.txtLog;
    box.setTextCursor(QTextCursor(box.document()->findBlockByNumber(1000)));
    box.centerCursor();
    QTest::keyClick(&box, Qt::Key_X);
    const int scroll = box.verticalScrollBar()->value();
    const int position = box.textCursor().position();
    ASSERT_GT(scroll, 0);
    ASSERT_TRUE(box.document()->isUndoAvailable());

    click(strip->btnLog);
    EXPECT_EQ(box.textCursor().position(), position);
    EXPECT_EQ(box.verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(box.document()->isUndoAvailable());

    view.mnuEnd->trigger();
    settle();
    EXPECT_FALSE(strip->isLogViewLoaded());
    EXPECT_FALSE(box.document()->isUndoAvailable());
    click(strip->btnStart); // an entry while it is closed still goes in above
    click(strip->btnLog);
    EXPECT_EQ(&strip->logView(), &view);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.boxText(), strip->strLogSave());
    EXPECT_EQ(strip->strLogSave().size(), text.size() + 1 + 24);
    // Still on the line typed in, which the entry has moved one down.
    EXPECT_EQ(box.textCursor().blockNumber(), 1001);
    EXPECT_GT(box.verticalScrollBar()->value(), 0);
}

TEST_F(LogWindowInStripTest, TheFileMenuTakesTheStripOutOfDockMode) {
    click(strip->btnLog);
    strip->Label1_DblClick();
    ASSERT_FALSE(strip->blnMove());
    frmLogView& view = strip->logView();
    emit view.mnuFile->aboutToShow();
    EXPECT_TRUE(strip->blnMove());
    emit view.mnuFile->aboutToShow();
    EXPECT_TRUE(strip->blnMove());
}

TEST_F(LogWindowInStripTest, TextTypedInTheLogWindowIsWhatTheNextEntryGoesAbove) {
    click(strip->btnLog);
    frmLogView& view = strip->logView();
    // Japanese arrives from the input method as a committed string.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("メモ"));
    QCoreApplication::sendEvent(view.txtLog, &typed);
    EXPECT_EQ(strip->strLogSave(), "\xE3\x83\xA1\xE3\x83\xA2");
    click(strip->btnStart);
    EXPECT_EQ(strip->strLogSave(), " 02/17 15:54 00:00:00\t\r\n\xE3\x83\xA1\xE3\x83\xA2");
}

} // namespace
