// The xcb backend against a real X server with openbox, on a connection of the test's own.

#include "X11WindowSystem.h"
#include "CaseName.h"
#include "XcbTestDisplay.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace std::chrono_literals;
using zeltak::ForegroundWindow;
using zeltak::ScreenRect;
using zeltak::X11WindowSystem;
using zeltak::test::pollUntil;
using zeltak::test::XcbTestDisplay;

namespace {

// What Qt selects on its own windows and on the root, for the windows that stand for ours.
constexpr std::uint32_t ToolkitMask =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_EXPOSURE;
constexpr std::uint32_t ToolkitRootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;

// Marks a window as the window manager does one it manages (ICCCM WM_STATE, NormalState), for
// a window the test keeps out of openbox's hands.
void setManaged(XcbTestDisplay& display, xcb_window_t window) {
    const xcb_atom_t wmState = display.atom("WM_STATE");
    const std::uint32_t normal[] = {1, XCB_WINDOW_NONE};
    xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32,
                        2, normal);
    display.sync();
}

void setWindowType(XcbTestDisplay& display, xcb_window_t window,
                   std::initializer_list<const char*> types) {
    std::vector<xcb_atom_t> atoms;
    for (const char* type : types) {
        atoms.push_back(display.atom(type));
    }
    xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, window,
                        display.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    display.sync();
}

class X11WindowSystemTest : public ::testing::Test {
public:
    void SetUp() override {
        if (!XcbTestDisplay::configured()) {
            GTEST_SKIP() << "DISPLAY is not set";
        }
        ASSERT_TRUE(display.ok()) << "no X server answers on DISPLAY=" << XcbTestDisplay::name();
        ASSERT_TRUE(client.ok());
        display.selectEvents(display.root(), ToolkitRootMask);
        windows = std::make_unique<X11WindowSystem>(display.connection(), display.screenNumber());
        ASSERT_TRUE(windows->start());
    }
    void TearDown() override {
        if (display.ok()) {
            // Every request of the backend is checked: no error may reach the event queue.
            EXPECT_EQ(m_errors + display.drainErrors(), 0);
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

    // Hands the backend every event that has reached the connection so far, as Qt's event
    // filter does between two ticks.
    void feedEvents() {
        display.sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection())) {
            if (event->response_type == 0) {
                ++m_errors;
            }
            windows->handleEvent(event);
            std::free(event);
        }
    }
    // One tick of the dock follower.
    ForegroundWindow query() {
        feedEvents();
        return windows->queryForeground(250);
    }

    // A window of ours (this connection's), with the toolkit's mask or another.
    xcb_window_t shownWindow(int x, int y, int width, int height, std::uint32_t mask = 0) {
        const xcb_window_t w = display.createWindow(x, y, width, height, false, mask);
        EXPECT_TRUE(display.mapAndWait(w)) << "openbox did not frame the window";
        return w;
    }
    // Another application's window.
    xcb_window_t clientWindow(int x, int y, int width, int height) {
        const xcb_window_t w = client.createWindow(x, y, width, height);
        EXPECT_TRUE(client.mapAndWait(w)) << "openbox did not frame the window";
        return w;
    }

    // Until openbox has let go of a window that went and given the focus to the next one: it
    // names the active window only once the focus has moved, so a name written before then
    // would be overwritten.
    void waitForFocusOn(xcb_window_t next) {
        ASSERT_TRUE(pollUntil([&] { return display.activeWindow() == next; }, 5s));
    }

    XcbTestDisplay display; // the toolkit's connection
    XcbTestDisplay client;  // another application's
    std::unique_ptr<X11WindowSystem> windows;

private:
    int m_errors = 0;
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
    zeltak::test::caseName);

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
        EXPECT_FALSE(windows->setStatesBeforeMap(gone, true, true));
        EXPECT_FALSE(windows->setOnAllDesktops(gone));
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
        const ForegroundWindow front = query();
        EXPECT_EQ(front.handle, w);
        ASSERT_TRUE(front.rect.has_value());
        EXPECT_EQ(front.rect, windows->GetWindowRect(w));
        EXPECT_EQ(front.title, windows->GetWindowText(w, 250));
    }
    EXPECT_EQ(query().title, "First");
}

