#include "Backends.h"
#include "ScreenPixels.h"
#include "X11WindowSystem.h"

#include <QGuiApplication>

#include <cstdlib>

namespace zeltak {

namespace {

// The X server counts device pixels; under a scale factor Qt places windows in fewer logical
// ones, so rectangles are converted before anyone sees them.
class LogicalX11WindowSystem final : public WindowSystem {
public:
    LogicalX11WindowSystem(xcb_connection_t* connection, int screen) : m_x11(connection, screen) {}

    WindowHandle GetForegroundWindow() override { return m_x11.GetForegroundWindow(); }
    std::optional<std::string> GetWindowText(WindowHandle window, int maxChars) override {
        return m_x11.GetWindowText(window, maxChars);
    }
    std::optional<ScreenRect> GetWindowRect(WindowHandle window) override {
        const std::optional<ScreenRect> device = m_x11.GetWindowRect(window);
        if (!device) {
            return std::nullopt;
        }
        return toLogicalPixels(*device);
    }
    ForegroundWindow queryForeground(int maxChars) override {
        ForegroundWindow front = m_x11.queryForeground(maxChars);
        if (front.rect) {
            front.rect = toLogicalPixels(*front.rect);
        }
        return front;
    }
    bool setTopMost(WindowHandle window, bool above) override {
        return m_x11.setTopMost(window, above);
    }
    bool setSkipTaskbar(WindowHandle window) override { return m_x11.setSkipTaskbar(window); }
    bool setStatesBeforeMap(WindowHandle window, bool above) override {
        return m_x11.setStatesBeforeMap(window, above);
    }

private:
    X11WindowSystem m_x11;
};

} // namespace

std::unique_ptr<WindowSystem> createX11WindowSystem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform answers the X11 interface too, only without a connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return nullptr;
    }
    // Qt opens the display named by DISPLAY and works on its default screen.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) {
        screen = 0;
    }
    std::free(host);
    return std::make_unique<LogicalX11WindowSystem>(connection, screen);
}

} // namespace zeltak
