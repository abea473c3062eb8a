#pragma once

#include "WindowSystem.h"

#include <functional>
#include <optional>

namespace zeltak {

// The frame DWM draws around a window, in device pixels: the rectangle the user sees, without
// the invisible resize borders Windows 10 and 11 add to GetWindowRect's. nullopt where DWM does
// not answer (wine answers E_NOTIMPL; a window gone).
std::optional<ScreenRect> dwmFrameBounds(WindowHandle window);

// Win32: the front window by GetForegroundWindow, its title and frame, and the states of our own
// windows through SetWindowPos and their extended styles. Windows hands out no change events that
// every system delivers (wine sends no SetWinEventHook events at all), so the follower polls it;
// every call is a local one, with no server to batch for. Rectangles are in Qt's logical pixels:
// Qt makes the process per-monitor DPI aware, so Windows answers in each monitor's device pixels.
class Win32WindowSystem final : public WindowSystem {
public:
    // frameBounds stands for DWM, which a test replaces; its answer is preferred to
    // GetWindowRect's whenever it gives one.
    explicit Win32WindowSystem(
        std::function<std::optional<ScreenRect>(WindowHandle)> frameBounds = dwmFrameBounds);

    // Whether Qt runs on its Windows platform, whose windows are Win32 windows. Talks to nobody
    // before.
    bool start();

    WindowHandle GetForegroundWindow() override;
    std::optional<std::string> GetWindowText(WindowHandle window, int maxChars) override;
    std::optional<ScreenRect> GetWindowRect(WindowHandle window) override;
    bool isOwnWindow(WindowHandle window) override;
    bool setTopMost(WindowHandle window, bool above) override;
    bool setSkipTaskbar(WindowHandle window) override;
    bool setOnAllDesktops(WindowHandle window) override;
    bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) override;

private:
    std::function<std::optional<ScreenRect>(WindowHandle)> m_frameBounds;
};

} // namespace zeltak
