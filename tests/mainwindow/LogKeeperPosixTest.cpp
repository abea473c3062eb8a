// The kept log's folder and files under POSIX ownership and modes.
#include "LogKeeperFixture.h"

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

} // namespace
