#include "LogTextBox.h"
#include "LogWindowFixture.h"

#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace zeltak::test;

namespace {

class LogWindowTest : public LogWindowFixture {
protected:
    // Puts the text cursor at a character position of the box, as a click there would.
    void placeCursor(int position) {
        QTextCursor cursor(view->txtLog->document());
        cursor.setPosition(position);
        view->txtLog->setTextCursor(cursor);
    }
    void type(const QString& keys) { QTest::keyClicks(view->txtLog, keys); }
    void press(Qt::Key key) { QTest::keyClick(view->txtLog, key); }
};

TEST_F(LogWindowTest, IsAFixedToolWindowWithTheDesignedClientArea) {
    view->show();
    EXPECT_EQ(view->windowTitle(), QStringLiteral("ZELTAK - LogView"));
    EXPECT_EQ(view->centralWidget()->size(), QSize(291, 216));
    EXPECT_EQ(view->txtLog->geometry(), QRect(4, 4, 283, 207));
    EXPECT_EQ(view->size(), QSize(291, view->menuBar()->height() + 216));
    EXPECT_EQ(view->minimumSize(), view->maximumSize());
    EXPECT_EQ(view->txtLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view->txtLog->font().pointSizeF(), 9.0);
    EXPECT_EQ(view->parentWidget(), nullptr);
    const Qt::WindowFlags flags = view->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The captions as shown, each with its mnemonic.
    EXPECT_EQ(view->mnuFile->title(), QStringLiteral("&File"));
    QStringList items;
    for (QAction* action : view->mnuFile->actions()) {
        items << action->text();
    }
    EXPECT_EQ(items, QStringList({"&New", "&Open", "前回のログを開く", "&Save", "&End"}));
}

// Every kind of line end and the characters QTextDocument::toPlainText() would change.
const std::string OddText = "crlf\t\r\n"
                            "lf\n"
                            "cr\r"
                            "nbsp\xC2\xA0"
                            "ls\xE2\x80\xA8"
                            "ps\xE2\x80\xA9"
                            "end";

TEST_F(LogWindowTest, ProgramWritesLeaveTheLogAsItIsAndUserEditsKeepEveryOtherLineEnd) {
    log.Mirror_Back(OddText);
    view->writeLog(OddText);
    EXPECT_EQ(log.strLogSave(), OddText);
    EXPECT_EQ(view->txtLog->blockCount(), 5);

    // A character typed into the last line: every line end above stays as it was.
    placeCursor(view->txtLog->document()->characterCount() - 1);
    type("!");
    EXPECT_EQ(log.strLogSave(), OddText + "!");

    // Entries go on above whatever the box holds, and the lines below keep their ends.
    log.Add_Entry(" --------------------");
    EXPECT_EQ(log.strLogSave(), " --------------------\t\r\n" + OddText + "!");
    placeCursor(0);
    type("x");
    EXPECT_EQ(log.strLogSave(), "x --------------------\t\r\n" + OddText + "!");
}

// The box and the history log must agree after every change: a keystroke after an entry went in
// above an opened line with a bare LF in it keeps that LF, wherever the keystroke lands.
TEST_F(LogWindowTest, AKeystrokeAfterAnEntryAboveAnOpenedLfLineKeepsTheLf) {
    writeFile("lf.log", "lf only\nnext\r\n");
    const std::string opened = "lf only\nnext\r\n";
    const std::string entry = " --------------------\t\r\n";
    struct Keystroke {
        const char* where;
        int position; // in the box, where a line break is one character
        std::string expected;
    };
    const int lfLine = 22 + 1;
    const Keystroke keystrokes[] = {
        {"into the entry", 0, "x" + entry + opened},
        {"at the start of the LF line", lfLine, entry + "x" + opened},
        {"after the LF", lfLine + 8, entry + "lf only\nxnext\r\n"},
        {"at the end", -1, entry + opened + "x"},
    };
    for (const Keystroke& k : keystrokes) {
        SCOPED_TRACE(k.where);
        open(path("lf.log"));
        ASSERT_EQ(log.strLogSave(), opened);
        log.Add_Entry(" --------------------");
        ASSERT_EQ(view->boxText(), entry + opened);
        placeCursor(k.position >= 0 ? k.position : view->txtLog->document()->characterCount() - 1);
        type("x");
        EXPECT_EQ(log.strLogSave(), k.expected);
        EXPECT_EQ(view->boxText(), k.expected);
    }
}

TEST_F(LogWindowTest, LinesTheUserBreaksEndInCrLfAndTheOldLineEndMovesWithTheTail) {
    const std::string text = "abc\ndef\rghi";
    log.Mirror_Back(text);
    view->writeLog(text);

    placeCursor(1); // a|bc
    press(Qt::Key_Return);
    EXPECT_EQ(log.strLogSave(), "a\r\nbc\ndef\rghi");
    view->txtLog->undo();
    EXPECT_EQ(log.strLogSave(), text);
    view->txtLog->redo();
    EXPECT_EQ(log.strLogSave(), "a\r\nbc\ndef\rghi");

    placeCursor(0); // at the very start
    press(Qt::Key_Return);
    EXPECT_EQ(log.strLogSave(), "\r\na\r\nbc\ndef\rghi");

    // Joining "bc" and "def" leaves the line end that followed "def".
    placeCursor(5); // bc|
    press(Qt::Key_Delete);
    EXPECT_EQ(log.strLogSave(), "\r\na\r\nbcdef\rghi");

    // A pasted block of lines.
    placeCursor(view->txtLog->document()->characterCount() - 1);
    view->txtLog->insertPlainText(QStringLiteral("1\n2\n"));
    EXPECT_EQ(log.strLogSave(), "\r\na\r\nbcdef\rghi1\r\n2\r\n");
}

TEST_F(LogWindowTest, TypingIntoAnEmptyBoxIsTheLogAndEntriesGoAboveIt) {
    view->writeLog("");
    type("note");
    press(Qt::Key_Return);
    type("more");
    EXPECT_EQ(log.strLogSave(), "note\r\nmore");
    log.Add_Entry(" <00:00:05>  00:00:05");
    EXPECT_EQ(log.strLogSave(), " <00:00:05>  00:00:05\t\r\nnote\r\nmore");
    EXPECT_EQ(box(), " <00:00:05>  00:00:05\t\nnote\nmore");

    // Deleting everything empties the log.
    view->txtLog->selectAll();
    press(Qt::Key_Delete);
    EXPECT_EQ(log.strLogSave(), "");
}

TEST_F(LogWindowTest, AnEntryIsInsertedAboveTheTextNotWrittenAnew) {
    log.Add_Entry("first");
    log.Add_Entry("second");
    placeCursor(3);
    log.Add_Entry("third");
    EXPECT_EQ(box(), "third\t\nsecond\t\nfirst\t\n");
    EXPECT_EQ(log.strLogSave(), "third\t\r\nsecond\t\r\nfirst\t\r\n");
    // A text written anew would have put the cursor back at the start and dropped old blocks.
    EXPECT_EQ(view->txtLog->textCursor().position(), 3 + 7);
    // Program writes leave nothing for the user to undo.
    EXPECT_FALSE(view->txtLog->document()->isUndoAvailable());
}

TEST_F(LogWindowTest, NewOnAnEmptyLogAsksNothing) {
    view->writeLog("");
    view->mnuNew->trigger();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(log.strLogSave(), "");
    EXPECT_EQ(box(), "");
}

TEST_F(LogWindowTest, NewAsksBeforeDiscardingAndCancelKeepsTheLog) {
    log.Add_Entry("kept");
    dialogs.answers = {zeltak::vbCancel};
    view->mnuNew->trigger();
    EXPECT_EQ(takeAsked(), Prompts({{DiscardQuestion, ConfirmTitle}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
    EXPECT_EQ(box(), "kept\t\n");

    dialogs.answers = {zeltak::vbOK};
    view->mnuNew->trigger();
    EXPECT_EQ(takeAsked(), Prompts({{DiscardQuestion, ConfirmTitle}}));
    EXPECT_EQ(log.strLogSave(), "");
    EXPECT_EQ(box(), "");
}

TEST_F(LogWindowTest, NewAsksAboutTextOnlyTheUserTyped) {
    type(" ");
    dialogs.answers = {zeltak::vbOK};
    view->mnuNew->trigger();
    EXPECT_EQ(takeAsked(), Prompts({{DiscardQuestion, ConfirmTitle}}));
    EXPECT_EQ(log.strLogSave(), "");
}

TEST_F(LogWindowTest, OpeningTheFileMenuTakesADockedStripOutOfDockMode) {
    view->show();
    owner.move = false;
    view->menuBar()->setActiveAction(view->mnuFile->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->mnuFile->isVisible(); }, 5000));
    EXPECT_TRUE(owner.move);
    EXPECT_EQ(owner.changes, 1);
    view->mnuFile->hide();

    // In move mode the menu leaves the strip alone.
    view->menuBar()->setActiveAction(view->mnuFile->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->mnuFile->isVisible(); }, 5000));
    EXPECT_TRUE(owner.move);
    EXPECT_EQ(owner.changes, 1);
    view->mnuFile->hide();
}

TEST_F(LogWindowTest, EndAndTheCloseBoxUnloadTheWindow) {
    int unloads = 0;
    QObject::connect(view.get(), &frmLogView::unloaded, [&] { ++unloads; });
    view->show();
    view->mnuEnd->trigger();
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(view->isVisible());
    view->show();
    view->close();
    EXPECT_EQ(unloads, 2);
}

} // namespace
