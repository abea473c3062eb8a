/*
 * Exercises SingleInstance against real Unix sockets, file locks and forked processes in temporary
 * folders. The fixtures set the environment that decides the socket's path before an instance is
 * made, and work out the same path by hand, so that a test can plant a dead, busy or foreign
 * socket exactly where the instance will look. Several instances in one process play the
 * successive starts of the program. What the first one hears shows as its raiseRequested signal,
 * for which the tests run the event loop. Parts that need a second user run only as root and are
 * skipped otherwise.
 */
#include "SingleInstance.h"
#include "CaseName.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using zeltak::SingleInstance;

namespace {

// Each test gets a fixture object of its own, and with it a fresh runtime folder, so no socket or
// lock is carried from one test to the next.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // The screen number is dropped and the colon replaced, so ":7.0" appears as "_7" in the
        // paths below.
        qputenv("DISPLAY", ":7.0");
    }

    // Has to match the name the program chooses. For user 1000, slot 0 is "zeltak-1000-_7" and
    // slot 2 is "zeltak-1000-_7-2"; slot 0 carries no number.
    QByteArray socketPath(int slot = 0) const {
        QByteArray path =
            QFile::encodeName(runtime.path()) + "/zeltak-" + QByteArray::number(getuid()) + "-_7";
        return slot == 0 ? path : path + '-' + QByteArray::number(slot);
    }

    // A socket bound at the slot's path; listening with the given backlog, or, with none,
    // closed again as a crashed run leaves it.
    int bindAt(const QByteArray& path, int backlog) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed, so the copied path is followed by its terminating zero.
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        // Closing does not remove the name from the folder: the socket file stays, and connecting
        // to it is refused.
        if (backlog < 0) {
            ::close(fd);
            return -1;
        }
        EXPECT_EQ(::listen(fd, backlog), 0);
        return fd;
    }

    // Returns the connected socket, which the caller closes, or -1. With nonBlocking, a full
    // backlog makes the call fail at once instead of waiting for room.
    int connectTo(const QByteArray& path, bool nonBlocking = false) {
        const int fd =
            ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Tells a socket left alone from one removed and bound again under the same name. 0 stands for
    // nothing there; lstat() looks at a link itself, not at its target.
    static ino_t inodeOf(const QByteArray& path) {
        struct stat info {};
        return ::lstat(path.constData(), &info) == 0 ? info.st_ino : 0;
    }

    QTemporaryDir runtime;
};

