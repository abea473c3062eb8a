#include "RunLock.h"

#include "ChildProcess.h"
#include "PrivateFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace zeltak {
namespace {

class RunLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    std::string path(const char* name) const {
        return systemPath(folder.filePath(QString::fromLatin1(name)));
    }

    QTemporaryDir folder;
    std::string error;
};

// The lock is made exclusively: a file that is there, or a lock another holds, is never taken.
TEST_F(RunLockTest, TakesOnlyAFileItMakesItself) {
    std::ofstream(path("there.lock")) << "";
    RunLock lock;
    EXPECT_EQ(lock.claim(path("there.lock"), error), RunLock::Claim::Taken);
    EXPECT_FALSE(lock.held());

    ASSERT_EQ(lock.claim(path("run.lock"), error), RunLock::Claim::Claimed) << error;
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(RunLock::isHeld(path("run.lock")));
    RunLock other;
    EXPECT_EQ(other.claim(path("run.lock"), error), RunLock::Claim::Taken);

    lock.letGo();
    EXPECT_FALSE(RunLock::isHeld(path("run.lock")));
    EXPECT_TRUE(nameIsTaken(path("run.lock"))) << "the file stays";
}

// However the run ends, a kill included, the system lets go of its lock: only then may its
// files go.
TEST_F(RunLockTest, IsLetGoWhenItsProcessIsKilled) {
    const std::string lockPath = path("killed.lock");
    const std::string logPath = path("killed.log");
    std::ofstream(logPath) << "log";
    test::ChildProcess run({QStringLiteral("lock"), fromSystemPath(lockPath)});
    ASSERT_EQ(run.readLine(), "held");
    EXPECT_TRUE(RunLock::isHeld(lockPath));
    RunLock::removeEndedRun(lockPath, logPath);
    EXPECT_TRUE(nameIsTaken(logPath)) << "a live run's log stays";
    EXPECT_TRUE(nameIsTaken(lockPath));

    run.kill();
    EXPECT_FALSE(RunLock::isHeld(lockPath));
    RunLock::removeEndedRun(lockPath, logPath);
    EXPECT_FALSE(nameIsTaken(logPath));
    EXPECT_FALSE(nameIsTaken(lockPath));
}

// By the file itself, not its name: another file is not it. Its removal is seen, where a held
// file can be removed at all (Windows keeps it while it is open).
TEST_F(RunLockTest, KnowsItsFileFromAnotherAndWhenItIsRemoved) {
    RunLock lock;
    ASSERT_EQ(lock.claim(path("run.lock"), error), RunLock::Claim::Claimed) << error;
    EXPECT_TRUE(lock.isStillAt(path("run.lock")));
    std::ofstream(path("other.lock")) << "";
    EXPECT_FALSE(lock.isStillAt(path("other.lock")));
    EXPECT_FALSE(lock.isStillAt(path("missing.lock")));

    const bool removed = removeFile(path("run.lock"));
    EXPECT_NE(lock.isStillAt(path("run.lock")), removed);
}

// Removed while held, and the name is free for the next run once it is let go.
TEST_F(RunLockTest, RemovesItsFileAndLetsGo) {
    RunLock lock;
    ASSERT_EQ(lock.claim(path("run.lock"), error), RunLock::Claim::Claimed) << error;
    lock.removeAndLetGo(path("run.lock"));
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(nameIsTaken(path("run.lock")));
    RunLock next;
    EXPECT_EQ(next.claim(path("run.lock"), error), RunLock::Claim::Claimed) << error;
}

} // namespace
} // namespace zeltak
