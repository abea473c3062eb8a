// The kept log's folder and files under POSIX ownership and modes, removed while the program
// runs (Windows keeps a folder with open files), and a log kept in UTF-8, the charset of the
// locale the suite runs in.
#include "LogKeeperFixture.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using zeltak::test::LogKeeperTest;

namespace {

// The folder and the files say what the user did all day: nobody else may read them, whatever
// the umask, and however the folder came to be there.
TEST_F(LogKeeperTest, TheFolderAndItsFilesArePrivateWhateverTheUmask) {
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 01;
    };
    const mode_t umaskBefore = ::umask(0);
    // A folder made anew, and its parent; then one that was there, open to all.
    const QString fresh = dir.filePath(QStringLiteral("fresh/state/zeltak"));
    const QString open = dir.filePath(QStringLiteral("open/zeltak"));
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    for (const QString& in : {fresh, open}) {
        SCOPED_TRACE(in.toStdString());
        strip = startRun(in);
        click(strip->btnStart);
        settle();
        EXPECT_EQ(kept(), expected());
        EXPECT_EQ(mode(in), 0700u);
        EXPECT_EQ(mode(keeper().filePath()), 0600u);
        EXPECT_EQ(mode(QString(keeper().filePath()).replace(".log", ".lock")), 0600u);
    }
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("fresh/state"))), 0700u);
    ::umask(umaskBefore);
}

TEST_F(LogKeeperTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give a folder to another user; as any other user only "
                        "the folder's own modes are tested (TheFolderAndItsFilesArePrivate...)";
    }
    QDir().mkpath(folder());
    ASSERT_EQ(::chown(QFile::encodeName(folder()).constData(), 65534, 65534), 0);
    testing::internal::CaptureStderr();
    click(strip->btnStart);
    settle();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "zeltak: cannot keep the history log in " + folder().toStdString() +
                        ": the folder belongs to another user\n");
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

// The folder removed while the program runs (a clean-up of ~/.local/state, say): the next
// change makes it anew, with this run's lock in it again, so that the run stays live to others.
TEST_F(LogKeeperTest, AFolderRemovedMeanwhileIsMadeAgainWithTheRunsLock) {
    click(strip->btnStart);
    settle();
    const QString name = QFileInfo(keeper().filePath()).completeBaseName();
    ASSERT_EQ(files().join(' '), name + ".lock " + name + ".log");
    ASSERT_TRUE(QDir(folder()).removeRecursively());

    clock.advance(1.0);
    click(strip->btnReset);
    settle();
    EXPECT_EQ(kept(), expected());
    const QString again = QFileInfo(keeper().filePath()).completeBaseName();
    EXPECT_EQ(files().join(' '), again + ".lock " + again + ".log");
    // Another program sees a live run: it neither removes its files nor offers its log.
    auto other = startRun();
    EXPECT_EQ(other->previousLog().status, zeltak::ReadStatus::NoFile);
    EXPECT_TRUE(QFile::exists(keeper().filePath()));
}

// Open makes up to three bytes of each byte of a file it takes (U+FFFD for an invalid one), so
// a log may be kept larger than any file Open takes; it comes back all the same.
TEST_F(LogKeeperTest, APreviousLogLargerThanOpenTakesComesBack) {
    ASSERT_EQ(zeltak::Log_File_Charset(), "UTF-8");
    QDir().mkpath(folder());
    const std::size_t size = zeltak::MaxLogFileBytes + 3;
    {
        QFile file(folder() + QStringLiteral("/2026-01-01T090000-1.log"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string line = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\r\n"; // 11 bytes
        std::string chunk;
        for (int i = 0; i < 100000; ++i) {
            chunk += line;
        }
        std::size_t written = 0;
        while (written + chunk.size() <= size - 2) {
            written += static_cast<std::size_t>(file.write(chunk.data(), chunk.size()));
        }
        file.write(std::string(size - 2 - written, 'x').c_str());
        file.write("\r\n");
    }
    const zeltak::LogFileRead previous = strip->previousLog();
    EXPECT_EQ(previous.status, zeltak::ReadStatus::Ok);
    EXPECT_EQ(previous.text.size(), size - 2);
}

} // namespace
