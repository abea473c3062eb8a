#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace zeltak {
namespace {

// The program's catalogues are looked for in this folder before Qt is up: it must be the
// running program's own, found without the application object, and never a folder named
// relative to nothing (the root of the current drive, on Windows).
TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    const QString folder = programFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isAbsolute()) << folder.toStdString();
    EXPECT_EQ(QFileInfo(folder).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

} // namespace
} // namespace zeltak
