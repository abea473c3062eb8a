/*
 * Exercises opening and saving a log through the window's commands, and directly the functions
 * beneath them that read, decode and encode a file. The window tests queue the dialogs' paths and
 * answers first, run the command, then compare the prompts shown, the log's bytes and the files on
 * disk. Prompts pile up in the fixture until they are taken, so a test that expects one takes it
 * before the next command. Open ends the last line when it has no end, while Save adds one more CR
 * LF to the log, so a saved log comes back longer by those two bytes.
 */
#include "LogFile.h"
#include "CaseName.h"
#include "LogTextBox.h"
#include "LogWindowFixture.h"

#include <QFileInfo>
#include <QStringDecoder>

using namespace zeltak::test;

namespace {

class LogFileCommandsTest : public LogWindowFixture {};

// bytes is what lies on disk; log is the whole log expected after Open, in UTF-8 and with its line
// ends already normalised.
struct OpenCase {
    const char* name;
    QString fileName;
    std::string bytes;
    std::string log;
};

// WithParamInterface and not TestWithParam, because the fixture already derives from testing::Test
// and a second Test base would be ambiguous.
class OpenTest : public LogFileCommandsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, TheLogBecomesTheFilesLinesEachEndingInCrLf) {
    // An entry is there beforehand so that an Open that added to the log, instead of replacing it,
    // would fail the comparisons below.
    log.Add_Entry("replaced");
    writeFile(GetParam().fileName, GetParam().bytes);
    open(path(GetParam().fileName));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(log.strLogSave(), GetParam().log);
    EXPECT_EQ(view->boxText(), GetParam().log);

    // New entries go above the file's lines, which keep their ends.
    log.Add_Entry(" --------------------");
    // Add_Entry ends the entry with a tab and CR LF by itself, so the expected text is longer than
    // the argument.
    EXPECT_EQ(log.strLogSave(), " --------------------\t\r\n" + GetParam().log);
}

// CR LF and a lone CR end a line, a lone LF does not. So "a\rb\r" is two lines and becomes
// "a\r\nb\r\n", while "a\nb\n" is a single unfinished line that keeps both LFs and gets a CR LF
// after them. An empty file has no line at all, so nothing is added to it.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenTest,
    ::testing::Values(OpenCase{"CrLf", "crlf.log", "\t\r\n <00:00:05>  00:00:05\t\r\n",
                               "\t\r\n <00:00:05>  00:00:05\t\r\n"},
                      OpenCase{"LastLineWithoutLineEnd", "last.log", "a\r\nb", "a\r\nb\r\n"},
                      OpenCase{"LoneCr", "cr.log", "a\rb\r", "a\r\nb\r\n"},
                      OpenCase{"LfOnlyIsOneLine", "lf.log", "a\nb\n", "a\nb\n\r\n"},
                      OpenCase{"Empty", "empty.log", "", ""},
                      // 日本 ① in Shift_JIS as Windows writes it; ① exists only in CP932.
                      OpenCase{"Cp932", "sjis.log", "\x93\xFA\x96\x7B \x87\x40\r\n",
                               "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x91\xA0\r\n"},
                      OpenCase{"HiddenFile", ".hidden", "dot\r\n", "dot\r\n"}),
    zeltak::test::caseName);

// Typing sends the box's content back to the log, which must not turn the lone LF after "a" into
// CR LF. Nothing follows "typed", as only Open completes a last line.
TEST_F(LogFileCommandsTest, AUserEditAfterOpenKeepsTheLoneLfOfTheFile) {
    writeFile("lf.log", "a\nb\r\nc\r\n");
    open(path("lf.log"));
    view->txtLog->moveCursor(QTextCursor::End);
    view->txtLog->insertPlainText(QStringLiteral("typed"));
    EXPECT_EQ(log.strLogSave(), "a\nb\r\nc\r\ntyped");
}

