#include "FakeClock.h"
#include "FakeWindowSystem.h"
#include "ScriptedDialogs.h"
#include "Twips.h"
#include "frmLogView.h"
#include "frmZELTAK.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace zeltak::test;

namespace {

class LogWindowInStripTest : public ::testing::Test {
protected:
    LogWindowInStripTest() {
        strip = std::make_unique<frmZELTAK>(clock, windowSystem, dialogs, [] {});
        strip->Form_Load();
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Lets the strip drop an unloaded log window (it deletes it later).
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    FakeClock clock;
    FakeWindowSystem windowSystem;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmZELTAK> strip;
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