// Every window of the toolkit's connection is ours, whatever its title; another client's never
// is, even when it is titled like ours.
TEST_F(X11WindowSystemTest, OwnWindowsAreKnownByTheirConnection) {
    const xcb_window_t dialog = shownWindow(100, 100, 200, 100);
    const xcb_window_t other = clientWindow(400, 300, 250, 120);
    display.setNetWmName(dialog, "Open");
    client.setNetWmName(other, "ZELTAK - LogView");
    for (const auto& [w, ours] : {std::pair{dialog, true}, std::pair{other, false}}) {
        ASSERT_TRUE(display.activate(w));
        const ForegroundWindow front = query();
        EXPECT_EQ(front.handle, w);
        EXPECT_EQ(front.ours, ours) << std::hex << w;
        EXPECT_EQ(windows->isOwnWindow(w), ours);
        EXPECT_EQ(requestsDuring([&, w = w] { windows->isOwnWindow(w); }), 0u);
    }
    EXPECT_FALSE(windows->isOwnWindow(0));
}

// A front window that is gone, or an id nobody holds, answers none for title and rectangle,
// the guess about last second's window included; no error reaches the event queue (TearDown).
TEST_F(X11WindowSystemTest, ForegroundQueryOnAVanishedWindowAnswersNone) {
    const xcb_window_t w = shownWindow(100, 100, 200, 100);
    ASSERT_TRUE(display.activate(w));
    ASSERT_TRUE(query().rect.has_value());
    display.destroy(w);
    for (const xcb_window_t gone : {w, xcb_window_t{0x7ffffff0}}) {
        // Named as active, as a window manager may for a moment after the window went.
        display.setActive(gone);
        for (int tick = 0; tick < 2; ++tick) {
            const ForegroundWindow front = query();
            EXPECT_EQ(front.handle, gone);
            EXPECT_EQ(front.title, std::nullopt);
            EXPECT_EQ(front.rect, std::nullopt);
        }
    }
    display.setActive(XCB_WINDOW_NONE);
    EXPECT_EQ(query().handle, 0u);
}

// Changes of the front window and of which window is in front, each seen at the next tick,
// once the backend has had the connection's events.
struct ChangeCase {
    const char* name;
    bool wmNameOnly; // the front window's title is in WM_NAME alone
    void (*change)(X11WindowSystemTest& t, xcb_window_t front, xcb_window_t other);
};
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class FrontChange : public X11WindowSystemTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(FrontChange, IsSeenAtTheNextTick) {
    const ChangeCase& c = GetParam();
    const xcb_window_t front = clientWindow(200, 150, 300, 120);
    const xcb_window_t other = clientWindow(600, 400, 250, 100);
    if (c.wmNameOnly) {
        client.setWmName(front, "Front");
    } else {
        client.setNetWmName(front, "Front");
    }
    client.setNetWmName(other, "Other");
    ASSERT_TRUE(display.activate(front));
    const ForegroundWindow before = query();
    ASSERT_EQ(before.handle, front);
    ASSERT_EQ(before.title, "Front");
    ASSERT_TRUE(before.rect.has_value());
    query(); // what the activation stirred up has been asked again

    c.change(*this, front, other);
    const ForegroundWindow after = query();
    // The single calls ask afresh every time.
    const zeltak::WindowHandle expected = windows->GetForegroundWindow();
    EXPECT_EQ(after.handle, expected);
    EXPECT_EQ(after.title, windows->GetWindowText(expected, 250));
    EXPECT_EQ(after.rect, windows->GetWindowRect(expected));
    EXPECT_TRUE(after.handle != before.handle || after.title != before.title ||
                after.rect != before.rect)
        << "the change changed nothing the follower sees";
}

