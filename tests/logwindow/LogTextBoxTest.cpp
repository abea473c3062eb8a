/*
 * Checks that the text box showing the history log and the log itself stay equal byte for byte,
 * though the box's document has only one kind of line break. Tests load the same text into both,
 * work on the box with key events, and compare the two after edits, undo, redo and new entries. An
 * edit travels from the box to the log as a byte range and its replacement, so the two must agree
 * before it. A long text enters the box in steps run by the event loop; until the last one the box
 * is read-only and holds a beginning of the log.
 */
#include "LogTextBox.h"
#include "CaseName.h"
#include "LogFileText.h"
#include "LogWindowFixture.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <functional>

using namespace zeltak::test;
using zeltak::LogTextBox;

namespace {

class LogTextBoxTest : public LogWindowFixture {
public:
    // What File > Open does with a file's lines: the box and the history log := text.
    void load(const std::string& text) {
        // writeLog fills the box alone. Without this line the log would hold other text than the
        // box, and the byte offsets of the first edit would point at the wrong place.
        log.Mirror_Back(text);
        view->writeLog(text);
    }
    // position counts UTF-16 units in the box, with one for a line break whatever bytes it has in
    // the log. It is not a byte offset: in "a\r\nb" the "b" is at 2, not 3.
    void placeCursor(int position) {
        QTextCursor cursor(view->txtLog->document());
        cursor.setPosition(position);
        view->txtLog->setTextCursor(cursor);
    }
    // The count includes the final paragraph separator that a QTextDocument has even when empty,
    // so the last valid position is one less; in an empty box it is 0.
    void placeCursorAtEnd() { placeCursor(view->txtLog->document()->characterCount() - 1); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view->txtLog, k, modifiers);
    }
    // Undo and redo go through the box's key handling, as they do for a user, and not straight to
    // the document.
    void undo() { key(Qt::Key_Z, Qt::ControlModifier); }
    void redo() { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    // The history log, once it is sure to be what the box shows.
    std::string mirrored() {
        // A mismatch is recorded without stopping the test, and the log is still returned for the
        // caller's own comparison.
        EXPECT_EQ(view->boxText(), log.strLogSave());
        return std::string(log.strLogSave());
    }
    void finishFill() {
        // The steps of a fill run as events, so waiting without processing them would never end.
        // Returns at once when no fill is under way.
        while (view->isFilling()) {
            QCoreApplication::processEvents();
        }
    }
};

// Text Open can put into the log that the box must give back byte for byte.
struct RoundTrip {
    const char* name;
    std::string text;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class RoundTripTest : public LogTextBoxTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTest, TheBoxGivesTheTextBackAlsoAfterEditsAndEntries) {
    const std::string& text = GetParam().text;
    load(text);
    EXPECT_EQ(view->boxText(), text);

    // A keystroke far from the text's odd characters mirrors the whole box back.
    placeCursorAtEnd();
    QTest::keyClicks(view->txtLog, QStringLiteral("!"));
    EXPECT_EQ(mirrored(), text + "!");
    key(Qt::Key_Backspace);
    EXPECT_EQ(mirrored(), text);

    // The entry goes in on top, so what stood at the very start, such as a BOM, now lies inside
    // the box's text and has to survive there as well.
    log.Add_Entry(" --------------------");
    placeCursorAtEnd();
    QTest::keyClicks(view->txtLog, QStringLiteral("?"));
    EXPECT_EQ(mirrored(), " --------------------\t\r\n" + text + "?");
}

const std::string Bom = "\xEF\xBB\xBF";
// The longest run that still fits into one block of the box without a cut.
const std::string LongRun(LogTextBox::LongLine, 'x');

// QTextDocument::toPlainText() turns several of these characters into line feeds or plain spaces,
// among them the line and paragraph separators, the no-break space and the two frame characters,
// so its result alone could not give the bytes back. In the surrogate case LongLine - 1 letters
// come before a character of two UTF-16 units, and a cut after exactly LongLine units would tear
// the pair apart.
INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTripTest,
    ::testing::Values(
        RoundTrip{"LeadingBom", Bom + " <00:00:05>  00:00:05\t\r\n"},
        RoundTrip{"OnlyABom", Bom + "\r\n"}, RoundTrip{"BomAfterALineEnd", "a\r\n" + Bom + "b\r\n"},
        RoundTrip{"LineAndParagraphSeparators", "a\xE2\x80\xA8"
                                                "b\xE2\x80\xA9"
                                                "c\r\n"},
        RoundTrip{"NoBreakSpaceAndTab", "a\xC2\xA0\tb\r\n"},
        RoundTrip{"FrameCharacters", "\xEF\xB7\x90"
                                     "a\xEF\xB7\x91\r\n"},
        RoundTrip{"Nul", std::string("a\0b\r\n\0\r\n", 7)},
        RoundTrip{"LoneCrAndCrCrLf", "a\rb\r\r\nc\r\n"},
        RoundTrip{"LfCrAndTrailingCr", "a\n\rb\n\r"}, RoundTrip{"LoneLfs", "\na\n\nb\n\r\n"},
        RoundTrip{"NoncharactersAndReplacement",
                  "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBC\r\n"},
        RoundTrip{"AstralCharacters", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\r\n"},
        // Long lines go into the box in pieces; the cuts stand for nothing.
        RoundTrip{"LongLineEndingAtACut", LongRun + "\r\n" + LongRun + LongRun + "\n"},
        RoundTrip{"LongLineCutNextToASurrogatePair", std::string(LogTextBox::LongLine - 1, 'x') +
                                                         "\xF0\x9F\x98\x80" + LongRun + "\r\n"}),
    zeltak::test::caseName);

TEST_F(LogTextBoxTest, ALongLineIsShownInPiecesThatNoKeystrokeHasToLayOutWhole) {
    const std::string line(10 * LogTextBox::LongLine + 5, 'x');
    load(line + "\r\n");
    const QTextDocument& document = *view->txtLog->document();
    // Ten full pieces, one of 5 characters, and the empty block after the final CR LF.
    EXPECT_EQ(document.blockCount(), 12);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // length() counts the block's separator as well, hence the - 1.
        EXPECT_LE(block.length() - 1, LogTextBox::LongLine);
    }
    // Joining two pieces takes nothing out of the log, and undo gives the cut back.
    placeCursor(LogTextBox::LongLine);
    // The cursor stands at the end of the first piece, so Delete removes just the break between
    // two pieces. That break has no bytes in the log: the block count falls from 12 to 11 and the
    // log stays the same.
    key(Qt::Key_Delete);
    EXPECT_EQ(mirrored(), line + "\r\n");
    EXPECT_EQ(document.blockCount(), 11);
    undo();
    EXPECT_EQ(mirrored(), line + "\r\n");
    EXPECT_EQ(document.blockCount(), 12);
}

