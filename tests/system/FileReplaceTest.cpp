#include "FileReplace.h"

#include "FileRead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zeltak {
namespace {

// A file replaced with new bytes, shorter ones too, leaves nothing else beside it; where it
// cannot be written the old bytes stay.
TEST(ReplaceFile, PutsTheBytesInPlaceAndLeavesNothingBeside) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    ASSERT_TRUE(replaceFile(path, "a longer first text\r\n"));
    ASSERT_TRUE(replaceFile(path, "short\r\n"));
    const FileBytes read = readRegularFile(path, 1000);
    EXPECT_EQ(read.status, ReadStatus::Ok);
    EXPECT_EQ(read.bytes, "short\r\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("log.txt")});

    EXPECT_FALSE(replaceFile(folder.filePath(QStringLiteral("missing/log.txt")), "x"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing"))));
}

// The read stops at the limit, whatever the file is called.
TEST(ReadRegularFile, TakesAFileUpToTheLimitAndNothingElse) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral(".hidden"));
    ASSERT_TRUE(replaceFile(path, std::string(100, 'x')));
    EXPECT_EQ(pathKind(path), PathKind::RegularFile);
    EXPECT_EQ(readRegularFile(path, 100).status, ReadStatus::Ok);
    EXPECT_EQ(readRegularFile(path, 99).status, ReadStatus::TooLarge);
    EXPECT_EQ(pathKind(folder.path()), PathKind::NotAFile);
    EXPECT_EQ(readRegularFile(folder.path(), 100).status, ReadStatus::NoFile);
    EXPECT_EQ(pathKind(folder.filePath(QStringLiteral("none"))), PathKind::NoFile);
    EXPECT_EQ(pathKind(path + QStringLiteral("/under")), PathKind::NoFile);
}

} // namespace
} // namespace zeltak
