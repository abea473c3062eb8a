#include "FileRead.h"

#include "CaseName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <windows.h>

namespace zeltak {
namespace {

struct DeviceName {
    const char* name;
    QString path;
};

class DeviceNames : public ::testing::TestWithParam<DeviceName> {};

// Names of devices rather than files: opening one may wait on a console or a port. They are
// not files, and nothing is read from them.
TEST_P(DeviceNames, AreNotFiles) {
    const QString& path = GetParam().path;
    EXPECT_EQ(pathKind(path), PathKind::NotAFile);
    EXPECT_EQ(readRegularFile(path, 1000).status, ReadStatus::NoFile);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DeviceNames,
    ::testing::Values(DeviceName{"Console", QStringLiteral("CON")},
                      DeviceName{"ConsoleInput", QStringLiteral("CONIN$")},
                      DeviceName{"NulWithExtensionInAFolder", QStringLiteral("C:/temp/nul.txt")},
                      DeviceName{"SerialPort", QStringLiteral("com1")},
                      DeviceName{"DeviceSpace", QStringLiteral("//./PhysicalDrive0")}),
    zeltak::test::caseName);

// A pipe's name is turned away without connecting to it: a connect would take the pipe's
// listener from the program that waits there.
TEST(NamedPipe, IsNotAFileAndIsNotConnectedTo) {
    const wchar_t* name = L"\\\\.\\pipe\\zeltak-file-read-test";
    HANDLE pipe = ::CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    OVERLAPPED waiting{};
    waiting.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_FALSE(::ConnectNamedPipe(pipe, &waiting));
    ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));

    const QString path = QString::fromWCharArray(name);
    EXPECT_EQ(pathKind(path), PathKind::NotAFile);
    EXPECT_EQ(readRegularFile(path, 1000).status, ReadStatus::NoFile);
    EXPECT_EQ(pathKind(QDir::fromNativeSeparators(path)), PathKind::NotAFile);
    EXPECT_EQ(::WaitForSingleObject(waiting.hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "no one connected";

    ::CancelIoEx(pipe, &waiting);
    DWORD done = 0;
    ::GetOverlappedResult(pipe, &waiting, &done, TRUE);
    ::CloseHandle(waiting.hEvent);
    ::CloseHandle(pipe);
}

// A file by its long form ("\\?\C:\...") is a file like any other.
TEST(LongPath, IsAFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("a.log"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString longForm = QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(file);
    EXPECT_EQ(pathKind(longForm), PathKind::RegularFile);
}

} // namespace
} // namespace zeltak