// Edits made with keys, then undone and redone with keys.
struct EditCase {
    const char* name;
    std::string text;
    // Runs after text is loaded and uses the fixture's public helpers; edited is the whole log
    // expected afterwards.
    std::function<void(LogTextBoxTest&)> edit;
    std::string edited;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class UndoRedoTest : public LogTextBoxTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(UndoRedoTest, UndoGivesBackTheBytesBeforeAndRedoTheBytesAfter) {
    const EditCase& c = GetParam();
    load(c.text);
    c.edit(*this);
    EXPECT_EQ(mirrored(), c.edited);
    const QTextDocument& document = *view->txtLog->document();
    // The second round shows that undoing and redoing once has not lost the kinds of line ends the
    // steps must restore.
    for (int round = 0; round < 2; ++round) {
        // Runs until nothing is left, because Qt may merge keystrokes into one step and their
        // number says little about the number of steps. This ends at the loaded text only as long
        // as loading itself leaves no undo step.
        while (document.isUndoAvailable()) {
            undo();
        }
        EXPECT_EQ(mirrored(), c.text) << "round " << round;
        while (document.isRedoAvailable()) {
            redo();
        }
        EXPECT_EQ(mirrored(), c.edited) << "round " << round;
    }
}

void at(LogTextBoxTest& t, int position, std::initializer_list<Qt::Key> keys) {
    t.placeCursor(position);
    for (Qt::Key k : keys) {
        t.key(k);
    }
}

// A break made by Enter or by pasting is CR LF and stands before the line's old end: "ab\n" split
// after "a" becomes "a\r\nb\n". Joining lines drops the break at the cursor and keeps the end of
// the later line. In the selection case the seven steps from position 1 cover b, break, c, d,
// break, e, break, since CR LF is one step like the others, and "af\n" remains.
INSTANTIATE_TEST_SUITE_P(
    Edits, UndoRedoTest,
    ::testing::Values(EditCase{"DeleteJoinsLfLines", "a\nb\nc\r\n",
                               [](auto& test) { at(test, 3, {Qt::Key_Delete}); }, "a\nbc\r\n"},
                      EditCase{"BackspaceJoinsCrLines", "a\rb\rc",
                               [](auto& test) { at(test, 2, {Qt::Key_Backspace}); }, "ab\rc"},
                      EditCase{"EnterSplitsAnLfLine", "ab\ncd\r\n",
                               [](auto& test) { at(test, 1, {Qt::Key_Return}); }, "a\r\nb\ncd\r\n"},
                      EditCase{"EnterOnAnEmptyLine", "a\n\nb\r",
                               [](auto& test) {
                                   at(test, 2, {Qt::Key_Return, Qt::Key_Return});
                               },
                               "a\n\r\n\r\n\nb\r"},
                      EditCase{
                          "TypingAcrossLines", "a\nb\rc\n",
                          [](auto& test) {
                              at(test, 1, {Qt::Key_X, Qt::Key_Return, Qt::Key_Y, Qt::Key_Delete});
                              at(test, 0, {Qt::Key_Delete, Qt::Key_Delete});
                          },
                          "\r\nyb\rc\n"},
                      EditCase{"SelectionOverBreaksReplaced", "ab\ncd\re\r\nf\n",
                               [](auto& test) {
                                   test.placeCursor(1);
                                   for (int i = 0; i < 7; ++i) {
                                       test.key(Qt::Key_Right, Qt::ShiftModifier);
                                   }
                                   test.key(Qt::Key_Delete);
                               },
                               "af\n"},
                      EditCase{"PastedLinesAtAnLfLine", "a\nb\n",
                               [](auto& test) {
                                   test.placeCursor(1);
                                   test.view->txtLog->insertPlainText(QStringLiteral("1\n2"));
                               },
                               "a1\r\n2\nb\n"}),
    zeltak::test::caseName);

TEST_F(LogTextBoxTest, UndoAfterOpenKeepsALoneLfAsSaveShows) {
    writeFile("abc.log", "a\nb\nc");
    open(path("abc.log"));
    placeCursor(3); // a\nb|
    key(Qt::Key_Delete);
    undo();
    save(path("saved.log"));
    // Open reads the file as one line, LFs included, and adds the first CR LF; Save adds the
    // second.
    EXPECT_EQ(readFile("saved.log"), "a\nb\nc\r\n\r\n");
    redo();
    // The file exists since the first Save, so this one asks before replacing it and needs an
    // answer.
    dialogs.answers.push_back(zeltak::vbOK);
    save(path("saved.log"));
    EXPECT_EQ(readFile("saved.log"), "a\nbc\r\n\r\n");
}

TEST_F(LogTextBoxTest, AnEntryBetweenEditsLeavesNothingToUndoThatWouldMisplaceText) {
    load("a\nb\n");
    placeCursor(1);
    key(Qt::Key_Return);
    log.Add_Entry("entry");
    // The entry moves all text below it, so steps recorded earlier would act at the wrong
    // positions. The history is dropped, and the undo key that follows changes nothing.
    EXPECT_FALSE(view->txtLog->document()->isUndoAvailable());
    undo();
    EXPECT_EQ(mirrored(), "entry\t\r\na\r\n\nb\n");
}

// An edit reaches the history log as the bytes of the lines it touched, wherever they lie.
TEST_F(LogTextBoxTest, AnEditIsReportedAsTheBytesOfTheLinesItChanged) {
    // Blocks of 3, 2, 5 and 4 bytes, ending in LF, CR LF and CR: they start at 0, 4, 8 and 14.
    load("\xC3\xA9"
         "1\nab\r\n\xF0\x9F\x98\x80"
         "c\rlast");
    // Offset and length are in bytes of the log as it was just before the edit. The defaulted
    // comparison lets the whole list be checked at once.
    struct Edit {
        std::size_t offset;
        std::size_t removed;
        std::string added;
        bool operator==(const Edit&) const = default;
    };
    std::vector<Edit> edits;
    QObject::connect(&view->logTextBox(), &LogTextBox::edited,
                     [&](std::size_t offset, std::size_t removed, const std::string& added) {
                         edits.push_back({offset, removed, added});
                     });
    // Gives a position in UTF-16 units, which differs from the byte offset as soon as a character
    // takes several bytes: block 2 starts at position 6 but at byte 8.
    const auto blockStart = [&](int n) {
        return view->txtLog->document()->findBlockByNumber(n).position();
    };

    placeCursor(blockStart(2));
    key(Qt::Key_X);
    placeCursor(blockStart(3) + 2);
    key(Qt::Key_Return);
    placeCursor(blockStart(1));
    key(Qt::Key_Backspace);
    // A line is replaced without its end when that end stays. The "x" replaces the 5 bytes at 8
    // and pushes the last line from 14 to 15, where Enter then replaces its 4 bytes. Backspace
    // joins the first two lines, so 3 bytes, the LF and 2 bytes go, 6 in all from offset 0, and
    // the CR LF behind them is left alone.
    EXPECT_EQ(edits, (std::vector<Edit>{{8, 5,
                                         "x\xF0\x9F\x98\x80"
                                         "c"},
                                        {15, 4, "la\r\nst"},
                                        {0, 6,
                                         "\xC3\xA9"
                                         "1ab"}}));
    EXPECT_EQ(mirrored(), "\xC3\xA9"
                          "1ab\r\nx\xF0\x9F\x98\x80"
                          "c\rla\r\nst");
    // The box keeps its size in bytes of the log, not in characters.
    EXPECT_EQ(view->logTextBox().size(), log.strLogSave().size());
}

// A log of many steps' worth of entries.
std::string bigLog() {
    std::string text;
    // Long enough for at least four steps, so a fill is still running after one round of events,
    // which the tests below rely on. Each repeat holds a CR LF, a lone LF and a lone CR.
    while (text.size() < 4 * LogTextBox::FillStep) {
        text += " <00:00:05>  00:00:05\t\r\n a\nlone LF\r";
    }
    return text;
}

TEST_F(LogTextBoxTest, ALongLogGoesInStepByStepWhileTheLogHoldsItAllAndTheBoxTakesNoKeys) {
    const std::string text = bigLog();
    writeFile("big.log", text);
    // Connected before Open so that no step goes unrecorded.
    QSignalSpy progress(&view->logTextBox(), &LogTextBox::fillProgress);
    open(path("big.log"));
    // Open turns the lone CRs into CR LF, so the log is compared with the normalised lines and not
    // with the bytes written to the file.
    const std::string lines = zeltak::Read_Log_Lines(text);
    ASSERT_TRUE(view->isFilling());
    EXPECT_EQ(log.strLogSave(), lines);
    EXPECT_TRUE(view->txtLog->isReadOnly());

    // Other events run between the steps, the strip's timers among them.
    bool ranDuringFill = false;
    QTimer::singleShot(0, [&] { ranDuringFill = view->isFilling(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ranDuringFill);

    QTest::keyClicks(view->txtLog, QStringLiteral("typed"));
    key(Qt::Key_Delete);
    EXPECT_EQ(log.strLogSave(), lines);
    // The part shown so far must be an exact beginning of the log, whatever its length.
    EXPECT_EQ(view->boxText(), lines.substr(0, view->boxText().size()));

    // Save in the middle of the fill writes the whole log.
    save(path("saved.log"));
    EXPECT_EQ(readFile("saved.log"), lines + "\r\n");

    finishFill();
    EXPECT_EQ(mirrored(), lines);
    EXPECT_FALSE(view->txtLog->isReadOnly());
    EXPECT_FALSE(view->txtLog->document()->isUndoAvailable());
    ASSERT_GE(progress.size(), 4);
    qint64 last = 0;
    for (const QList<QVariant>& step : progress) {
        // The first argument is the number of bytes shown so far, the second the total. Strictly
        // rising values that end at the total mean that no step is empty and none is missing at
        // the end.
        EXPECT_GT(step.at(0).toLongLong(), last);
        last = step.at(0).toLongLong();
        EXPECT_EQ(step.at(1).toLongLong(), static_cast<qint64>(lines.size()));
    }
    EXPECT_EQ(last, static_cast<qint64>(lines.size()));
    // isHidden() and not isVisible(), which is also false for a child whose window is not on
    // screen.
    EXPECT_TRUE(view->findChild<QProgressBar*>()->isHidden());

    placeCursorAtEnd();
    QTest::keyClicks(view->txtLog, QStringLiteral("!"));
    EXPECT_EQ(mirrored(), lines + "!");
}

// What can happen while a fill is under way, and what the log and the box hold after it.
struct MidFillCase {
    const char* name;
    std::function<void(LogTextBoxTest&)> act;
    // Builds the expected log from the text that was loaded, which exists only at run time.
    std::function<std::string(const std::string& big)> log;
};

void PrintTo(const MidFillCase& c, std::ostream* os) {
    *os << c.name;
}

class MidFillTest : public LogTextBoxTest, public ::testing::WithParamInterface<MidFillCase> {};

TEST_P(MidFillTest, TheBoxCatchesUpWithTheLog) {
    const std::string big = bigLog();
    load(big);
    // Lets the fill advance while leaving it unfinished; if it were done by now, the action would
    // not fall in the middle, so the next check ends the test.
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->isFilling());
    GetParam().act(*this);
    finishFill();
    EXPECT_EQ(mirrored(), GetParam().log(big));
    EXPECT_FALSE(view->txtLog->isReadOnly());
    placeCursorAtEnd();
    // Typing at the end shows that the box's byte offsets still match the log: a piece lost or
    // filled twice would put the "!" in the wrong place.
    QTest::keyClicks(view->txtLog, QStringLiteral("!"));
    EXPECT_EQ(mirrored(), GetParam().log(big) + "!");
}

// An entry goes on top while the rest of the old text is still to come below it. The other cases
// replace or empty the log, and what remained of the first fill must then not reach the box. New
// asks for confirmation, so its answer is queued before the command is triggered.
INSTANTIATE_TEST_SUITE_P(
    Events, MidFillTest,
    ::testing::Values(MidFillCase{"AnEntry", [](auto& test) { test.log.Add_Entry("new"); },
                                  [](const std::string& big) {
                                      return "new\t\r\n" + big;
                                  }},
                      MidFillCase{"Clear", [](auto& test) { test.log.Clear(); },
                                  [](const std::string&) {
                                      return std::string();
                                  }},
                      MidFillCase{"NewConfirmed",
                                  [](auto& test) {
                                      test.dialogs.answers.push_back(zeltak::vbOK);
                                      test.view->mnuNew->trigger();
                                  },
                                  [](const std::string&) {
                                      return std::string();
                                  }},
                      MidFillCase{"OpenOfASmallFile",
                                  [](auto& test) {
                                      test.writeFile("small.log", "small\r\nfile");
                                      test.open(test.path("small.log"));
                                  },
                                  [](const std::string&) {
                                      return std::string("small\r\nfile\r\n");
                                  }},
                      MidFillCase{"ASecondLongFill",
                                  [](auto& test) { test.load(bigLog() + "tail\r\n"); },
                                  [](const std::string& big) {
                                      return big + "tail\r\n";
                                  }}),
    zeltak::test::caseName);

TEST_F(LogTextBoxTest, ClosingTheWindowMidFillKeepsTheWholeLog) {
    const std::string big = bigLog();
    load(big);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->isFilling());
    view->mnuEnd->trigger();
    // The log outlives the window here, so it has to let go of the view before the view is
    // destroyed.
    log.setView(nullptr);
    view.reset();
    // Gives a fill step that might still be queued the chance to run after the box is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.strLogSave(), big);
}

} // namespace
