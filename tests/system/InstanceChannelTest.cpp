#include "InstanceChannel.h"

#include "ChildProcess.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zeltak {
namespace {

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Where the channel is a socket in the session's folder, a session of the test's own.
        ASSERT_TRUE(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qputenv("DISPLAY", ":7.0");
    }

    QTemporaryDir runtime;
};

// Each case its own slots, high ones: where the channel is named by user and session alone
// (Windows), cases that run at once, or a strip of the user's, would meet on slot 0.
constexpr int Lines = 20;
constexpr int Killed = 21;
constexpr int Overlong = 22;

// A start finds the instance that listens in another process and sends it a line; a slot no
// one listens at is free.
TEST_F(InstanceChannelTest, ALineReachesTheInstanceInAnotherProcess) {
    test::ChildProcess first({QStringLiteral("listen"), QString::number(Lines)});
    ASSERT_EQ(first.readLine(), "listening");
    InstanceChannel start;
    ASSERT_TRUE(start.isAvailable());
    {
        const InstanceChannel::SlotChoice choosing(start);
        EXPECT_TRUE(start.reaches(Lines, "raise"));
        EXPECT_FALSE(start.reaches(Lines + 10, QByteArray()));
    }
    EXPECT_EQ(first.readLine(), "raise");
}

// What a killed run listened at is free again, and the next instance there is reached.
TEST_F(InstanceChannelTest, TheSlotOfAKilledRunIsTakenOver) {
    test::ChildProcess crashed({QStringLiteral("listen"), QString::number(Killed)});
    ASSERT_EQ(crashed.readLine(), "listening");
    crashed.kill();

    InstanceChannel next;
    EXPECT_FALSE(next.reaches(Killed, QByteArray()));
    ASSERT_TRUE(next.listen(Killed));
    QSignalSpy received(&next, &InstanceChannel::lineReceived);
    InstanceChannel start;
    EXPECT_TRUE(start.reaches(Killed, "raise"));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toByteArray(), "raise");
}

// A sender of more than a line's worth without a line end is hung up on, unheard; the
// instance goes on listening, and lines come one by one.
TEST_F(InstanceChannelTest, AnOverlongLineIsCutOffAndTheInstanceListensOn) {
    InstanceChannel instance;
    ASSERT_TRUE(instance.listen(Overlong));
    QSignalSpy received(&instance, &InstanceChannel::lineReceived);
    InstanceChannel start;
    EXPECT_TRUE(start.reaches(Overlong, QByteArray(InstanceChannel::MaxLineBytes * 3, 'x')));
    EXPECT_FALSE(received.wait(500));

    EXPECT_TRUE(start.reaches(Overlong, "one\ntwo"));
    while (received.size() < 2 && received.wait(5000)) {
    }
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.at(0).at(0).toByteArray(), "one");
    EXPECT_EQ(received.at(1).at(0).toByteArray(), "two");
}

} // namespace
} // namespace zeltak
