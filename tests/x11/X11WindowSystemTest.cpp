// The xcb backend against a real X server with openbox, on a connection of the test's own.

#include "X11WindowSystem.h"
#include "XcbTestDisplay.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;
using zeltak::ForegroundWindow;
using zeltak::ScreenRect;
using zeltak::X11WindowSystem;
using zeltak::test::pollUntil;
using zeltak::test::XcbTestDisplay;

namespace {

class X11WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XcbTestDisplay::configured()) {
            GTEST_SKIP() << "DISPLAY is not set";
        }
        ASSERT_TRUE(display.ok()) << "no X server answers on DISPLAY=" << XcbTestDisplay::name();
        windows = std::make_unique<X11WindowSystem>(display.connection(), display.screenNumber());
    }
    void TearDown() override {
        if (display.ok()) {
            // Every request of the backend is checked: no error may reach the event queue.
            EXPECT_EQ(display.drainErrors(), 0);
            EXPECT_EQ(xcb_connection_has_error(display.connection()), 0);
        }
    }

    // Requests this connection sent while `f` ran: xcb numbers every request.
    template <typename F> unsigned requestsDuring(const F& f) {
        const unsigned before = xcb_get_input_focus(display.connection()).sequence;
        f();
        const unsigned after = xcb_get_input_focus(display.connection()).sequence;
        xcb_discard_reply(display.connection(), before);
        xcb_discard_reply(display.connection(), after);
        return after - before - 1;
    }

    xcb_window_t shownWindow(int x, int y, int width, int height) {
        const xcb_window_t w = display.createWindow(x, y, width, height);
        EXPECT_TRUE(display.mapAndWait(w)) << "openbox did not frame the window";
        return w;
    }

    XcbTestDisplay display;
    std::unique_ptr<X11WindowSystem> windows;
};

TEST_F(X11WindowSystemTest, ForegroundWindowFollowsActivation) {
    const xcb_window_t first = shownWindow(100, 100, 200, 100);
    const xcb_window_t second = shownWindow(400, 300, 200, 100);
    ASSERT_TRUE(display.activate(first));
    EXPECT_EQ(windows->GetForegroundWindow(), first);
    ASSERT_TRUE(display.activate(second));
    EXPECT_EQ(windows->GetForegroundWindow(), second);
}

struct TitleCase {
    const char* name;
    std::optional<std::string> netWmName; // UTF8_STRING
    std::optional<std::string> wmName;    // STRING (Latin-1)
    int maxChars;
    std::string expected;
};

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