TEST_F(LogFileCommandsTest, CancelledDialogsChangeNothing) {
    log.Add_Entry("kept");
    // nullopt stands for a file dialog closed without a choice.
    dialogs.openPaths.push_back(std::nullopt);
    view->mnuOpen->trigger();
    dialogs.savePaths.push_back(std::nullopt);
    view->mnuSave->trigger();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
    // An empty directory shows that the cancelled Save did not create a file either.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Paths where Open finds no file it may read; each must answer at once, never block.
struct NoFileCase {
    const char* name;
    // A function and not a finished path, since the path depends on the running test's directory,
    // which is not known when the parameters are listed. The lambdas must capture nothing to
    // convert to this pointer type.
    QString (*make)(const LogFileCommandsTest&);
};

class OpenNoFileTest : public LogFileCommandsTest,
                       public ::testing::WithParamInterface<NoFileCase> {};

TEST_P(OpenNoFileTest, SaysTheFileDoesNotExistAndKeepsTheLog) {
    // Needed by the case that looks for "plain/x.log" below this regular file; the other cases do
    // not use it.
    writeFile("plain", "x\r\n");
    log.Add_Entry("kept");
    open(GetParam().make(*this));
    EXPECT_EQ(takeAsked(), Prompts({{NoFileMessage, AppTitleText}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
    // box() gives a line end as a bare LF where the log holds CR LF.
    EXPECT_EQ(box(), "kept\t\n");
}

INSTANTIATE_TEST_SUITE_P(Paths, OpenNoFileTest,
                         ::testing::Values(NoFileCase{"Missing",
                                                      [](const auto& test) {
                                                          return test.path("missing.log");
                                                      }},
                                           NoFileCase{"Directory",
                                                      [](const auto& test) {
                                                          return test.path(".");
                                                      }},
                                           NoFileCase{"BelowARegularFile",
                                                      [](const auto& test) {
                                                          return test.path("plain/x.log");
                                                      }},
                                           NoFileCase{"Empty",
                                                      [](const auto&) {
                                                          return QString();
                                                      }}),
                         zeltak::test::caseName);

// Files far beyond any log: refused before a byte is read, whatever their blocks hold.
struct TooLargeCase {
    const char* name;
    qint64 size;
    // GoogleTest finds this by argument-dependent lookup and prints the name in its messages, in
    // place of the object's raw bytes.
    friend void PrintTo(const TooLargeCase& c, std::ostream* os) { *os << c.name; }
};

class OpenTooLargeTest : public LogFileCommandsTest,
                         public ::testing::WithParamInterface<TooLargeCase> {};

TEST_P(OpenTooLargeTest, SaysTheFileIsTooLargeAndKeepsTheLog) {
    const QString big = path(QStringLiteral("big.log"));
    QFile file(big);
    // With the file missing or short Open would give another answer, so a failed setup ends the
    // test here instead of going on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sparse where the file system can: no disk space, and the file reads as zero bytes up to
    // its size.
    ASSERT_TRUE(file.resize(GetParam().size));
    file.close();
    log.Add_Entry("kept");
    open(big);
    EXPECT_EQ(takeAsked(), Prompts({{TooLargeMessage, AppTitleText}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
    EXPECT_EQ(box(), "kept\t\n");
}

// The first size is the smallest one that must be refused. The second is 2^36 bytes, whose low 32
// bits are all zero, so a size cut down to 32 bits would pass for an empty file. The shift needs
// qint64, as an int would overflow.
INSTANTIATE_TEST_SUITE_P(Sizes, OpenTooLargeTest,
                         ::testing::Values(TooLargeCase{"OneByteOverTheLimit",
                                                        qint64(zeltak::MaxLogFileBytes) + 1},
                                           TooLargeCase{"SixtyFourGigabytes", qint64{64} << 30}),
                         zeltak::test::caseName);

// The limit holds for what a file really gives, not only for the size it reports.
struct LimitCase {
    const char* name;
    // Writes the case's file into the running test's directory and returns its path.
    QString (*make)(const LogFileCommandsTest&);
    zeltak::ReadStatus status;
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class ReadLimitTest : public LogFileCommandsTest,
                      public ::testing::WithParamInterface<LimitCase> {};

// The limit is passed as an argument, so tiny files can stand at its edge. It is inclusive: with a
// limit of 16, a file of 16 bytes reads as Ok and one of 17 is TooLarge.
TEST_P(ReadLimitTest, ReadsUpToTheLimitAndNoFurther) {
    EXPECT_EQ(zeltak::Read_Log_File(GetParam().make(*this), 16).status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadLimitTest,
                         ::testing::Values(LimitCase{"AtTheLimit",
                                                     [](const auto& test) {
                                                         test.writeFile("16", std::string(16, 'a'));
                                                         return test.path("16");
                                                     },
                                                     zeltak::ReadStatus::Ok},
                                           LimitCase{"OneByteOver",
                                                     [](const auto& test) {
                                                         test.writeFile("17", std::string(17, 'a'));
                                                         return test.path("17");
                                                     },
                                                     zeltak::ReadStatus::TooLarge}),
                         zeltak::test::caseName);

// Save writes the log and then a CR LF, so an empty log gives a file of two bytes. Open reads
// those as one empty line with its end, and the log is no longer empty.
TEST_F(LogFileCommandsTest, SaveOfAnEmptyLogWritesCrLfOnlyAndOpensAsOneCrLf) {
    view->writeLog("");
    save(path("empty.log"));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(readFile("empty.log"), "\r\n");
    open(path("empty.log"));
    EXPECT_EQ(log.strLogSave(), "\r\n");
}

TEST_F(LogFileCommandsTest, SaveThenOpenGivesTheLogWithOneMoreCrLf) {
    const std::string text = " <00:00:03> *00:00:07\t\r\n\xE3\x83\xA1\xE3\x83\xA2\nlf\t\r\n";
    // The log and the box are set separately and must hold the same text, as they do after Open.
    log.Mirror_Back(text);
    view->writeLog(text);
    save(path("round.log"));
    // The charset comes from the machine's locale, so the expected bytes are computed rather than
    // written out. Fixed byte values are checked in CharsetTest.
    EXPECT_EQ(readFile("round.log"),
              zeltak::Encode_Log_File(text + "\r\n", zeltak::Log_File_Charset()));
    open(path("round.log"));
    EXPECT_EQ(log.strLogSave(), text + "\r\n");
}

TEST_F(LogFileCommandsTest, SaveAsksBeforeReplacingAFileAndCancelKeepsIt) {
    // The old contents take 30 bytes and the new ones 8, so a file overwritten in place without
    // being cut would keep an old tail and fail the last check. The leading dot hides the file on
    // Unix, and the question must be asked for hidden files too.
    writeFile(".old", "old contents that are longer\r\n");
    log.Add_Entry("new");
    dialogs.answers = {zeltak::vbCancel};
    save(path(".old"));
    EXPECT_EQ(takeAsked(), Prompts({{OverwriteQuestion, ConfirmTitle}}));
    EXPECT_EQ(readFile(".old"), "old contents that are longer\r\n");

    dialogs.answers = {zeltak::vbOK};
    save(path(".old"));
    EXPECT_EQ(takeAsked(), Prompts({{OverwriteQuestion, ConfirmTitle}}));
    // The first CR LF belongs to the entry, the second is the one Save adds.
    EXPECT_EQ(readFile(".old"), "new\t\r\n\r\n");
}

TEST_F(LogFileCommandsTest, SaveWhereNoFileCanBeWrittenSaysSoAndLeavesWhatIsThere) {
    writeFile("plain", "intact\r\n");
    log.Add_Entry("entry");
    // Below a regular file: no permission bits involved, so root is stopped too.
    save(path("plain/x.log"));
    EXPECT_EQ(takeAsked(), Prompts({{CannotWriteMessage, AppTitleText}}));
    EXPECT_EQ(readFile("plain"), "intact\r\n");

    // A directory is never replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    save(path("folder"));
    // Exactly one prompt: the question about replacing a file must not come up for a directory.
    EXPECT_EQ(takeAsked(), Prompts({{CannotWriteMessage, AppTitleText}}));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    EXPECT_EQ(log.strLogSave(), "entry\t\r\n");
}

struct CharsetCase {
    const char* name;
    const char* charset;
    // Log text in UTF-8; bytes below is the same text as the file holds it.
    std::string text;
    std::string bytes;
};

class CharsetTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetTest, FilesAreWrittenInTheLocalesCharset) {
    EXPECT_EQ(zeltak::Encode_Log_File(GetParam().text, GetParam().charset), GetParam().bytes);
}

// In the second case the first character has a one-byte form in the code page and the next has
// none. Its three UTF-8 bytes give a single question mark, so the replacement goes by character
// and not by byte.
INSTANTIATE_TEST_SUITE_P(
    Charsets, CharsetTest,
    ::testing::Values(CharsetCase{"Utf8", "UTF-8", "\xE6\x97\xA5\t\r\n", "\xE6\x97\xA5\t\r\n"},
                      // A Western ANSI code page, which both systems know by this name.
                      CharsetCase{"UnrepresentableBecomesQuestionMark", "CP1252",
                                  "\xC3\xA9\xE6\x97\xA5\r\n", "\xE9?\r\n"}),
    zeltak::test::caseName);

// File bytes as Open decodes them. Bytes that are not well-formed UTF-8 must never reach the
// log as they are: the text box would turn them into U+FFFD at the first edit.
struct DecodeCase {
    const char* name;
    const char* charset;
    std::string bytes;
    std::string text;
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesWellFormedUtf8) {
    const std::string text = zeltak::Decode_Log_File(GetParam().bytes, GetParam().charset);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_TRUE(zeltak::isValidUtf8(text));
    // And so Qt's UTF-16 holds it unchanged (a leading BOM too, when it is not skipped).
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    // The decoder's result is lazy: converting it to QString is what runs the decoding, so
    // hasError() means something only after this line. The explicit size keeps text after a NUL in
    // the check.
    const QString utf16 = toUtf16(QByteArrayView(text.data(), qsizetype(text.size())));
    EXPECT_FALSE(toUtf16.hasError());
    EXPECT_EQ(utf16.toUtf8().toStdString(), text);
}

// "\xFF" is valid neither as UTF-8 nor as CP932, so a case ending in it shows what the UTF-8
// reading made of the bytes before it.
const std::string Ff = "\xFF";
// U+FFFD in UTF-8. The expected texts hold one for each byte outside a well-formed sequence: E6 97
// cut short by "a" gives two of them, not one for the broken sequence as a whole.
const std::string Fffd = "\xEF\xBF\xBD";

// Literals are split before a letter such as "a" because a hex escape takes in every hex digit
// that follows it. Strings with a NUL are given a length, since the conversion from a plain
// literal would stop there. The cases without a final FF that are not UTF-8 show the other
// reading: bytes valid as a whole in CP932 are decoded as that, even when the charset given is
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodeTest,
    ::testing::Values(
        DecodeCase{"Ascii", "UTF-8", "a\tb\r\n", "a\tb\r\n"},
        DecodeCase{"LeadingBomIsKept", "UTF-8",
                   "\xEF\xBB\xBF"
                   "a",
                   "\xEF\xBB\xBF"
                   "a"},
        DecodeCase{"NulIsKept", "UTF-8", std::string("a\0b", 3), std::string("a\0b", 3)},
        DecodeCase{"EdgesOfEachLength", "UTF-8",
                   "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                   "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                   "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                   "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        DecodeCase{"OverlongTwoBytes", "UTF-8", "\xC0\xAF" + Ff, Fffd + Fffd + Fffd},
        DecodeCase{"OverlongThreeBytes", "UTF-8", "\xE0\x80\xAF" + Ff, Fffd + Fffd + Fffd + Fffd},
        DecodeCase{"OverlongFourBytes", "UTF-8", "\xF0\x80\x80\xAF" + Ff,
                   Fffd + Fffd + Fffd + Fffd + Fffd},
        DecodeCase{"Surrogate", "UTF-8", "\xED\xA0\x80" + Ff, Fffd + Fffd + Fffd + Fffd},
        DecodeCase{"BeyondU10FFFF", "UTF-8", "\xF4\x90\x80\x80" + Ff,
                   Fffd + Fffd + Fffd + Fffd + Fffd},
        DecodeCase{"FiveByteForm", "UTF-8", "\xF8\x88\x80\x80\x80" + Ff,
                   Fffd + Fffd + Fffd + Fffd + Fffd + Fffd},
        DecodeCase{"CutShortByTheNextCharacter", "UTF-8",
                   "\xE6\x97"
                   "a" +
                       Ff,
                   Fffd + Fffd + "a" + Fffd},
        DecodeCase{"CutShortByTheEnd", "UTF-8", Ff + "a\xE6\x97", Fffd + "a" + Fffd + Fffd},
        DecodeCase{"LoneContinuationByte", "UTF-8", "a\x80" + Ff, "a" + Fffd + Fffd},
        // Not UTF-8 but CP932 as a whole: read as CP932 (a private-use character, U+3000).
        DecodeCase{"BeyondU10FFFFButValidCp932", "UTF-8", "\xF4\x90\x81\x40",
                   "\xEE\x8C\xBF\xE3\x80\x80"},
        DecodeCase{"Cp932InAUtf8Locale", "UTF-8", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        DecodeCase{"UnknownCharsetReadsAsUtf8", "NO-SUCH-CHARSET", "\xE6\x97\xA5\xED\xA0\x80" + Ff,
                   "\xE6\x97\xA5" + Fffd + Fffd + Fffd + Fffd}),
    zeltak::test::caseName);

} // namespace
