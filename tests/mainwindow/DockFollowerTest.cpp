// The dock follower and the mode switch of the strip, on a made-up window system.

#include "CaseName.h"
#include "DblClickLabel.h"
#include "FakeWindowSystem.h"
#include "StripFixture.h"
#include "TwipsGeometry.h"
#include "frmZELTAK.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using zeltak::ScreenRect;
using zeltak::WindowHandle;
using zeltak::windowLeft;
using zeltak::windowTop;
using zeltak::test::FakeWindowSystem;
using zeltak::test::StripFixture;

namespace {

// Any nonzero value would do, since 0 stands for no front window in the NoForegroundWindow case.
constexpr WindowHandle Foreign = 0x1234;

// The strip's outer Left and Top in twips.
struct Place {
    int left;
    int top;
    friend bool operator==(const Place&, const Place&) = default;
};

// GoogleTest finds this through the argument's namespace and prints a failed comparison in twips
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Place& p) {
    return os << "Left " << p.left << ", Top " << p.top << " twips";
}

class DockTest : public StripFixture {
protected:
    // Asked of the widget on each call and not stored, because Qt may give a widget a new native
    // window when its flags change.
    WindowHandle strip() const { return static_cast<WindowHandle>(window->winId()); }

    Place place() const { return {windowLeft(window.get()), windowTop(window.get())}; }

    // Runs the timer's handler once by hand, so no test waits for a real second. It does not check
    // that the strip moved: in move mode the same call must leave it alone.
    void dockTo(const std::string& title, ScreenRect rect) {
        windowSystem.windows[Foreign] = {title, rect};
        windowSystem.foreground = Foreign;
        window->Timer2_Timer();
    }
};

// One second of the follower with a given front window. `expected` is the strip's new place
// in whole pixels, or none when it must stay where it is.
struct FollowCase {
    const char* name;
    bool dockMode;
    WindowHandle foreground; // kStrip: the strip itself
    // None leaves the handle unknown to the fake system, as for a window that vanished after it
    // was reported in front.
    std::optional<FakeWindowSystem::Window> window;
    std::optional<std::pair<int, int>> expectedPixels;
};

constexpr WindowHandle kStrip = ~WindowHandle{0};
// The place depends on the right edge (802) and the top (300); the other two values do not enter
// the sum.
const ScreenRect Ordinary{300, 300, 802, 525};
// Left := 802 * 15 - 950 - 4365 = 6715 twips, 447.67 px; Top := 300 * 15 + 60 = 4560 twips.
const std::pair<int, int> OrdinaryPlace{448, 304};

class DockFollower : public DockTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(DockFollower, PlacesTheStripOrLeavesIt) {
    const FollowCase& c = GetParam();
    // Change_Move is a toggle and the strip starts in move mode, so one call gives dock mode.
    if (c.dockMode) {
        window->Change_Move();
    }
    // Read after the mode switch, which changes the window flags and with them possibly the
    // handle.
    const WindowHandle h = c.foreground == kStrip ? strip() : c.foreground;
    if (c.window) {
        windowSystem.windows[h] = *c.window;
    }
    windowSystem.foreground = h;
    // Both snapshots come after the switch, so that whatever it moves or sets topmost is not put
    // down to the follower.
    const Place before = place();
    const int topMostCalls = windowSystem.topMostCalls;

    window->Timer2_Timer();

    if (!c.expectedPixels) {
        EXPECT_EQ(place(), before);
        EXPECT_EQ(windowSystem.topMostCalls, topMostCalls) << "a skipped second set topmost";
        return;
    }
    const auto [x, y] = *c.expectedPixels;
    // The strip lands on whole pixels: 6715 twips are 447.67 px, rounded to 448, so Left reads
    // back as 448 * 15 = 6720.
    EXPECT_EQ(place(), (Place{x * 15, y * 15}));
    EXPECT_EQ(windowSystem.topMostCalls, topMostCalls + 1);
    EXPECT_TRUE(windowSystem.topMost.count(strip()));
    // Another second with the same front window leaves it there, negative Left included.
    window->Timer2_Timer();
    EXPECT_EQ(place(), (Place{x * 15, y * 15}));
}

using W = FakeWindowSystem::Window;