TEST_F(SingleInstanceTest, ASecondStartRaisesTheFirstThroughAPrivateSocket) {
    SingleInstance first;
    ASSERT_TRUE(first.claimOrRaiseRunning());
    EXPECT_EQ(first.slot(), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(socketPath().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may connect: on Linux that takes write permission on the socket file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second;
    EXPECT_FALSE(second.claimOrRaiseRunning());
    // wait() runs the event loop and counts only signals that come while it runs, up to 5 s.
    EXPECT_TRUE(raised.wait(5000));
    EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, OnlyARaiseLineRaisesAndAnOverlongRequestIsCutOff) {
    SingleInstance first;
    ASSERT_TRUE(first.claimOrRaiseRunning());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    const int talker = connectTo(socketPath());
    ASSERT_GE(talker, 0);
    // Two whole lines that must not raise, one of them merely beginning with "raise", then the
    // start of a real request whose rest comes in a second write.
    const QByteArray lines = "hello\nraise now\nrais";
    ASSERT_EQ(::write(talker, lines.constData(), lines.size()), lines.size());
    // Gives the instance the chance to read "rais" by itself, so that it has to keep the
    // unfinished line until "e\n" arrives.
    QCoreApplication::processEvents();
    ASSERT_EQ(::write(talker, "e\n", 2), 2);
    EXPECT_TRUE(raised.wait(5000));
    // Exactly one: neither "hello" nor "raise now" was taken for a request.
    EXPECT_EQ(raised.count(), 1);
    ::close(talker);

    const int flooder = connectTo(socketPath());
    ASSERT_GE(flooder, 0);
    // Long enough to pass the limit for a request, and without the line end that would complete
    // one.
    const QByteArray noLineEnd(200, 'x');
    ASSERT_EQ(::write(flooder, noLineEnd.constData(), noLineEnd.size()), noLineEnd.size());
    // The instance hangs up on it, its bytes unread: reading sees a reset.
    QElapsedTimer clock;
    clock.start();
    char byte;
    ssize_t got = -1;
    ::fcntl(flooder, F_SETFL, O_NONBLOCK);
    // EAGAIN means the connection is still open, so the loop lets the instance work for up to 20
    // ms and looks again. It ends on end of file, on another error or after 5 s.
    while (clock.elapsed() < 5000 && (got = ::read(flooder, &byte, 1)) < 0 && errno == EAGAIN) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // 0 is an orderly close, ECONNRESET a close with bytes left unread. After a timeout errno is
    // still EAGAIN, and the check fails.
    EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << std::strerror(errno);
    ::close(flooder);
    EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, ASocketACrashedRunLeftIsTakenOver) {
    bindAt(socketPath(), -1);
    // Makes sure the dead socket file is really there; without it the test would only repeat a
    // plain first start.
    ASSERT_NE(inodeOf(socketPath()), 0u);

    SingleInstance next;
    EXPECT_TRUE(next.claimOrRaiseRunning());
    EXPECT_EQ(next.slot(), 0);
    // The socket there now is the new instance's.
    SingleInstance after;
    // A refused claim shows that someone answers at the path now, which the dead socket could not
    // do.
    EXPECT_FALSE(after.claimOrRaiseRunning());
}

TEST_F(SingleInstanceTest, ASocketThatDoesNotAnswerInTimeIsLeftAlone) {
    // A listener that accepts nobody, its backlog full: like an instance too busy to answer.
    const int busy = bindAt(socketPath(), 0);
    // The connections are kept open so that they hold their places in the backlog while the
    // instance tries.
    std::vector<int> waiting;
    // Non-blocking, so the first connection that finds no room fails instead of hanging the test.
    // Eight that all succeed mean the backlog never filled, which the assertion below reports.
    for (int i = 0; i < 8; ++i) {
        const int fd = connectTo(socketPath(), true);
        if (fd < 0) {
            break;
        }
        waiting.push_back(fd);
    }
    ASSERT_LT(waiting.size(), 8u) << "the backlog did not fill";
    const ino_t before = inodeOf(socketPath());

    SingleInstance next;
    EXPECT_FALSE(next.claimOrRaiseRunning());
    // The same inode means the socket was neither removed nor replaced: silence is not taken for a
    // crash.
    EXPECT_EQ(inodeOf(socketPath()), before);
    for (const int fd : waiting) {
        ::close(fd);
    }
    ::close(busy);
}

TEST_F(SingleInstanceTest, FurtherStripsTakeTheLowestFreeSlotAndFreeItAtTheEnd) {
    SingleInstance first;
    ASSERT_TRUE(first.claimOrRaiseRunning());
    bindAt(socketPath(1), -1); // slot 1 left by a crash: free
    {
        SingleInstance second;
        // Slot 0 is held by a live instance and slot 1 only by a dead socket, so 1 is the lowest
        // free one. The third finds 0 and 1 live and gets 2.
        second.claimFreeSlot();
        EXPECT_EQ(second.slot(), 1);
        SingleInstance third;
        third.claimFreeSlot();
        EXPECT_EQ(third.slot(), 2);
    }
    // Both instances ended with the block above and took their socket files with them.
    EXPECT_EQ(inodeOf(socketPath(1)), 0u);
    EXPECT_EQ(inodeOf(socketPath(2)), 0u);
    SingleInstance again;
    again.claimFreeSlot();
    // Slot 1 is given out again, since the first instance still holds 0.
    EXPECT_EQ(again.slot(), 1);
}

TEST_F(SingleInstanceTest, AStartWaitsForAnotherThatIsChoosingItsSlot) {
    const QByteArray lockPath = socketPath() + ".lock";
    // flock() belongs to the open file, not to the process, so a lock taken through this
    // descriptor also holds off an instance in the same process that opens the file itself.
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::atomic<bool> released = false;
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Set before the unlock: a claim that got past the lock is then sure to find it true. The
        // other way round, the check below could come too early.
        released = true;
        ::flock(held, LOCK_UN);
    });
    SingleInstance next;
    EXPECT_TRUE(next.claimOrRaiseRunning());
    EXPECT_TRUE(released);
    holder.join();
    ::close(held);
}

