// The real program on Xvfb with openbox: dock mode follows foreign windows made by this test,
// ignores the program's own windows, stays keep-above, and outlives windows that vanish.

#include "XcbTestDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace std::chrono_literals;
using zeltak::test::PixelRect;
using zeltak::test::pollUntil;
using zeltak::test::XcbTestDisplay;

namespace {

// Runs a command to its end; true when it exited with 0.
bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Clicks at a client position of a window, as the user would, through xdotool.
bool click(xcb_window_t window, int x, int y, int count = 1) {
    return run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                std::to_string(y), "click", "--repeat", std::to_string(count), "--delay", "60",
                "1"});
}

// Where the strip's client area goes when docked to a window with this outer rectangle: the
// strip is frameless then, 291 px (4365 twips) wide, and the twips round to whole pixels.
PixelRect dockedPlace(const PixelRect& outer) {
    const int right = outer.x + outer.width;
    const double leftTwips = right * 15.0 - 950 - 4365;
    const double topTwips = outer.y * 15.0 + 60;
    return {static_cast<int>(std::lround(leftTwips / 15)),
            static_cast<int>(std::lround(topTwips / 15)), 291, 19};
}

bool within1px(const PixelRect& a, const PixelRect& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && a.width == b.width &&
           a.height == b.height;
}

std::string describe(const std::optional<PixelRect>& r) {
    if (!r) {
        return "none";
    }
    std::ostringstream os;
    os << r->x << "," << r->y << " " << r->width << "x" << r->height;
    return os.str();
}

class DockEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XcbTestDisplay::configured()) {
            GTEST_SKIP() << "DISPLAY is not set";
        }
        ASSERT_TRUE(display.ok()) << "no X server answers on DISPLAY=" << XcbTestDisplay::name();
        m_output = ::testing::TempDir() + "zeltak-dock-e2e-output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::string binary = ZELTAK_BINARY;
        char* argv[] = {binary.data(), nullptr};
        ASSERT_EQ(posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        ASSERT_TRUE(pollUntil(
            [&] {
                const auto found = display.clientsNamed("ZELTAK - 00:00:00");
                strip = found.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : found.front();
                return strip != XCB_WINDOW_NONE && display.frameExtents(strip).has_value();
            },
            20s))
            << "the strip did not appear";
    }

    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        std::ifstream in(m_output);
        const std::string output((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        // A vanished window must cost the program nothing, not even a line on the terminal.
        EXPECT_EQ(output.find("XCB error"), std::string::npos) << output;
        std::remove(m_output.c_str());
    }

    bool running() {
        int status = 0;
        return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0;
    }

    xcb_window_t foreign(const std::string& title, int x, int y, int width, int height) {
        const xcb_window_t w = display.createWindow(x, y, width, height);
        display.setNetWmName(w, title);
        EXPECT_TRUE(display.mapAndWait(w)) << title << " was not framed";
        return w;
    }

    bool frameless() {
        const auto e = display.frameExtents(strip);
        return e && *e == std::vector<std::uint32_t>{0, 0, 0, 0};
    }

    // The strip's place while docked (frameless: the client area is the outer window).
    std::optional<PixelRect> stripRect() { return display.clientRect(strip); }

    // Waits until the strip sits where docking to `target` puts it.
    ::testing::AssertionResult docksTo(xcb_window_t target) {
        std::optional<PixelRect> expected;
        const bool placed = pollUntil(
            [&] {
                expected = display.outerRect(target);
                const auto now = stripRect();
                return expected && now && within1px(*now, dockedPlace(*expected));
            },
            5s);
        if (!placed) {
            return ::testing::AssertionFailure()
                   << "strip at " << describe(stripRect()) << ", expected "
                   << describe(expected ? std::optional(dockedPlace(*expected)) : std::nullopt)
                   << " for a window at " << describe(expected);
        }
        if (!display.hasState(strip, "_NET_WM_STATE_ABOVE")) {
            return ::testing::AssertionFailure() << "the docked strip is not keep-above";
        }
        return ::testing::AssertionSuccess();
    }

    // The strip stays where it is for a little over two ticks of the follower.
    ::testing::AssertionResult staysPut() {
        const std::optional<PixelRect> before = stripRect();
        const bool moved = pollUntil(
            [&] {
                const auto now = stripRect();
                return !now || !before || now->x != before->x || now->y != before->y;
            },
            2300ms);
        if (moved) {
            return ::testing::AssertionFailure()
                   << "moved from " << describe(before) << " to " << describe(stripRect());
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult switchMode(bool toDock) {
        // The date label covers client x 4..71, y 4..17.
        if (!click(strip, 30, 10, 2)) {
            return ::testing::AssertionFailure() << "xdotool failed";
        }
        if (!pollUntil([&] { return frameless() == toDock; }, 5s)) {
            return ::testing::AssertionFailure() << "the frame did not switch";
        }
        if (!display.viewable(strip)) {
            return ::testing::AssertionFailure() << "the strip was left unmapped";
        }
        if (!display.hasState(strip, "_NET_WM_STATE_ABOVE") ||
            !display.hasState(strip, "_NET_WM_STATE_SKIP_TASKBAR")) {
            return ::testing::AssertionFailure() << "lost keep-above or skip-taskbar";
        }
        return ::testing::AssertionSuccess();
    }

    XcbTestDisplay display;
    xcb_window_t strip = XCB_WINDOW_NONE;

private:
    pid_t m_pid = -1;
    std::string m_output;
};

TEST_F(DockEndToEnd, FollowsTheFrontWindowAndIgnoresItsOwn) {
    ASSERT_TRUE(display.hasState(strip, "_NET_WM_STATE_ABOVE"));
    const xcb_window_t first = foreign("First foreign window", 400, 300, 500, 200);

    // The switch happens in place: the strip stays mapped and its client area stays put.
    const std::uint32_t structure[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(display.connection(), strip, XCB_CW_EVENT_MASK, structure);
    ASSERT_TRUE(display.activate(strip));
    const std::optional<PixelRect> moveModeClient = stripRect();
    ASSERT_TRUE(switchMode(true));
    const std::optional<PixelRect> dockModeClient = stripRect();
    ASSERT_TRUE(moveModeClient && dockModeClient);
    EXPECT_EQ(dockModeClient->x, moveModeClient->x);
    EXPECT_EQ(dockModeClient->y, moveModeClient->y);

    // Its own window in front: it does not move.
    if (display.activeWindow() == strip) {
        EXPECT_TRUE(staysPut()) << "docked to itself";
    }

    ASSERT_TRUE(display.activate(first));
    EXPECT_TRUE(docksTo(first));
    if (const char* shots = std::getenv("ZELTAK_SHOT_DIR")) {
        run({"import", "-window", "root", std::string(shots) + "/dock.png"});
    }

    // It follows the window it docks to, and the next window activated.
    ASSERT_TRUE(display.moveClient(first, 250, 180));
    EXPECT_TRUE(docksTo(first));
    const xcb_window_t second = foreign("Second — 第二のウィンドウ", 620, 420, 380, 160);
    ASSERT_TRUE(display.activate(second));
    EXPECT_TRUE(docksTo(second));

    // A click on the docked strip leaves the window it docks to active (the time display at
    // client x 74..143 would take the focus of a focusable window).
    ASSERT_TRUE(click(strip, 100, 9));
    EXPECT_FALSE(pollUntil([&] { return display.activeWindow() != second; }, 500ms))
        << "the docked strip took the focus";

    // The log window ("L" at client x 146..163) in front: the strip stays put.
    ASSERT_TRUE(click(strip, 154, 8));
    std::vector<xcb_window_t> logs;
    ASSERT_TRUE(pollUntil(
        [&] {
            logs = display.clientsNamed("ZELTAK - LogView");
            return !logs.empty() && display.viewable(logs.front());
        },
        5s));
    ASSERT_TRUE(display.activate(logs.front()));
    EXPECT_TRUE(staysPut()) << "docked to the log window";
    EXPECT_TRUE(display.hasState(strip, "_NET_WM_STATE_ABOVE"));

    ASSERT_TRUE(display.activate(first));
    EXPECT_TRUE(docksTo(first));

    // No unmap on the way: the frame switch kept the window on screen.
    int unmaps = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection())) {
        if ((event->response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
            reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == strip) {
            ++unmaps;
        }
        std::free(event);
    }
    EXPECT_EQ(unmaps, 0) << "the strip was unmapped";
}

TEST_F(DockEndToEnd, BackToMoveModeBringsTheTitleBarOnScreen) {
    // A window whose frame reaches above the screen: the strip docks at a negative Top.
    const xcb_window_t high = foreign("High window", 500, 200, 400, 150);
    ASSERT_TRUE(switchMode(true));
    ASSERT_TRUE(display.activate(high));
    const auto extents = display.frameExtents(high);
    ASSERT_TRUE(extents.has_value());
    const int titleBar = static_cast<int>((*extents)[2]);
    ASSERT_TRUE(display.moveClient(high, 500, titleBar - 12));
    ASSERT_TRUE(docksTo(high));
    const std::optional<PixelRect> docked = stripRect();
    ASSERT_TRUE(docked && docked->y < 0) << describe(docked);

    ASSERT_TRUE(switchMode(false));
    std::optional<PixelRect> outer;
    EXPECT_TRUE(pollUntil(
        [&] {
            outer = display.outerRect(strip);
            return outer && outer->y == 0;
        },
        5s))
        << "outer window at " << describe(outer);
    const std::optional<PixelRect> client = stripRect();
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->x, docked->x) << "Left is not to be corrected";
    EXPECT_TRUE(display.hasState(strip, "_NET_WM_STATE_ABOVE"));

    // Move mode: the follower leaves it where it is.
    ASSERT_TRUE(display.activate(high));
    EXPECT_TRUE(staysPut());
}

TEST_F(DockEndToEnd, WindowsVanishingWhileDockedLeaveItRunning) {
    const xcb_window_t steady = foreign("Steady window", 300, 250, 600, 220);
    ASSERT_TRUE(switchMode(true));
    ASSERT_TRUE(display.activate(steady));
    ASSERT_TRUE(docksTo(steady));

    // Windows that come to the front and go again at once, over several follower ticks: some
    // vanish between the follower's calls, some after it docked to them, some have a broken
    // title.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::steady_clock::now() - start;
    };
    for (int i = 0; running() && elapsed() < 60s && (i < 300 || elapsed() < 4s); ++i) {
        const xcb_window_t brief = display.createWindow(100 + i % 200, 100 + i % 150, 300, 100);
        display.setNetWmName(brief, i % 3 == 0 ? std::string("\xff\xfe\xe3\x81")
                                               : "Brief " + std::to_string(i));
        xcb_map_window(display.connection(), brief);
        xcb_flush(display.connection());
        pollUntil([&] { return display.frameExtents(brief).has_value(); }, 1s);
        display.activate(brief, 1s);
        if (i % 100 == 50) {
            // Let it dock, then pull the window away from under it; whether it got there in
            // time does not matter here.
            static_cast<void>(docksTo(brief));
        }
        display.destroy(brief);
        display.drainErrors();
    }
    EXPECT_TRUE(running()) << "the program ended";

    // And it still docks.
    ASSERT_TRUE(display.activate(steady));
    EXPECT_TRUE(docksTo(steady));
    EXPECT_TRUE(running());
}

} // namespace