INSTANTIATE_TEST_SUITE_P(
    X11, FrontChange,
    ::testing::Values(
        // Only the frame reports this move, as when a window manager moves its frame without
        // telling the client: the client window keeps its place in the frame. Override-redirect
        // for the moment, so that the server does not hand the request to openbox.
        ChangeCase{"FrameMoved", false,
                   [](X11WindowSystemTest& test, xcb_window_t front, xcb_window_t) {
                       const xcb_window_t frame = test.display.frameWindow(front);
                       const auto was = test.display.frameWindowRect(front);
                       ASSERT_TRUE(was.has_value());
                       test.client.setOverrideRedirect(frame, true);
                       test.client.configure(frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                             {static_cast<std::uint32_t>(was->x + 40),
                                              static_cast<std::uint32_t>(was->y + 25)});
                       test.client.setOverrideRedirect(frame, false);
                       const auto now = test.display.frameWindowRect(front);
                       ASSERT_TRUE(now.has_value());
                       ASSERT_EQ(now->x, was->x + 40);
                   }},
        ChangeCase{"MovedByTheWindowManager", false,
                   [](X11WindowSystemTest& test, xcb_window_t front, xcb_window_t) {
                       ASSERT_TRUE(test.client.moveClient(front, 260, 190));
                   }},
        ChangeCase{"Resized", false,
                   [](X11WindowSystemTest& test, xcb_window_t front, xcb_window_t) {
                       test.client.configure(front, XCB_CONFIG_WINDOW_WIDTH, {360});
                       ASSERT_TRUE(pollUntil(
                           [&] {
                               const auto now = test.display.clientRect(front);
                               return now && now->width == 360;
                           },
                           5s));
                   }},
        ChangeCase{"NetWmNameChanged", false,
                   [](X11WindowSystemTest& test, xcb_window_t front, xcb_window_t) {
                       test.client.setNetWmName(front, "Renamed");
                       test.client.sync();
                   }},
        ChangeCase{"WmNameOnlyChanged", true,
                   [](X11WindowSystemTest& test, xcb_window_t front, xcb_window_t) {
                       test.client.setWmName(front, "Renamed");
                       test.client.sync();
                   }},
        // As a window manager does when it redecorates the window.
        ChangeCase{"FrameExtentsChanged", false,
                   [](X11WindowSystemTest& test, xcb_window_t front, xcb_window_t) {
                       const std::uint32_t extents[] = {7, 7, 31, 9};
                       xcb_change_property(test.client.connection(), XCB_PROP_MODE_REPLACE, front,
                                           test.client.atom("_NET_FRAME_EXTENTS"),
                                           XCB_ATOM_CARDINAL, 32, 4, extents);
                       test.client.sync();
                   }},
        ChangeCase{"AnotherWindowActivated", false,
                   [](X11WindowSystemTest& test, xcb_window_t, xcb_window_t other) {
                       ASSERT_TRUE(test.display.activate(other));
                   }},
        // Still named active a moment after it went: answers none, and nothing of it reaches
        // the event queue (TearDown).
        ChangeCase{"Destroyed", false,
                   [](X11WindowSystemTest& test, xcb_window_t front, xcb_window_t other) {
                       test.client.destroy(front);
                       test.waitForFocusOn(other);
                       test.display.setActive(front);
                   }},
        // Withdrawn by its own client and put into a window of its own elsewhere, still named
        // active. Withdrawn first: a mapped window reparented away races openbox, which may
        // put it back on the root.
        ChangeCase{"Reparented", false,
                   [](X11WindowSystemTest& test, xcb_window_t front, xcb_window_t other) {
                       const xcb_window_t box = test.client.createWindow(700, 20, 400, 300, true);
                       xcb_map_window(test.client.connection(), box);
                       xcb_unmap_window(test.client.connection(), front);
                       test.client.sync();
                       test.waitForFocusOn(other);
                       ASSERT_EQ(test.display.parent(front), test.display.root());
                       test.client.reparent(front, box, 10, 10);
                       xcb_map_window(test.client.connection(), front);
                       test.client.sync();
                       ASSERT_EQ(test.display.parent(front), box);
                       test.display.setActive(front);
                   }}),
    zeltak::test::caseName);