// A listening socket of process `as` (a user id: forked, setuid) at path; reports through the
// returned pipe first "l" once it listens, then every byte a client sent it within 3 s.
struct ForeignListener {
    // Uses EXPECT throughout, as gtest's ASSERT macros return from the function and cannot stand
    // in a constructor.
    ForeignListener(const QByteArray& path, uid_t as) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            // The group goes first, because after setuid() the process has no right left to change
            // it. The child leaves through _exit(), so that it does not run the test program's own
            // exit handlers.
            if (::setgid(as) != 0 || ::setuid(as) != 0) {
                ::_exit(2);
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(path.constData(), 0777) != 0 || ::listen(fd, 4) != 0) {
                ::_exit(3);
            }
            // Sent only after listen(), so once the constructor has read it, a client can connect.
            [[maybe_unused]] ssize_t n = ::write(ends[1], "l", 1);
            // Limits accept() and each recv() to 3 s, so the child ends by itself even if nobody
            // comes.
            const timeval wait{3, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            const int client = ::accept(fd, nullptr, nullptr);
            char buffer[64];
            ssize_t got = 0;
            if (client >= 0) {
                ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                while ((got = ::recv(client, buffer, sizeof buffer, 0)) > 0) {
                    n = ::write(ends[1], buffer, static_cast<size_t>(got));
                }
            }
            ::_exit(0);
        }
        ::close(ends[1]);
        // The parent's copy of the write end is closed by now. Were it still open, received()
        // would never see the end of the pipe.
        report = ends[0];
        char listening = 0;
        // If the child gave up before listening, the pipe closes and this reads 0 bytes, which
        // fails the test here.
        EXPECT_EQ(::read(report, &listening, 1), 1);
    }
    // All it was sent, once it is through.
    std::string received() {
        // Blocks until the child has ended, then collects its exit status and closes the pipe, so
        // it can be called only once.
        std::string all;
        char buffer[64];
        ssize_t got;
        while ((got = ::read(report, buffer, sizeof buffer)) > 0) {
            all.append(buffer, static_cast<size_t>(got));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(report);
        return all;
    }
    pid_t pid = -1;
    int report = -1;
};

// Serves as user id and group id alike.
constexpr uid_t Nobody = 65534;

// Without XDG_RUNTIME_DIR: a folder of this user's own in the temp folder, 0700, however it was
// found; one that is anything else is refused, and the program runs on without a socket.
class NoRuntimeFolderTest : public SingleInstanceTest {
protected:
    void SetUp() override {
        // The base comes first, since it sets XDG_RUNTIME_DIR, which is then taken away again;
        // DISPLAY stays as it set it.
        SingleInstanceTest::SetUp();
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    }
    // Later tests make their temporary folders under TMPDIR too, and this one is deleted with the
    // fixture.
    void TearDown() override { qunsetenv("TMPDIR"); }
    QString own() const { return temp.path() + QStringLiteral("/zeltak-%1").arg(getuid()); }
    QByteArray socketIn(const QString& folder) const {
        return QFile::encodeName(folder) + "/zeltak-" + QByteArray::number(getuid()) + "-_7";
    }
    // The permission bits with setuid, setgid and sticky, or 01 when there is nothing at the path,
    // a value that no check here expects.
    static unsigned modeOf(const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 01;
    }
    QTemporaryDir temp;
};

