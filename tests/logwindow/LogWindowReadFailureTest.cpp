#include "HistoryLog.h"
#include "LogFile.h"
#include "LogViewOwner.h"
#include "ScriptedDialogs.h"
#include "frmLogView.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

using namespace zeltak;
using zeltak::test::ScriptedDialogs;

// Open and "open the previous log" read a log before they take it. Each way a read can fail has
// its own message, the same for both commands, and leaves the log as it was; nothing escapes
// either command.
namespace {

enum class Command { Open, Previous };

enum class Failure {
    NoFile,
    Unreadable,
    TooLarge,
    // The read ran out of memory, or failed in a way it has no status for.
    OutOfMemory,
    Thrown,
};

// The strip as the log window sees it, with a kept log whose read fails as told.
class FailingOwner final : public LogViewOwner {
public:
    bool blnMove() const override { return true; }
    void Change_Move() override {}
    LogFileRead previousLog() const override {
        switch (failure) {
        case Failure::NoFile:
            return {ReadStatus::NoFile, {}};
        case Failure::Unreadable:
            return {ReadStatus::Unreadable, {}};
        case Failure::TooLarge:
            return {ReadStatus::TooLarge, {}};
        case Failure::OutOfMemory:
            throw std::bad_alloc();
        case Failure::Thrown:
            break;
        }
        throw std::runtime_error("read");
    }
    Failure failure = Failure::NoFile;
};

struct ReadFailureCase {
    const char* name;
    Command command;
    Failure failure;
    const char* message;
    friend void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.name; }
};

class ReadFailureTest : public ::testing::TestWithParam<ReadFailureCase> {
protected:
    ReadFailureTest() : view(std::make_unique<frmLogView>(log, owner, dialogs)) {
        log.setView(view.get());
    }
    ~ReadFailureTest() override { log.setView(nullptr); }

    // A file Open fails on as the case says.
    QString failingFile(Failure failure) const {
        switch (failure) {
        case Failure::NoFile:
            return dir.filePath(QStringLiteral("missing.log"));
        case Failure::Unreadable:
            // Reading /proc/self/mem at offset 0 fails with EIO, even for root.
            return QStringLiteral("/proc/self/mem");
        case Failure::TooLarge: {
            const QString big = dir.filePath(QStringLiteral("big.log"));
            QFile file(big);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // Sparse where the file system can: one byte over the limit costs no disk space.
            EXPECT_TRUE(file.resize(qint64(MaxLogFileBytes) + 1));
            return big;
        }
        case Failure::OutOfMemory:
        case Failure::Thrown:
            break;
        }
        ADD_FAILURE() << "Open has no file that fails so";
        return {};
    }

    QTemporaryDir dir;
    HistoryLog log;
    FailingOwner owner;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmLogView> view;
};

TEST_P(ReadFailureTest, SaysWhyInItsOwnWordsAndKeepsTheLog) {
    const ReadFailureCase& c = GetParam();
    if (c.command == Command::Open && c.failure == Failure::Unreadable &&
        !QFileInfo(QStringLiteral("/proc/self/mem")).isFile()) {
        GTEST_SKIP() << "no /proc";
    }
    log.Add_Entry("kept");
    bool escaped = false;
    try {
        if (c.command == Command::Open) {
            dialogs.openPaths.push_back(failingFile(c.failure));
            view->mnuOpen_Click();
        } else {
            owner.failure = c.failure;
            view->mnuPrevious_Click();
        }
    } catch (...) {
        escaped = true;
    }
    EXPECT_FALSE(escaped);
    // The message alone: a log that could not be read is not worth a question about discarding
    // the current one.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked.front().prompt.toStdString(), c.message);
    EXPECT_EQ(dialogs.asked.front().buttons, MsgBoxButtons::OkOnly);
    EXPECT_EQ(dialogs.asked.front().title.toStdString(), "ZELTAK");
    EXPECT_EQ(log.strLogSave(), "kept\t\r\n");
    EXPECT_EQ(view->txtLog->toPlainText().toStdString(), "kept\t\n");
}

constexpr const char* NoFileText = "ファイルが存在しません";
constexpr const char* UnreadableText = "ファイルを読み込めません";
constexpr const char* TooLargeText = "ファイルが大きすぎます";

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadFailureTest,
    ::testing::Values(
        ReadFailureCase{"OpenNoFile", Command::Open, Failure::NoFile, NoFileText},
        ReadFailureCase{"OpenUnreadable", Command::Open, Failure::Unreadable, UnreadableText},
        ReadFailureCase{"OpenTooLarge", Command::Open, Failure::TooLarge, TooLargeText},
        ReadFailureCase{"PreviousNoFile", Command::Previous, Failure::NoFile, NoFileText},
        ReadFailureCase{"PreviousUnreadable", Command::Previous, Failure::Unreadable,
                        UnreadableText},
        ReadFailureCase{"PreviousTooLarge", Command::Previous, Failure::TooLarge, TooLargeText},
        // Out of memory the log is too large for what is left; any other failure of the read
        // leaves it unread.
        ReadFailureCase{"PreviousOutOfMemory", Command::Previous, Failure::OutOfMemory,
                        TooLargeText},
        ReadFailureCase{"PreviousThrown", Command::Previous, Failure::Thrown, UnreadableText}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
