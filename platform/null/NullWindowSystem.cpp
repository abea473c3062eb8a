/*
 * A window system without windows: the queries it overrides answer 0 or nullopt, and its setters
 * report false because nothing was changed.
 */
#include "WindowSystem.h"

namespace zeltak {

namespace {

// isOwnWindow and queryForeground are not overridden, so the base class's versions answer for
// them.
class NullWindowSystem final : public WindowSystem {
public:
    WindowHandle GetForegroundWindow() override { return 0; }
    std::optional<std::string> GetWindowText(WindowHandle, int) override { return std::nullopt; }
    std::optional<ScreenRect> GetWindowRect(WindowHandle) override { return std::nullopt; }
    bool setTopMost(WindowHandle, bool) override { return false; }
    bool setSkipTaskbar(WindowHandle) override { return false; }
    bool setOnAllDesktops(WindowHandle) override { return false; }
    bool setStatesBeforeMap(WindowHandle, bool, bool) override { return false; }
};

} // namespace

std::unique_ptr<WindowSystem> createNullWindowSystem() {
    return std::make_unique<NullWindowSystem>();
}

} // namespace zeltak