TEST_F(NoRuntimeFolderTest, APrivateFolderOfItsOwnHoldsTheSocket) {
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "there already, open to all" : "made anew");
        if (there) {
            QDir().mkpath(own());
            ::chmod(QFile::encodeName(own()).constData(), 0777);
        }
        // With no umask to narrow anything, 0700 can only come from the program's own doing.
        const mode_t umaskBefore = ::umask(0);
        {
            SingleInstance first;
            ASSERT_TRUE(first.claimOrRaiseRunning());
            // In the second round the folder stood at 0777, so it has to be tightened, not just
            // accepted.
            EXPECT_EQ(modeOf(own()), 0700u);
            struct stat info {};
            ASSERT_EQ(::lstat(socketIn(own()).constData(), &info), 0);
            EXPECT_TRUE(S_ISSOCK(info.st_mode));
            QSignalSpy raised(&first, &SingleInstance::raiseRequested);
            SingleInstance second;
            EXPECT_FALSE(second.claimOrRaiseRunning());
            EXPECT_TRUE(raised.wait(5000));
        }
        ::umask(umaskBefore);
        // Clears the folder away, so that the second round sets up its own from nothing.
        QDir(own()).removeRecursively();
    }
}

TEST_F(NoRuntimeFolderTest, AFolderThatIsNotThisUsersIsRefused) {
    // A link to a folder of someone's choosing, with a socket planted there that would take
    // every "raise".
    QTemporaryDir elsewhere;
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                        QFile::encodeName(own()).constData()),
              0);
    // A live listener, so that a start which followed the link would really connect and be
    // noticed.
    const int planted = bindAt(socketIn(elsewhere.path()), 4);
    testing::internal::CaptureStderr();
    SingleInstance start;
    // True although there is no socket: the program runs on as if it were the first.
    EXPECT_TRUE(start.claimOrRaiseRunning());
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(own().toStdString()), std::string::npos) << told;
    // One line, naming the folder, is all the user is told.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    // A listening socket is readable when a connection is waiting. With a timeout of 0, poll()
    // answers at once, and 0 means that nobody connected.
    pollfd waiting{planted, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "the planted socket was reached";
    ::close(planted);

    if (::geteuid() != 0) {
        GTEST_SKIP() << "a folder of another user's needs root to make; as any other user only "
                        "the link is tried";
    }
    ::unlink(QFile::encodeName(own()).constData());
    ::chmod(QFile::encodeName(temp.path()).constData(), 0711); // the other user's way in
    // The link had to go first, as mkdir() fails on a name that is taken, even by a link.
    ASSERT_TRUE(QDir().mkdir(own()));
    ASSERT_EQ(::chown(QFile::encodeName(own()).constData(), Nobody, Nobody), 0);
    ::chmod(QFile::encodeName(own()).constData(), 0777);
    // Their lock, held: no start waits for it.
    const QByteArray lockPath = socketIn(own()) + ".lock";
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_EQ(::fchown(held, Nobody, Nobody), 0);
    // Held until after the claim, so a start that waited for this lock would hang; the limit of 4
    // s below catches slower ways of waiting.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ForeignListener theirs(socketIn(own()), Nobody);
    QElapsedTimer took;
    took.start();
    testing::internal::CaptureStderr();
    SingleInstance next;
    EXPECT_TRUE(next.claimOrRaiseRunning());
    testing::internal::GetCapturedStderr();
    EXPECT_LT(took.elapsed(), 4000);
    ::close(held);
    ::kill(theirs.pid, SIGTERM);
    // Whatever the child passed on before it was killed would still be in the pipe, so an empty
    // answer means it was sent nothing.
    EXPECT_EQ(theirs.received(), "");
}

