#include "LogFile.h"
#include "LogTextBox.h"
#include "LogWindowFixture.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace zeltak::test;

namespace {

class LogFileCommandsTest : public LogWindowFixture {};

struct OpenCase {
    const char* name;
    QString fileName;
    std::string bytes;
    std::string log;
};

class OpenTest : public LogFileCommandsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, TheLogBecomesTheFilesLinesEachEndingInCrLf) {
    log.Add_Entry("replaced");
    writeFile(GetParam().fileName, GetParam().bytes);
    open(path(GetParam().fileName));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(log.strLogSave(), GetParam().log);
    EXPECT_EQ(view->boxText(), GetParam().log);

    // New entries go above the file's lines, which keep their ends.
    log.Add_Entry(" --------------------");
    EXPECT_EQ(log.strLogSave(), " --------------------\t\r\n" + GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenTest,
    ::testing::Values(OpenCase{"CrLf", "crlf.log", "\t\r\n <00:00:05>  00:00:05\t\r\n",
                               "\t\r\n <00:00:05>  00:00:05\t\r\n"},
                      OpenCase{"LastLineWithoutLineEnd", "last.log", "a\r\nb", "a\r\nb\r\n"},
                      OpenCase{"LoneCr", "cr.log", "a\rb\r", "a\r\nb\r\n"},
                      OpenCase{"LfOnlyIsOneLine", "lf.log", "a\nb\n", "a\nb\n\r\n"},
                      OpenCase{"Empty", "empty.log", "", ""},
                      OpenCase{"Utf8", "utf8.log", "\xE6\x97\xA5\xE6\x9C\xAC\r\n",
                               "\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
                      // 日本 ① in Shift_JIS as Windows writes it; ① exists only in CP932.
                      OpenCase{"Cp932", "sjis.log", "\x93\xFA\x96\x7B \x87\x40\r\n",
                               "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x91\xA0\r\n"},
                      OpenCase{"NeitherUtf8NorCp932", "bad.log",
                               "a\xFF\x80"
                               "b\r\n",
                               "a\xEF\xBF\xBD\xEF\xBF\xBD"
                               "b\r\n"},
                      OpenCase{"HiddenFile", ".hidden", "dot\r\n", "dot\r\n"},
                      OpenCase{"NameEndingInASpace", "name ", "space\r\n", "space\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFileCommandsTest, AUserEditAfterOpenKeepsTheLoneLfOfTheFile) {
    writeFile("lf.log", "a\nb\r\nc\r\n");
    open(path("lf.log"));
    view->txtLog->moveCursor(QTextCursor::End);
    view->txtLog->insertPlainText(QStringLiteral("typed"));
    EXPECT_EQ(log.strLogSave(), "a\nb\r\nc\r\ntyped");
}

TEST_F(LogFileCommandsTest, CancelledDialogsChangeNothing) {
    log.Add_Entry("kept");
    dialogs.openPaths.push_back(std::nullopt);
    view->mnuOpen->trigger();
    dialogs.savePaths.push_back(std::nullopt);
    view->mnuSave->trigger();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Paths where Open finds no file it may read; each must answer at once, never block.
struct NoFileCase {
    const char* name;
    QString (*make)(const LogFileCommandsTest&);
};

class OpenNoFileTest : public LogFileCommandsTest,
                       public ::testing::WithParamInterface<NoFileCase> {};

TEST_P(OpenNoFileTest, SaysTheFileDoesNotExistAndKeepsTheLog) {
    writeFile("plain", "x\r\n");
    log.Add_Entry("kept");
    open(GetParam().make(*this));
    EXPECT_EQ(takeAsked(), Prompts({{NoFileMessage, AppTitleText}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
    EXPECT_EQ(box(), "kept\t\n");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpenNoFileTest,
    ::testing::Values(NoFileCase{"Missing",
                                 [](const auto& t) {
                                     return t.path("missing.log");
                                 }},
                      NoFileCase{"Directory",
                                 [](const auto& t) {
                                     return t.path(".");
                                 }},
                      NoFileCase{"FifoWithoutWriter",
                                 [](const auto& t) {
                                     const QString fifo = t.path("fifo");
                                     EXPECT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600),
                                               0);
                                     return fifo;
                                 }},
                      NoFileCase{"BelowARegularFile",
                                 [](const auto& t) {
                                     return t.path("plain/x.log");
                                 }},
                      NoFileCase{"TrimmedNameDoesNotCount",
                                 [](const auto& t) {
                                     return t.path("plain ");
                                 }},
                      NoFileCase{"Empty",
                                 [](const auto&) {
                                     return QString();
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFileCommandsTest, AFileThatExistsButCannotBeReadLeavesTheLogAsItWas) {
    // Reading /proc/self/mem at offset 0 fails with EIO, even for root.
    if (!QFileInfo(QStringLiteral("/proc/self/mem")).isFile()) {
        GTEST_SKIP() << "no /proc";
    }
    log.Add_Entry("kept");
    open(QStringLiteral("/proc/self/mem"));
    EXPECT_EQ(takeAsked(), Prompts({{UnreadableMessage, AppTitleText}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
}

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
    log.Mirror_Back(text);
    view->writeLog(text);
    save(path("round.log"));
    EXPECT_EQ(readFile("round.log"), text + "\r\n");
    open(path("round.log"));
    EXPECT_EQ(log.strLogSave(), text + "\r\n");
}

TEST_F(LogFileCommandsTest, SaveAsksBeforeReplacingAFileAndCancelKeepsIt) {
    writeFile(".old", "old contents that are longer\r\n");
    log.Add_Entry("new");
    dialogs.answers = {zeltak::vbCancel};
    save(path(".old"));
    EXPECT_EQ(takeAsked(), Prompts({{OverwriteQuestion, ConfirmTitle}}));
    EXPECT_EQ(readFile(".old"), "old contents that are longer\r\n");

    dialogs.answers = {zeltak::vbOK};
    save(path(".old"));
    EXPECT_EQ(takeAsked(), Prompts({{OverwriteQuestion, ConfirmTitle}}));
    EXPECT_EQ(readFile(".old"), "new\t\r\n\r\n");
}

TEST_F(LogFileCommandsTest, SaveThroughALinkReplacesTheFileItPointsToAndKeepsTheLink) {
    writeFile("real.log", "old");
    ASSERT_TRUE(QFile::link(path("real.log"), path("link.log")));
    dialogs.answers = {zeltak::vbOK};
    save(path("link.log"));
    EXPECT_EQ(takeAsked(), Prompts({{OverwriteQuestion, ConfirmTitle}}));
    EXPECT_TRUE(QFileInfo(path("link.log")).isSymLink());
    EXPECT_EQ(readFile("real.log"), "\r\n");
}

TEST_F(LogFileCommandsTest, SaveKeepsTheModeOfTheFileItReplaces) {
    writeFile("mode.log", "old");
    ASSERT_TRUE(QFile::setPermissions(path("mode.log"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    dialogs.answers = {zeltak::vbOK};
    save(path("mode.log"));
    EXPECT_EQ(readFile("mode.log"), "\r\n");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path("mode.log")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(LogFileCommandsTest, SaveWhereNoFileCanBeWrittenSaysSoAndLeavesWhatIsThere) {
    writeFile("plain", "intact\r\n");
    log.Add_Entry("entry");
    // Below a regular file: no permission bits involved, so root is stopped too.
    save(path("plain/x.log"));
    EXPECT_EQ(takeAsked(), Prompts({{CannotWriteMessage, AppTitleText}}));
    EXPECT_EQ(readFile("plain"), "intact\r\n");

    // A directory, and a FIFO, are never replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    save(path("folder"));
    EXPECT_EQ(takeAsked(), Prompts({{CannotWriteMessage, AppTitleText}}));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());

    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    save(path("fifo"));
    EXPECT_EQ(takeAsked(), Prompts({{CannotWriteMessage, AppTitleText}}));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path("fifo")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(log.strLogSave(), "entry\t\r\n");
}

struct CharsetCase {
    const char* name;
    const char* charset;
    std::string text;
    std::string bytes;
};

class CharsetTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetTest, FilesAreWrittenInTheLocalesCharset) {
    EXPECT_EQ(zeltak::Encode_Log_File(GetParam().text, GetParam().charset), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, CharsetTest,
    ::testing::Values(CharsetCase{"Utf8", "UTF-8", "\xE6\x97\xA5\t\r\n", "\xE6\x97\xA5\t\r\n"},
                      CharsetCase{"EucJp", "EUC-JP", "\xE6\x97\xA5\t\r\n", "\xC6\xFC\t\r\n"},
                      CharsetCase{"UnrepresentableBecomesQuestionMark", "ISO-8859-1",
                                  "\xC3\xA9\xE6\x97\xA5\r\n", "\xE9?\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogFileCharsetTest, ReadsEucJpInAnEucJpLocaleAndCp932WhereEucJpIsInvalid) {
    EXPECT_EQ(zeltak::Decode_Log_File("\xC6\xFC", "EUC-JP"), "\xE6\x97\xA5");
    EXPECT_EQ(zeltak::Decode_Log_File("\x93\xFA", "EUC-JP"), "\xE6\x97\xA5");
}

} // namespace
