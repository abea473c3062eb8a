#pragma once

#include "WindowSystem.h"

#include <map>
#include <set>
#include <string>

namespace zeltak::test {

// A window system of made-up windows. A handle missing from `windows` is a window that is gone.
class FakeWindowSystem final : public WindowSystem {
public:
    struct Window {
        std::string title;
        std::optional<ScreenRect> rect;
        bool ours = false; // one of the program's own windows
    };

    WindowHandle GetForegroundWindow() override { return foreground; }

    std::optional<std::string> GetWindowText(WindowHandle window, int) override {
        auto it = windows.find(window);
        if (it == windows.end()) {
            return std::nullopt;
        }
        return it->second.title;
    }

    std::optional<ScreenRect> GetWindowRect(WindowHandle window) override {
        auto it = windows.find(window);
        if (it == windows.end()) {
            return std::nullopt;
        }
        return it->second.rect;
    }

    bool isOwnWindow(WindowHandle window) override {
        auto it = windows.find(window);
        return it != windows.end() && it->second.ours;
    }

    bool setTopMost(WindowHandle window, bool above) override {
        ++topMostCalls;
        if (above) {
            topMost.insert(window);
        } else {
            topMost.erase(window);
        }
        return true;
    }

    bool setSkipTaskbar(WindowHandle window) override {
        skipTaskbar.insert(window);
        return true;
    }

    bool setOnAllDesktops(WindowHandle window) override {
        onAllDesktops.insert(window);
        return true;
    }

    bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) override {
        statesBeforeMap[window] = above;
        if (allDesktops) {
            onAllDesktops.insert(window);
        } else {
            onAllDesktops.erase(window);
        }
        return true;
    }

    WindowHandle foreground = 0;
    std::map<WindowHandle, Window> windows;
    std::set<WindowHandle> topMost;
    std::set<WindowHandle> skipTaskbar;
    // The keep-above wish each window started with.
    std::map<WindowHandle, bool> statesBeforeMap;
    // Windows on every workspace, from before their map or later.
    std::set<WindowHandle> onAllDesktops;
    int topMostCalls = 0;
};

} // namespace zeltak::test