// A socket in the runtime folder that another user listens on (root could put one there) is
// not ours: it hears nothing, and this start takes the slot.
TEST_F(SingleInstanceTest, ASocketOfAnotherUserHearsNoRaise) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to listen as another user; the peer check is then untested";
    }
    // The other user may make a socket in this folder.
    QTemporaryDir shared;
    ::chmod(QFile::encodeName(shared.path()).constData(), 0777);
    // The fixture's own runtime folder is open to this user alone, so the other user could not
    // reach a socket inside it.
    ASSERT_FALSE(shared.path().startsWith(runtime.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
    // Spelled out because socketPath() still points into the fixture's folder.
    const QByteArray path =
        QFile::encodeName(shared.path()) + "/zeltak-" + QByteArray::number(getuid()) + "-_7";
    ForeignListener theirs(path, Nobody);
    {
        SingleInstance start;
        EXPECT_TRUE(start.claimOrRaiseRunning());
        EXPECT_EQ(start.slot(), 0);
    }
    // With no client the child waits out its 3 s in accept(), and this call waits along with it.
    EXPECT_EQ(theirs.received(), "");
}

// The socket's name carries the display, so that a user's sessions on different displays
// each have their own strip, and ":0" and ":0.0" share one.
struct Session {
    const char* name;
    const char* display;
    const char* wayland;
    // The part of the socket's file name that follows the user id.
    const char* inPath;
};

// gtest finds this by the argument's type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Session& session, std::ostream* os) {
    *os << session.name;
}

class SessionNameTest : public ::testing::TestWithParam<Session> {};

TEST_P(SessionNameTest, TheSocketIsNamedAfterTheDisplay) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // An empty string in the table sets the variable to nothing rather than removing it.
    qputenv("DISPLAY", GetParam().display);
    qputenv("WAYLAND_DISPLAY", GetParam().wayland);
    {
        SingleInstance instance;
        ASSERT_TRUE(instance.claimOrRaiseRunning());
        const QString expected =
            QStringLiteral("zeltak-%1-%2").arg(getuid()).arg(QString::fromUtf8(GetParam().inPath));
        // Sockets count as system files for QDir, so the message on failure can list those that
        // were made instead.
        EXPECT_TRUE(QFileInfo::exists(runtime.filePath(expected)))
            << "no " << expected.toStdString() << " in "
            << QDir(runtime.path()).entryList(QDir::System).join(u' ').toStdString();
    }
    // The other fixtures set DISPLAY themselves but not this one, so it must not be left behind.
    qunsetenv("WAYLAND_DISPLAY");
}

// "host.example:12.3" loses its screen ".3", then every character other than a letter or digit
// becomes "_", giving "host_example_12". A dot cuts only before a number and after a colon, so
// ":1.x" and "a.1" stay whole. The "é" is two bytes but one character, and gives one "_".
// WAYLAND_DISPLAY is used where DISPLAY is empty, and "none" where both are.
const Session sessions[] = {
    {"LocalDisplay", ":0", "", "_0"},
    {"ScreenOfADisplay", ":0.0", "", "_0"},
    {"RemoteScreen", "host.example:12.3", "", "host_example_12"},
    {"NotAScreenNumber", ":1.x", "", "_1_x"},
    {"DotWithoutDisplayNumber", "a.1", "", "a_1"},
    {"WaylandOnly", "", "wayland-1", "wayland_1"},
    {"NoDisplayAtAll", "", "", "none"},
    {"NonAsciiIsReplaced", ":9\xc3\xa9", "", "_9_"},
};
INSTANTIATE_TEST_SUITE_P(Displays, SessionNameTest, ::testing::ValuesIn(sessions),
                         zeltak::test::caseName);

} // namespace