// An unmanaged window moves with a new parent once reparented: the windows it is watched
// through are walked again.
TEST_F(X11WindowSystemTest, ReparentedFrontWindowIsFollowedInItsNewParent) {
    const xcb_window_t w = client.createWindow(100, 100, 80, 60, /*overrideRedirect=*/true);
    const xcb_window_t box = client.createWindow(400, 300, 200, 150, /*overrideRedirect=*/true);
    // No frame, and extents that say so: the rectangle is the window's own.
    const std::uint32_t noExtents[] = {0, 0, 0, 0};
    xcb_change_property(client.connection(), XCB_PROP_MODE_REPLACE, w,
                        client.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, noExtents);
    for (const xcb_window_t x : {w, box}) {
        xcb_map_window(client.connection(), x);
    }
    client.sync();
    // Override-redirect only for the map, so that openbox leaves it alone, and marked as
    // managed: an override-redirect or unmanaged window is no front window.
    client.setOverrideRedirect(w, false);
    setManaged(client, w);
    display.setActive(w);
    EXPECT_EQ(query().rect, (ScreenRect{100, 100, 180, 160}));
    client.reparent(w, box, 20, 10);
    EXPECT_EQ(query().rect, (ScreenRect{420, 310, 500, 370}));
    client.configure(box, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, {450, 320});
    EXPECT_EQ(query().rect, (ScreenRect{470, 330, 550, 390}));
}

// Only a managed, mapped, normal top-level that is on screen and more than a few pixels is a
// front window; any other named active (as Mutter 48 names its own 1x1 override-redirect window
// at -100,-100 while a native Wayland window has the focus) answers none, in the follower's
// query and the single call alike, and costs nothing a second later. The first two cases are
// normal windows; each other but the last breaks one rule on a window otherwise normal, and
// where a window can mend it, the mend is seen at the next tick.
struct HelperCase {
    const char* name;
    bool dockable;
    xcb_window_t (*make)(X11WindowSystemTest& t);
    void (*mend)(X11WindowSystemTest& t, xcb_window_t w); // null: nothing to mend
};
void PrintTo(const HelperCase& c, std::ostream* os) {
    *os << c.name;
}

class HelperWindow : public X11WindowSystemTest,
                     public ::testing::WithParamInterface<HelperCase> {};

TEST_P(HelperWindow, IsNoFrontWindow) {
    const HelperCase& c = GetParam();
    const xcb_window_t other = clientWindow(600, 400, 250, 100);
    ASSERT_TRUE(display.activate(other));
    ASSERT_EQ(query().handle, other);
    const xcb_window_t w = c.make(*this);
    client.setNetWmName(w, "Helper");
    display.setActive(w);
    const zeltak::WindowHandle expected = c.dockable ? w : 0;
    const ForegroundWindow front = query();
    EXPECT_EQ(front.handle, expected);
    EXPECT_EQ(windows->GetForegroundWindow(), expected);
    if (c.dockable) {
        EXPECT_EQ(front.title, "Helper");
        EXPECT_TRUE(front.rect.has_value());
    } else {
        EXPECT_EQ(front.title, std::nullopt);
        EXPECT_EQ(front.rect, std::nullopt);
    }
    query();
    feedEvents();
    EXPECT_EQ(requestsDuring([&] { EXPECT_EQ(windows->queryForeground(250).handle, expected); }),
              0u);
    if (c.mend) {
        c.mend(*this, w);
        display.setActive(w);
        const ForegroundWindow mended = query();
        EXPECT_EQ(mended.handle, w);
        EXPECT_EQ(mended.title, "Helper");
        EXPECT_EQ(mended.rect, windows->GetWindowRect(w));
    }
}