class WindowTitle : public X11WindowSystemTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTitle, IsReadAndCutByCharacters) {
    const TitleCase& c = GetParam();
    const xcb_window_t w = display.createWindow(50, 50, 120, 60);
    if (c.netWmName) {
        display.setNetWmName(w, *c.netWmName);
    }
    if (c.wmName) {
        display.setWmName(w, *c.wmName);
    }
    const std::optional<std::string> title = windows->GetWindowText(w, c.maxChars);
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(*title, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    X11, WindowTitle,
    ::testing::Values(
        TitleCase{"Utf8MultiByte", "日本語のタイトル — ok", std::nullopt, 250,
                  "日本語のタイトル — ok"},
        TitleCase{"CutAtFiveCharactersNotBytes", "日本語のタイトル", std::nullopt, 5, "日本語のタ"},
        TitleCase{"Cut300To250Characters", repeated("あ", 300), std::nullopt, 250,
                  repeated("あ", 250)},
        TitleCase{"FourByteCharactersCut", repeated("😀", 260), std::nullopt, 250,
                  repeated("😀", 250)},
        TitleCase{"NetWmNamePreferred", "New name", "Old name", 250, "New name"},
        TitleCase{"WmNameFallbackLatin1", std::nullopt, "Caf\xe9 au lait", 250, "Café au lait"},
        TitleCase{"EmptyNetWmNameFallsBack", "", "Legacy", 250, "Legacy"},
        TitleCase{"NoTitleAtAll", std::nullopt, std::nullopt, 250, ""},
        // Qt's decoder makes each byte of a broken sequence one U+FFFD.
        TitleCase{"InvalidUtf8Replaced",
                  "A\xff\xfe"
                  "B\xe3\x81",
                  std::nullopt, 250, "A\uFFFD\uFFFDB\uFFFD\uFFFD"},
        TitleCase{"TruncatedSequenceNotSplit", "\xe3\x81\x82\xe3\x81", std::nullopt, 2,
                  "\u3042\uFFFD"},
        TitleCase{"EndsAtNul", std::string("Left\0Right", 10), std::nullopt, 250, "Left"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11WindowSystemTest, RectangleIncludesTheFrame) {
    const xcb_window_t w = shownWindow(200, 150, 300, 120);
    const auto extents = display.frameExtents(w);
    ASSERT_TRUE(extents.has_value());
    const int l = static_cast<int>((*extents)[0]), r = static_cast<int>((*extents)[1]);
    const int t = static_cast<int>((*extents)[2]), b = static_cast<int>((*extents)[3]);
    ASSERT_GT(t, 0) << "openbox gave the window no title bar";

    const std::optional<ScreenRect> rect = windows->GetWindowRect(w);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(*rect, (ScreenRect{200 - l, 150 - t, 500 + r, 270 + b}));
    // The frame window openbox made says the same.
    const auto frame = display.frameWindowRect(w);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*rect,
              (ScreenRect{frame->x, frame->y, frame->x + frame->width, frame->y + frame->height}));

    // Without _NET_FRAME_EXTENTS (some window managers set none) the frame window tells.
    display.deleteProperty(w, "_NET_FRAME_EXTENTS");
    EXPECT_EQ(windows->GetWindowRect(w), rect);
}

TEST_F(X11WindowSystemTest, UnmanagedWindowIsItsOwnRectangle) {
    const xcb_window_t w = display.createWindow(30, 40, 80, 50, /*overrideRedirect=*/true);
    xcb_map_window(display.connection(), w);
    xcb_flush(display.connection());
    ASSERT_TRUE(pollUntil([&] { return display.viewable(w); }, 5s));
    EXPECT_EQ(windows->GetWindowRect(w), (ScreenRect{30, 40, 110, 90}));
}

TEST_F(X11WindowSystemTest, VanishedWindowAnswersNone) {
    const xcb_window_t w = shownWindow(100, 100, 100, 100);
    display.destroy(w);
    // The destroyed one, and an id no client holds.
    for (const xcb_window_t gone : {w, xcb_window_t{0x7ffffff0}}) {
        EXPECT_EQ(windows->GetWindowText(gone, 250), std::nullopt);
        EXPECT_EQ(windows->GetWindowRect(gone), std::nullopt);
        EXPECT_FALSE(windows->setTopMost(gone, true));
        EXPECT_FALSE(windows->setSkipTaskbar(gone));
        EXPECT_FALSE(windows->setStatesBeforeMap(gone, true));
    }
    EXPECT_EQ(windows->GetWindowText(0, 250), std::nullopt);
    EXPECT_EQ(windows->GetWindowRect(0), std::nullopt);
}

TEST_F(X11WindowSystemTest, KeepAboveAndSkipTaskbarAreReadBack) {
    const xcb_window_t w = shownWindow(300, 200, 150, 80);
    const std::optional<ScreenRect> before = windows->GetWindowRect(w);
    ASSERT_TRUE(before.has_value());

    ASSERT_TRUE(windows->setTopMost(w, true));
    EXPECT_TRUE(pollUntil([&] { return display.hasState(w, "_NET_WM_STATE_ABOVE"); }, 5s));
    EXPECT_EQ(windows->GetWindowRect(w), before) << "keep-above moved the window";

    ASSERT_TRUE(windows->setTopMost(w, false));
    EXPECT_TRUE(pollUntil([&] { return !display.hasState(w, "_NET_WM_STATE_ABOVE"); }, 5s));

    ASSERT_TRUE(windows->setSkipTaskbar(w));
    EXPECT_TRUE(pollUntil([&] { return display.hasState(w, "_NET_WM_STATE_SKIP_TASKBAR"); }, 5s));
    EXPECT_EQ(windows->GetWindowRect(w), before);
}

// The follower's query guesses the front window from its last answer: a repeat, a switch and
// a switch back all answer as the single calls do.
TEST_F(X11WindowSystemTest, ForegroundQueryAnswersAsTheSingleCalls) {
    const xcb_window_t first = shownWindow(100, 100, 200, 100);
    const xcb_window_t second = shownWindow(400, 300, 250, 120);
    display.setNetWmName(first, "First");
    display.setWmName(second, "Second");
    for (const xcb_window_t w : {first, first, second, first}) {
        ASSERT_TRUE(display.activate(w));
        const ForegroundWindow front = windows->queryForeground(250);
        EXPECT_EQ(front.handle, w);
        ASSERT_TRUE(front.rect.has_value());
        EXPECT_EQ(front.rect, windows->GetWindowRect(w));
        EXPECT_EQ(front.title, windows->GetWindowText(w, 250));
    }
    EXPECT_EQ(windows->queryForeground(250).title, "First");
}

// A front window that is gone, or an id nobody holds, answers none for title and rectangle,
// the guess about last second's window included; no error reaches the event queue (TearDown).
TEST_F(X11WindowSystemTest, ForegroundQueryOnAVanishedWindowAnswersNone) {
    const xcb_window_t w = shownWindow(100, 100, 200, 100);
    ASSERT_TRUE(display.activate(w));
    ASSERT_TRUE(windows->queryForeground(250).rect.has_value());
    display.destroy(w);
    const xcb_atom_t active = display.atom("_NET_ACTIVE_WINDOW");
    for (const xcb_window_t gone : {w, xcb_window_t{0x7ffffff0}}) {
        // Named as active, as a window manager may for a moment after the window went.
        xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, display.root(), active,
                            XCB_ATOM_WINDOW, 32, 1, &gone);
        xcb_flush(display.connection());
        const ForegroundWindow front = windows->queryForeground(250);
        EXPECT_EQ(front.handle, gone);
        EXPECT_EQ(front.title, std::nullopt);
        EXPECT_EQ(front.rect, std::nullopt);
    }
    const xcb_window_t none = XCB_WINDOW_NONE;
    xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, display.root(), active,
                        XCB_ATOM_WINDOW, 32, 1, &none);
    xcb_flush(display.connection());
    EXPECT_EQ(windows->queryForeground(250).handle, 0u);
}

