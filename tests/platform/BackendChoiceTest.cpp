// Which window-system backend a session gets: the environment and the integrations that answer
// are made up; the real makers are not called.

#include "Backends.h"
#include "CaseName.h"
#include "FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using zeltak::Backend;
using zeltak::BackendMakers;
using zeltak::WindowSystem;
using zeltak::test::FakeWindowSystem;

namespace {

struct SessionCase {
    const char* name;
    std::map<std::string, QString> environment;
    bool x11;        // Qt talks to an X server
    bool kwin;       // KWin's scripting answers on the session bus
    bool gnomeShell; // our shell extension answers
    Backend expected;
    bool win32 = false; // Qt runs on its Windows platform
};

void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

class BackendChoice : public ::testing::TestWithParam<SessionCase> {};

TEST_P(BackendChoice, PicksTheBackendTheSessionCallsFor) {
    const SessionCase& c = GetParam();
    const bool wayland = zeltak::isWaylandSession([&](const char* name) {
        const auto it = c.environment.find(name);
        return it == c.environment.end() ? QString() : it->second;
    });

    WindowSystem* kwinOwnWindows = nullptr;
    bool kwinAsked = false;
    bool x11Asked = false;
    BackendMakers makers;
    makers.win32 = [&]() -> std::unique_ptr<WindowSystem> {
        return c.win32 ? std::make_unique<FakeWindowSystem>() : nullptr;
    };
    makers.x11 = [&]() -> std::unique_ptr<WindowSystem> {
        x11Asked = true;
        return c.x11 ? std::make_unique<FakeWindowSystem>() : nullptr;
    };
    makers.kwin = [&](std::unique_ptr<WindowSystem> own) -> std::unique_ptr<WindowSystem> {
        kwinAsked = true;
        kwinOwnWindows = own.get();
        if (!c.kwin) {
            return nullptr; // declining drops what it was given, as the real one does
        }
        return std::make_unique<FakeWindowSystem>();
    };
    makers.gnomeShell = [&](std::unique_ptr<WindowSystem>) -> std::unique_ptr<WindowSystem> {
        return c.gnomeShell ? std::make_unique<FakeWindowSystem>() : nullptr;
    };

    const zeltak::ChosenWindowSystem chosen = zeltak::chooseWindowSystem(wayland, makers);
    EXPECT_EQ(chosen.backend, c.expected);
    ASSERT_NE(chosen.windowSystem, nullptr) << "there is always a window system, if only null";
    if (!wayland || c.win32) {
        EXPECT_FALSE(kwinAsked) << "an X11 session's server knows every window itself";
    }
    if (c.win32) {
        EXPECT_FALSE(x11Asked) << "Windows knows every window; wine's DISPLAY is not ours";
    }
    if (c.expected == Backend::KWin) {
        EXPECT_EQ(kwinOwnWindows != nullptr, c.x11)
            << "our windows under XWayland are the X11 backend's to place and keep above";
    }
    // Whatever comes out answers the follower without crashing.
    EXPECT_EQ(chosen.windowSystem->GetForegroundWindow(), 0u);
}

const std::map<std::string, QString> plasma = {{"WAYLAND_DISPLAY", "wayland-0"},
                                               {"XDG_SESSION_TYPE", "wayland"}};
const std::map<std::string, QString> x11Session = {{"XDG_SESSION_TYPE", "x11"}};

INSTANTIATE_TEST_SUITE_P(
    Sessions, BackendChoice,
    ::testing::Values(
        SessionCase{"X11SessionEvenWithKWinOnTheBus", x11Session, true, true, true, Backend::X11},
        SessionCase{"X11SessionWithoutSessionType", {}, true, false, false, Backend::X11},
        SessionCase{"PlasmaWayland", plasma, true, true, false, Backend::KWin},
        SessionCase{"PlasmaWaylandWithoutXWayland", plasma, false, true, false, Backend::KWin},
        SessionCase{"KWinBeforeTheShellExtension", plasma, true, true, true, Backend::KWin},
        SessionCase{"GnomeWayland", plasma, true, false, true, Backend::GnomeShell},
        SessionCase{"WaylandWithoutIntegrationDocksToX11Windows", plasma, true, false, false,
                    Backend::X11},
        // Started on Xvfb from a Wayland desktop's terminal: the desktop's KWin is not ours.
        SessionCase{"InheritedSessionTypeAloneIsNotWayland",
                    {{"XDG_SESSION_TYPE", "wayland"}},
                    true,
                    true,
                    false,
                    Backend::X11},
        SessionCase{"WaylandOnlyWithNothingToTalkTo", plasma, false, false, false, Backend::Null},
        SessionCase{"NoDisplayAtAll", {}, false, false, false, Backend::Null},
        SessionCase{"Windows", {}, false, false, false, Backend::Win32, true},
        // wine copies DISPLAY and WAYLAND_DISPLAY from the Linux side into the environment.
        SessionCase{"WineStartedFromAWaylandDesktop", plasma, true, true, true, Backend::Win32,
                    true}),
    zeltak::test::caseName);

} // namespace