// The cases pin the title rule from both sides: "ZELTA notes" is ignored, while "ZELT" and "zeltak
// notes" are followed. The third value of W marks a window of the program itself, so an empty
// title docks without it and is ignored with it.
INSTANTIATE_TEST_SUITE_P(
    Rules, DockFollower,
    ::testing::Values(
        FollowCase{"MoveModeIsIdle", false, Foreign, W{"Editor", Ordinary}, std::nullopt},
        FollowCase{"DocksToTheFrontWindow", true, Foreign, W{"Editor", Ordinary}, OrdinaryPlace},
        FollowCase{"OwnStripIgnored", true, kStrip, W{"ZELTAK - 00:00:00", Ordinary}, std::nullopt},
        FollowCase{"LogWindowIgnored", true, Foreign, W{"ZELTAK - LogView", Ordinary},
                   std::nullopt},
        FollowCase{"AnyZeltaTitleIgnored", true, Foreign, W{"ZELTA notes", Ordinary}, std::nullopt},
        // The program's dialogs and message boxes carry titles of their own.
        FollowCase{"OwnFileDialogIgnored", true, Foreign, W{"Open", Ordinary, true}, std::nullopt},
        FollowCase{"OwnMessageBoxIgnored", true, Foreign, W{"確認", Ordinary, true}, std::nullopt},
        FollowCase{"OwnUntitledWindowIgnored", true, Foreign, W{"", Ordinary, true}, std::nullopt},
        FollowCase{"ComparisonIsCaseSensitive", true, Foreign, W{"zeltak notes", Ordinary},
                   OrdinaryPlace},
        FollowCase{"ShorterPrefixDocks", true, Foreign, W{"ZELT", Ordinary}, OrdinaryPlace},
        FollowCase{"EmptyTitleDocks", true, Foreign, W{"", Ordinary}, OrdinaryPlace},
        FollowCase{"NoForegroundWindow", true, 0, std::nullopt, std::nullopt},
        FollowCase{"VanishedWindowSkipped", true, Foreign, std::nullopt, std::nullopt},
        FollowCase{"NoRectangleSkipped", true, Foreign, W{"Editor", std::nullopt}, std::nullopt},
        // Left 640 * 15 - 5315 = 4285 twips, 285.67 px; Top -4 * 15 + 60 = 0.
        FollowCase{"TopAtMinusFourGivesTopZero", true, Foreign,
                   W{"Editor", ScreenRect{0, -4, 640, 200}}, std::make_pair(286, 0)},
        // 100 * 15 - 950 - 4365 = -3815 twips, -254.33 px.
        FollowCase{"NearTheLeftEdgeLeftGoesNegative", true, Foreign,
                   W{"Editor", ScreenRect{-400, 50, 100, 300}}, std::make_pair(-254, 54)},
        // A fullwidth "Ｚ" is one character, three bytes: no match, no crash.
        FollowCase{"MultiByteFirstCharacterDocks", true, Foreign, W{"ＺELTAK clone", Ordinary},
                   OrdinaryPlace},
        FollowCase{"MultiByteFifthCharacterDocks", true, Foreign, W{"ZELTＡ", Ordinary},
                   OrdinaryPlace},
        FollowCase{"SingleMultiByteCharacterDocks", true, Foreign, W{"日", Ordinary},
                   OrdinaryPlace}),
    zeltak::test::caseName);

TEST_F(DockTest, DoubleClickOnTheDateSwitchesBothWays) {
    // QWidget::geometry() leaves out the frame, so it can be compared across a switch that removes
    // or restores the title bar.
    const QRect client = window->geometry();
    QTest::mouseDClick(window->Label1, Qt::LeftButton);
    EXPECT_FALSE(window->blnMove());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing window flags hides a Qt widget, so the switch has to show it again.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), client) << "the client area moved with the frame";

    QTest::mouseDClick(window->Label1, Qt::LeftButton);
    EXPECT_TRUE(window->blnMove());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), client);
    EXPECT_TRUE(windowSystem.skipTaskbar.count(strip()));
}

TEST_F(DockTest, BackToMoveModeClampsTopButNotLeft) {
    window->Change_Move();
    // Docked above the screen's top edge and left of its left edge.
    dockTo("Editor", {-400, -30, 100, 300});
    // Left is 100 * 15 - 5315 = -3815 twips, rounded to -254 px; Top is -30 * 15 + 60 = -390
    // twips, or -26 px. The checks below mean nothing unless the strip starts above the screen,
    // hence the assert.
    ASSERT_EQ(place(), (Place{-254 * 15, -26 * 15}));
    // The client's x is compared because the outer Left shifts once the frame is back around it.
    const int clientLeft = window->geometry().x();

    window->Change_Move();
    EXPECT_TRUE(window->blnMove());
    EXPECT_EQ(windowTop(window.get()), 0) << "the title bar stays out of reach";
    EXPECT_GT(window->geometry().y(), 0) << "the title bar above the client is on screen";
    EXPECT_EQ(window->geometry().x(), clientLeft) << "Left is not corrected";
    EXPECT_LT(windowLeft(window.get()), 0);

    // Move mode: the follower leaves it alone.
    dockTo("Editor", Ordinary);
    // In dock mode this front window would have given a Top of 4560 twips, so 0 shows that the
    // follower was idle.
    EXPECT_EQ(windowTop(window.get()), 0);
}

// The counterpart of the clamping test: docked at 304 px, the strip has room for its title bar
// above the client, so the switch must not move it.
TEST_F(DockTest, BackToMoveModeBelowTheTopLeavesThePlace) {
    window->Change_Move();
    dockTo("Editor", Ordinary);
    const QRect client = window->geometry();
    window->Change_Move();
    EXPECT_EQ(window->geometry(), client);
    // The outer Top now includes the restored title bar and is still below the screen's edge,
    // which confirms that no correction was due.
    EXPECT_GT(windowTop(window.get()), 0);
}

} // namespace