// Keep-above once a second costs nothing while the window manager has it, and is asked for
// again as soon as it is lost.
TEST_F(X11WindowSystemTest, KeepAboveIsAskedForOnlyWhenNotSet) {
    const xcb_window_t own = shownWindow(300, 200, 150, 80);
    const xcb_window_t front = shownWindow(100, 100, 400, 300);
    ASSERT_TRUE(display.activate(front));
    const auto tick = [&] {
        windows->queryForeground(250);
        EXPECT_TRUE(windows->setTopMost(own, true));
    };
    ASSERT_TRUE(windows->setTopMost(own, true));
    ASSERT_TRUE(pollUntil([&] { return display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));
    const unsigned queryOnly = requestsDuring([&] { windows->queryForeground(250); });
    EXPECT_EQ(requestsDuring(tick), queryOnly) << "keep-above was asked for although set";

    ASSERT_TRUE(windows->setTopMost(own, false)); // lost, as far as the next tick can tell
    ASSERT_TRUE(pollUntil([&] { return !display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));
    EXPECT_GT(requestsDuring(tick), queryOnly);
    EXPECT_TRUE(pollUntil([&] { return display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));
    // Without a reading just before, the request always goes out.
    EXPECT_GT(requestsDuring([&] { EXPECT_TRUE(windows->setTopMost(own, true)); }), 0u);
}

TEST_F(X11WindowSystemTest, StatesBeforeTheMapAreWhatTheWindowManagerTakes) {
    const xcb_window_t w = display.createWindow(120, 120, 150, 80);
    // A state set by someone else stays; keep-above comes and goes as asked.
    const xcb_atom_t sticky = display.atom("_NET_WM_STATE_STICKY");
    xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, w,
                        display.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &sticky);
    ASSERT_TRUE(windows->setStatesBeforeMap(w, false));
    EXPECT_FALSE(display.hasState(w, "_NET_WM_STATE_ABOVE"));
    ASSERT_TRUE(windows->setStatesBeforeMap(w, true));
    ASSERT_TRUE(windows->setStatesBeforeMap(w, true)); // no duplicates either
    EXPECT_EQ(display.property32(w, display.atom("_NET_WM_STATE"), XCB_ATOM_ATOM),
              (std::vector<std::uint32_t>{sticky, display.atom("_NET_WM_STATE_SKIP_TASKBAR"),
                                          display.atom("_NET_WM_STATE_SKIP_PAGER"),
                                          display.atom("_NET_WM_STATE_ABOVE")}));

    ASSERT_TRUE(display.mapAndWait(w));
    for (const char* state :
         {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}) {
        EXPECT_TRUE(display.hasState(w, state)) << state;
    }
    // Once mapped, the property is the window manager's.
    EXPECT_FALSE(windows->setStatesBeforeMap(w, false));
    EXPECT_TRUE(display.hasState(w, "_NET_WM_STATE_ABOVE"));
}

// The strip writes its states before the map and then asks for them as every program must
// once it is mapped: those requests are the ones just written, so nothing goes out; another
// state, or another window, is asked for.
TEST_F(X11WindowSystemTest, StatesJustWrittenBeforeTheMapAreNotAskedForAgain) {
    const xcb_window_t w = display.createWindow(120, 120, 150, 80);
    const xcb_window_t other = shownWindow(300, 300, 100, 60);
    ASSERT_TRUE(windows->setStatesBeforeMap(w, true));
    xcb_map_window(display.connection(), w);
    xcb_flush(display.connection());
    bool skipped = false;
    bool above = false;
    EXPECT_EQ(requestsDuring([&] {
                  skipped = windows->setSkipTaskbar(w);
                  above = windows->setTopMost(w, true);
              }),
              0u);
    EXPECT_TRUE(skipped);
    EXPECT_TRUE(above);
    EXPECT_GT(requestsDuring([&] { EXPECT_TRUE(windows->setSkipTaskbar(other)); }), 0u);
    ASSERT_TRUE(pollUntil([&] { return display.viewable(w); }, 5s));
    EXPECT_TRUE(display.hasState(w, "_NET_WM_STATE_ABOVE"));
    EXPECT_GT(requestsDuring([&] { EXPECT_TRUE(windows->setTopMost(w, false)); }), 0u);
    EXPECT_TRUE(pollUntil([&] { return !display.hasState(w, "_NET_WM_STATE_ABOVE"); }, 5s));
    EXPECT_TRUE(display.hasState(w, "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST(X11WindowSystemNoServer, BrokenConnectionAnswersNone) {
    // A connection that failed to open: every call answers "none".
    xcb_connection_t* broken = xcb_connect("127.0.0.1:65000", nullptr);
    ASSERT_NE(xcb_connection_has_error(broken), 0);
    {
        X11WindowSystem windows(broken, 0);
        EXPECT_EQ(windows.GetForegroundWindow(), 0u);
        EXPECT_EQ(windows.GetWindowText(1, 250), std::nullopt);
        EXPECT_EQ(windows.GetWindowRect(1), std::nullopt);
        EXPECT_FALSE(windows.setTopMost(1, true));
        EXPECT_FALSE(windows.setStatesBeforeMap(1, true));
    }
    xcb_disconnect(broken);
}

} // namespace