// A mapped window of another client that openbox leaves alone (override-redirect).
xcb_window_t mappedUnmanaged(X11WindowSystemTest& test, int x, int y, int width, int height) {
    const xcb_window_t w = test.client.createWindow(x, y, width, height, /*overrideRedirect=*/true);
    xcb_map_window(test.client.connection(), w);
    test.client.sync();
    return w;
}

void moveFrame(X11WindowSystemTest& test, xcb_window_t w, int x, int y) {
    const xcb_window_t frame = test.display.frameWindow(w);
    test.client.setOverrideRedirect(frame, true);
    test.client.configure(frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                          {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
    test.client.setOverrideRedirect(frame, false);
    const auto now = test.display.frameWindowRect(w);
    ASSERT_TRUE(now.has_value());
    ASSERT_EQ(now->x, x);
}

INSTANTIATE_TEST_SUITE_P(
    X11, HelperWindow,
    ::testing::Values(
        HelperCase{"NormalManagedWindow", true,
                   [](X11WindowSystemTest& test) { return test.clientWindow(200, 150, 300, 120); },
                   nullptr},
        // The first type the EWMH defines decides; a dialog is where the user works too.
        HelperCase{"UnknownTypeThenDialog", true,
                   [](X11WindowSystemTest& test) {
                       const xcb_window_t w = test.clientWindow(200, 150, 300, 120);
                       setWindowType(
                           test.client, w,
                           {"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DIALOG"});
                       return w;
                   },
                   nullptr},
        HelperCase{"OverrideRedirect", false,
                   [](X11WindowSystemTest& test) {
                       const xcb_window_t w = mappedUnmanaged(test, 200, 150, 300, 120);
                       setManaged(test.client, w);
                       return w;
                   },
                   nullptr},
        HelperCase{"Unmanaged", false,
                   [](X11WindowSystemTest& test) {
                       const xcb_window_t w = mappedUnmanaged(test, 200, 150, 300, 120);
                       test.client.setOverrideRedirect(w, false);
                       return w;
                   },
                   [](X11WindowSystemTest& test, xcb_window_t w) {
                       setManaged(test.client, w);
                   }},
        HelperCase{"Unmapped", false,
                   [](X11WindowSystemTest& test) {
                       const xcb_window_t w = test.client.createWindow(200, 150, 300, 120);
                       setManaged(test.client, w);
                       return w;
                   },
                   [](X11WindowSystemTest& test, xcb_window_t w) {
                       ASSERT_TRUE(test.client.mapAndWait(w));
                   }},
        // openbox keeps a client's own moves partly on screen: the frame is moved behind its
        // back, as in FrameMoved.
        HelperCase{"WhollyOffScreen", false,
                   [](X11WindowSystemTest& test) {
                       const xcb_window_t w = test.clientWindow(200, 150, 300, 120);
                       moveFrame(test, w, -600, -500);
                       return w;
                   },
                   [](X11WindowSystemTest& test, xcb_window_t w) {
                       moveFrame(test, w, -250, 100); // partly on screen is on screen
                   }},
        HelperCase{"OnePixel", false,
                   [](X11WindowSystemTest& test) { return test.clientWindow(200, 150, 1, 1); },
                   [](X11WindowSystemTest& test, xcb_window_t w) {
                       test.client.configure(w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                             {300, 120});
                       ASSERT_TRUE(pollUntil(
                           [&] {
                               const auto now = test.display.clientRect(w);
                               return now && now->width == 300 && now->height == 120;
                           },
                           5s));
                   }},
        HelperCase{"DockType", false,
                   [](X11WindowSystemTest& test) {
                       const xcb_window_t w = test.clientWindow(200, 150, 300, 120);
                       setWindowType(test.client, w, {"_NET_WM_WINDOW_TYPE_DOCK"});
                       return w;
                   },
                   [](X11WindowSystemTest& test, xcb_window_t w) {
                       setWindowType(test.client, w, {"_NET_WM_WINDOW_TYPE_NORMAL"});
                   }},
        HelperCase{"DesktopType", false,
                   [](X11WindowSystemTest& test) {
                       const xcb_window_t w = test.clientWindow(200, 150, 300, 120);
                       setWindowType(test.client, w, {"_NET_WM_WINDOW_TYPE_DESKTOP"});
                       return w;
                   },
                   nullptr},
        // What Mutter 48 names active while a native Wayland window has the focus.
        HelperCase{
            "MutterNoFocusWindow", false,
            [](X11WindowSystemTest& test) { return mappedUnmanaged(test, -100, -100, 1, 1); },
            nullptr}),
    zeltak::test::caseName);

// A tick in which nothing changed asks the server nothing; the toolkit's own masks, on the
// root and on our windows, are only read, and a window no longer in front is no longer
// watched.
TEST_F(X11WindowSystemTest, NothingChangedAsksNothing) {
    const xcb_window_t own = shownWindow(300, 200, 150, 80, ToolkitMask);
    const xcb_window_t front = clientWindow(100, 100, 400, 300);
    client.setNetWmName(front, "Front");
    ASSERT_TRUE(windows->setTopMost(own, true));
    ASSERT_TRUE(pollUntil([&] { return display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));
    ASSERT_TRUE(display.activate(front));
    const auto tick = [&] {
        const ForegroundWindow answer = windows->queryForeground(250);
        EXPECT_TRUE(windows->setTopMost(own, true));
        return answer;
    };
    const ForegroundWindow first = query();
    ASSERT_EQ(first.title, "Front");
    query();
    for (int i = 0; i < 3; ++i) {
        feedEvents();
        ForegroundWindow again;
        EXPECT_EQ(requestsDuring([&] { again = tick(); }), 0u) << "tick " << i;
        EXPECT_EQ(again.handle, first.handle);
        EXPECT_EQ(again.title, first.title);
        EXPECT_EQ(again.rect, first.rect);
    }
    // A property the follower does not read changes nothing it asks.
    const std::uint32_t userTime = 12345;
    xcb_change_property(client.connection(), XCB_PROP_MODE_REPLACE, front,
                        client.atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &userTime);
    client.sync();
    feedEvents();
    EXPECT_EQ(requestsDuring(tick), 0u);

    EXPECT_EQ(display.eventMask(front),
              std::uint32_t{XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY});
    const xcb_window_t frame = display.frameWindow(front);
    EXPECT_EQ(display.eventMask(frame), std::uint32_t{XCB_EVENT_MASK_STRUCTURE_NOTIFY});
    // Our own window in front: the toolkit's mask tells, and stays as it was.
    display.setNetWmName(own, "Own");
    ASSERT_TRUE(display.activate(own));
    EXPECT_EQ(query().title, "Own");
    display.setNetWmName(own, "Own, renamed");
    EXPECT_EQ(query().title, "Own, renamed");
    feedEvents();
    EXPECT_EQ(requestsDuring([&] { windows->queryForeground(250); }), 0u);
    EXPECT_EQ(display.eventMask(front), 0u);
    EXPECT_EQ(display.eventMask(frame), 0u);
    EXPECT_EQ(display.eventMask(own), ToolkitMask);
    EXPECT_EQ(display.eventMask(display.root()), ToolkitRootMask);
}

// Where the toolkit does not watch the root's properties, the active window is asked every
// tick, and the rest only when it changed.
TEST_F(X11WindowSystemTest, UnwatchedRootIsAskedEveryTick) {
    display.selectEvents(display.root(), 0);
    const xcb_window_t first = clientWindow(100, 100, 300, 200);
    const xcb_window_t second = clientWindow(500, 300, 200, 100);
    for (const xcb_window_t w : {first, second}) {
        ASSERT_TRUE(display.activate(w));
        EXPECT_EQ(query().handle, w);
        query();
        feedEvents();
        EXPECT_EQ(requestsDuring([&] { EXPECT_EQ(windows->queryForeground(250).handle, w); }), 1u);
    }
    EXPECT_EQ(display.eventMask(display.root()), 0u);
}

// Keep-above once a second costs nothing while the window manager has it, and is asked for
// again as soon as a reading shows it lost. Where the toolkit's mask reports the strip's
// property changes, that reading is taken once and kept; elsewhere every tick reads it.
struct KeepAboveCase {
    const char* name;
    std::uint32_t ownMask;
    unsigned requestsPerTick; // with nothing changed
};
void PrintTo(const KeepAboveCase& c, std::ostream* os) {
    *os << c.name;
}

class KeepAbove : public X11WindowSystemTest,
                  public ::testing::WithParamInterface<KeepAboveCase> {};

TEST_P(KeepAbove, IsAskedForOnlyWhenNotSet) {
    const KeepAboveCase& c = GetParam();
    const xcb_window_t own = shownWindow(300, 200, 150, 80, c.ownMask);
    const xcb_window_t front = clientWindow(100, 100, 400, 300);
    ASSERT_TRUE(display.activate(front));
    const auto tick = [&] {
        windows->queryForeground(250);
        EXPECT_TRUE(windows->setTopMost(own, true));
    };
    ASSERT_TRUE(windows->setTopMost(own, true));
    ASSERT_TRUE(pollUntil([&] { return display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));
    query();
    query();
    feedEvents();
    const unsigned queryOnly = requestsDuring([&] { windows->queryForeground(250); });
    EXPECT_EQ(queryOnly, c.requestsPerTick);
    feedEvents();
    EXPECT_EQ(requestsDuring(tick), queryOnly) << "keep-above was asked for although set";

    // Dropped by someone else: the next tick's reading shows it, and it is asked for again.
    display.requestState(own, false, "_NET_WM_STATE_ABOVE");
    ASSERT_TRUE(pollUntil([&] { return !display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));
    feedEvents();
    EXPECT_GT(requestsDuring(tick), queryOnly);
    EXPECT_TRUE(pollUntil([&] { return display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));

    ASSERT_TRUE(windows->setTopMost(own, false)); // lost, as far as the next tick can tell
    ASSERT_TRUE(pollUntil([&] { return !display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));
    feedEvents();
    EXPECT_GT(requestsDuring(tick), queryOnly);
    EXPECT_TRUE(pollUntil([&] { return display.hasState(own, "_NET_WM_STATE_ABOVE"); }, 5s));
    // Without a reading since the last request, the request always goes out.
    EXPECT_GT(requestsDuring([&] { EXPECT_TRUE(windows->setTopMost(own, true)); }), 0u);
}

INSTANTIATE_TEST_SUITE_P(X11, KeepAbove,
                         ::testing::Values(KeepAboveCase{"ToolkitMask", ToolkitMask, 0},
                                           KeepAboveCase{"NoPropertyChanges", 0, 1}),
                         zeltak::test::caseName);

TEST_F(X11WindowSystemTest, StatesBeforeTheMapAreWhatTheWindowManagerTakes) {
    const xcb_window_t w = display.createWindow(120, 120, 150, 80);
    // A state set by someone else stays; keep-above comes and goes as asked.
    const xcb_atom_t sticky = display.atom("_NET_WM_STATE_STICKY");
    xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, w,
                        display.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &sticky);
    ASSERT_TRUE(windows->setStatesBeforeMap(w, false, false));
    EXPECT_FALSE(display.hasState(w, "_NET_WM_STATE_ABOVE"));
    ASSERT_TRUE(windows->setStatesBeforeMap(w, true, false));
    ASSERT_TRUE(windows->setStatesBeforeMap(w, true, false)); // no duplicates either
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
    EXPECT_FALSE(windows->setStatesBeforeMap(w, false, false));
    EXPECT_TRUE(display.hasState(w, "_NET_WM_STATE_ABOVE"));
}

// A window put on every desktop before its map, or by a request once mapped, stays mapped
// when the user switches to another desktop; an ordinary window goes with its own.
TEST_F(X11WindowSystemTest, AllDesktopsBeforeAndAfterTheMap) {
    const xcb_window_t before = display.createWindow(120, 120, 150, 80);
    ASSERT_TRUE(windows->setStatesBeforeMap(before, true, true));
    EXPECT_TRUE(display.hasState(before, "_NET_WM_STATE_STICKY"));
    ASSERT_TRUE(display.mapAndWait(before));
    const xcb_window_t after = shownWindow(300, 300, 100, 60);
    const xcb_window_t ordinary = shownWindow(500, 300, 100, 60);
    ASSERT_TRUE(windows->setOnAllDesktops(after));
    const xcb_atom_t desktop = display.atom("_NET_WM_DESKTOP");
    for (const xcb_window_t w : {before, after}) {
        EXPECT_TRUE(pollUntil(
            [&] {
                return display.property32(w, desktop, XCB_ATOM_CARDINAL) ==
                       std::vector<std::uint32_t>{0xFFFFFFFF};
            },
            5s))
            << std::hex << w;
    }
    const std::optional<std::uint32_t> shown = display.currentDesktop();
    ASSERT_TRUE(shown.has_value());
    display.switchDesktop(*shown + 1);
    ASSERT_TRUE(pollUntil([&] { return display.currentDesktop() == *shown + 1; }, 5s))
        << "the window manager has a single desktop";
    EXPECT_TRUE(pollUntil([&] { return !display.viewable(ordinary); }, 5s));
    EXPECT_TRUE(display.viewable(before));
    EXPECT_TRUE(display.viewable(after));
    display.switchDesktop(*shown);
    EXPECT_TRUE(pollUntil([&] { return display.currentDesktop() == *shown; }, 5s));
}

// The strip writes its states before the map and then asks for them as every program must
// once it is mapped: those requests are the ones just written, so nothing goes out; another
// state, or another window, is asked for.
TEST_F(X11WindowSystemTest, StatesJustWrittenBeforeTheMapAreNotAskedForAgain) {
    const xcb_window_t w = display.createWindow(120, 120, 150, 80);
    const xcb_window_t other = shownWindow(300, 300, 100, 60);
    ASSERT_TRUE(windows->setStatesBeforeMap(w, true, true));
    xcb_map_window(display.connection(), w);
    xcb_flush(display.connection());
    bool skipped = false;
    bool above = false;
    bool everywhere = false;
    EXPECT_EQ(requestsDuring([&] {
                  skipped = windows->setSkipTaskbar(w);
                  above = windows->setTopMost(w, true);
                  everywhere = windows->setOnAllDesktops(w);
              }),
              0u);
    EXPECT_TRUE(skipped);
    EXPECT_TRUE(above);
    EXPECT_TRUE(everywhere);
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
        EXPECT_FALSE(windows.start());
        EXPECT_EQ(windows.GetForegroundWindow(), 0u);
        EXPECT_EQ(windows.GetWindowText(1, 250), std::nullopt);
        EXPECT_EQ(windows.GetWindowRect(1), std::nullopt);
        EXPECT_FALSE(windows.setTopMost(1, true));
        EXPECT_FALSE(windows.setStatesBeforeMap(1, true, true));
        EXPECT_FALSE(windows.setOnAllDesktops(1));
    }
    xcb_disconnect(broken);
}

} // namespace
