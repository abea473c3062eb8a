// Open and Save where Linux's files and processes come in: FIFOs, /proc, links, modes, names
// that end in a space, a full tmpfs, memory limits, another user, and the UTF-8 locale the
// suite runs in.
#include "CaseName.h"
#include "FullDisk.h"
#include "LogFile.h"
#include "LogTextBox.h"
#include "LogWindowFixture.h"

#include <QFileInfo>
#include <QProcess>

#include <optional>
#include <pwd.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zeltak::test;

namespace {

class LogFileLinuxTest : public LogWindowFixture {};

// Files whose bytes mean one thing as UTF-8, the locale's charset here, and another in a CP932
// locale; and a name that Windows would trim.
struct Utf8LocaleCase {
    const char* name;
    QString fileName;
    std::string bytes;
    std::string log;
};

class OpenInAUtf8LocaleTest : public LogFileLinuxTest,
                              public ::testing::WithParamInterface<Utf8LocaleCase> {};

TEST_P(OpenInAUtf8LocaleTest, TheLogBecomesTheFilesLines) {
    ASSERT_EQ(zeltak::Log_File_Charset(), "UTF-8");
    writeFile(GetParam().fileName, GetParam().bytes);
    open(path(GetParam().fileName));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(log.strLogSave(), GetParam().log);
    EXPECT_EQ(view->boxText(), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenInAUtf8LocaleTest,
    ::testing::Values(Utf8LocaleCase{"Utf8", "utf8.log", "\xE6\x97\xA5\xE6\x9C\xAC\r\n",
                                     "\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
                      Utf8LocaleCase{"NeitherUtf8NorCp932", "bad.log",
                                     "a\xFF\x80"
                                     "b\r\n",
                                     "a\xEF\xBF\xBD\xEF\xBF\xBD"
                                     "b\r\n"},
                      Utf8LocaleCase{"NameEndingInASpace", "name ", "space\r\n", "space\r\n"}),
    zeltak::test::caseName);

TEST_F(LogFileLinuxTest, OpenOfATrimmedNameSaysTheFileDoesNotExist) {
    writeFile("plain", "x\r\n");
    log.Add_Entry("kept");
    open(path("plain "));
    EXPECT_EQ(takeAsked(), Prompts({{NoFileMessage, AppTitleText}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
}

// A FIFO that no program writes: Open must answer at once, never block.
TEST_F(LogFileLinuxTest, OpenOfAFifoWithoutWriterSaysTheFileDoesNotExist) {
    const QString fifo = path("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    log.Add_Entry("kept");
    open(fifo);
    EXPECT_EQ(takeAsked(), Prompts({{NoFileMessage, AppTitleText}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
}

TEST_F(LogFileLinuxTest, AFileThatExistsButCannotBeReadLeavesTheLogAsItWas) {
    // Reading /proc/self/mem at offset 0 fails with EIO, even for root.
    if (!QFileInfo(QStringLiteral("/proc/self/mem")).isFile()) {
        GTEST_SKIP() << "no /proc";
    }
    log.Add_Entry("kept");
    open(QStringLiteral("/proc/self/mem"));
    EXPECT_EQ(takeAsked(), Prompts({{UnreadableMessage, AppTitleText}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
}

// The limit holds for what a file really gives: /proc/self/status reports a size of 0 and
// gives far more than 16 bytes.
TEST(LogFileLinuxReadLimitTest, AFileThatReportsASizeOfZeroIsReadUpToTheLimitAndNoFurther) {
    EXPECT_EQ(zeltak::Read_Log_File(QStringLiteral("/proc/self/status"), 16).status,
              zeltak::ReadStatus::TooLarge);
}

TEST_F(LogFileLinuxTest, RunningOutOfMemoryInOpenSaysSoAndKeepsTheLog) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on a failed allocation instead of throwing";
#else
    // A file well within the limit, while the process may take only 32 MiB more memory.
    const QString big = path(QStringLiteral("big.log"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(::ftruncate(file.handle(), off_t{96} << 20), 0);
    file.close();
    log.Add_Entry("kept");

    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QByteArray vm = status.readAll();
    const qsizetype at = vm.indexOf("VmSize:");
    ASSERT_GE(at, 0);
    const rlim_t inUse = vm.mid(at + 7, vm.indexOf("kB", at) - at - 7).trimmed().toULongLong()
                         << 10;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    const rlimit tight{inUse + (rlim_t{32} << 20), saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    bool escaped = false;
    try {
        open(big);
    } catch (...) {
        escaped = true;
    }
    ::setrlimit(RLIMIT_AS, &saved);

    EXPECT_FALSE(escaped);
    EXPECT_EQ(takeAsked(), Prompts({{TooLargeMessage, AppTitleText}}));
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
    EXPECT_EQ(box(), "kept\t\n");
#endif
}

// The overwrite question may stay up for long: what the name is may change meanwhile. A FIFO
// (or a folder) that has come in the file's place stays, as it would had it been there first.
TEST_F(LogFileLinuxTest, SaveLooksAgainAfterTheQuestion) {
    writeFile("turns", "old\r\n");
    log.Add_Entry("new");
    dialogs.answers = {zeltak::vbOK};
    dialogs.whileAsking = [this] {
        QFile::remove(path("turns"));
        ASSERT_EQ(mkfifo(QFile::encodeName(path("turns")).constData(), 0600), 0);
    };
    save(path("turns"));
    dialogs.whileAsking = nullptr;
    EXPECT_EQ(takeAsked(),
              Prompts({{OverwriteQuestion, ConfirmTitle}, {CannotWriteMessage, AppTitleText}}));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path("turns")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(LogFileLinuxTest, SaveThroughALinkReplacesTheFileItPointsToAndKeepsTheLink) {
    writeFile("real.log", "old");
    ASSERT_TRUE(QFile::link(path("real.log"), path("link.log")));
    dialogs.answers = {zeltak::vbOK};
    save(path("link.log"));
    EXPECT_EQ(takeAsked(), Prompts({{OverwriteQuestion, ConfirmTitle}}));
    EXPECT_TRUE(QFileInfo(path("link.log")).isSymLink());
    EXPECT_EQ(readFile("real.log"), "\r\n");
}

TEST_F(LogFileLinuxTest, SaveKeepsTheModeOfTheFileItReplaces) {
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

TEST_F(LogFileLinuxTest, SaveNeverReplacesAFifoByAFile) {
    log.Add_Entry("entry");
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    save(path("fifo"));
    EXPECT_EQ(takeAsked(), Prompts({{CannotWriteMessage, AppTitleText}}));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path("fifo")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(log.strLogSave(), "entry\t\r\n");
}

// Save on a disk with no room left: the message, and whatever was there stays byte for byte.
struct FullDiskCase {
    const char* name;
    bool replacing;
    std::size_t logBytes;
    friend void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }
};

class SaveOnAFullDiskTest : public LogFileLinuxTest,
                            public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(SaveOnAFullDiskTest, SaysItCannotWriteAndLeavesTheDiskAsItWas) {
    SmallTmpfs disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.why();
    }
    if (GetParam().replacing) {
        ASSERT_TRUE(disk.write(QStringLiteral("log.txt"), "old bytes\r\n"));
    }
    ASSERT_TRUE(disk.fill());
    const QStringList before = disk.names();
    const std::string text(GetParam().logBytes, 'x');
    log.Mirror_Back(text);
    view->writeLog(text);

    dialogs.answers = {zeltak::vbOK};
    save(disk.path(QStringLiteral("log.txt")));
    Prompts expected = {{CannotWriteMessage, AppTitleText}};
    if (GetParam().replacing) {
        expected.insert(expected.begin(), {OverwriteQuestion, ConfirmTitle});
    }
    EXPECT_EQ(takeAsked(), expected);
    EXPECT_EQ(disk.names(), before); // no temporary file left behind either
    if (GetParam().replacing) {
        QFile old(disk.path(QStringLiteral("log.txt")));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll().toStdString(), "old bytes\r\n");
    }
    EXPECT_EQ(log.strLogSave(), text);
}

INSTANTIATE_TEST_SUITE_P(Logs, SaveOnAFullDiskTest,
                         ::testing::Values(FullDiskCase{"ReplacingAFileWithAShortLog", true, 5},
                                           FullDiskCase{"ReplacingAFileWithALogLargerThanTheDisk",
                                                        true, 100000},
                                           FullDiskCase{"NewFile", false, 5}),
                         zeltak::test::caseName);

// Saves as the plain user `nobody` through a helper that drops root (the suite runs as root),
// into a log.txt owned by that user, in a folder it may or may not write.
class SaveAsAPlainUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        const passwd* user = ::getpwnam("nobody");
        if (::geteuid() != 0 || !user) {
            GTEST_SKIP() << "needs root and a user nobody";
        }
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::chmod(name(m_dir.path()).constData(), 0755), 0);
    }

    QString makeLog(bool folderWritable) {
        const QString folder = m_dir.filePath(QStringLiteral("folder"));
        EXPECT_TRUE(QDir().mkdir(folder));
        EXPECT_EQ(::chmod(name(folder).constData(), 0755), 0);
        if (folderWritable) {
            EXPECT_EQ(::chown(name(folder).constData(), m_uid, m_gid), 0);
        }
        const QString log = folder + QStringLiteral("/log.txt");
        QFile file(log);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old bytes\r\n");
        file.close();
        EXPECT_EQ(::chown(name(log).constData(), m_uid, m_gid), 0);
        return log;
    }

    // The helper's exit code: 0 saved, 1 failure reported; the test skips on 77.
    int saveAsNobody(const QString& path, std::size_t bytes,
                     std::optional<std::size_t> fileSizeLimit = std::nullopt) {
        QStringList args = {QStringLiteral("nobody"), path, QString::number(bytes)};
        if (fileSizeLimit) {
            args << QString::number(*fileSizeLimit);
        }
        QProcess helper;
        helper.start(QStringLiteral(ZELTAK_WRITE_AS), args);
        EXPECT_TRUE(helper.waitForFinished(-1));
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    }

    static QByteArray name(const QString& path) { return QFile::encodeName(path); }
    static ino_t inode(const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(name(path).constData(), &st), 0);
        return st.st_ino;
    }
    static std::string contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
    }

private:
    QTemporaryDir m_dir;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

struct PlainUserCase {
    const char* name;
    bool folderWritable;
    bool sameFile; // rewritten in place rather than replaced by a new file
    friend void PrintTo(const PlainUserCase& c, std::ostream* os) { *os << c.name; }
};

class SaveAsAPlainUserCasesTest : public SaveAsAPlainUserTest,
                                  public ::testing::WithParamInterface<PlainUserCase> {};

TEST_P(SaveAsAPlainUserCasesTest, SavesAFileTheUserMayWrite) {
    const QString log = makeLog(GetParam().folderWritable);
    const ino_t before = inode(log);
    const int saved = saveAsNobody(log, 3);
    if (saved == 77) {
        GTEST_SKIP() << "cannot become nobody";
    }
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(contents(log), "nnn");
    EXPECT_EQ(inode(log) == before, GetParam().sameFile);
    EXPECT_EQ(QFileInfo(log).dir().entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("log.txt")});
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SaveAsAPlainUserCasesTest,
    ::testing::Values(PlainUserCase{"FolderNotWritableRewritesInPlace", false, true},
                      PlainUserCase{"FolderWritableReplacesAtomically", true, false}),
    zeltak::test::caseName);

TEST_F(SaveAsAPlainUserTest, AWriteInPlaceThatFailsHalfWayIsReported) {
    const QString log = makeLog(false);
    const int saved = saveAsNobody(log, 100, 4);
    if (saved == 77) {
        GTEST_SKIP() << "cannot become nobody";
    }
    EXPECT_EQ(saved, 1);
}

// The charsets of Linux locales that Windows never has as its ANSI code page.
TEST(LogFileLinuxCharsetTest, EucJpAndLatin1LocalesWriteAndReadTheirOwnBytes) {
    EXPECT_EQ(zeltak::Encode_Log_File("\xE6\x97\xA5\t\r\n", "EUC-JP"), "\xC6\xFC\t\r\n");
    EXPECT_EQ(zeltak::Encode_Log_File("\xC3\xA9\xE6\x97\xA5\r\n", "ISO-8859-1"), "\xE9?\r\n");
    // Read in the locale's charset, then as CP932 where that is invalid.
    EXPECT_EQ(zeltak::Decode_Log_File("\xC6\xFC", "EUC-JP"), "\xE6\x97\xA5");
    EXPECT_EQ(zeltak::Decode_Log_File("\x93\xFA", "EUC-JP"), "\xE6\x97\xA5");
    // Invalid in both: what the locale's charset made of the rest.
    EXPECT_EQ(zeltak::Decode_Log_File("\xC6\xFC\xFF", "EUC-JP"), "\xE6\x97\xA5\xEF\xBF\xBD");
}

} // namespace
