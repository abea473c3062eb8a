#include "Backends.h"
#include "ScreenPixels.h"
#include "X11WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>

namespace zeltak {

namespace {

// Hands every event of Qt's connection to the backend, which learns from them what changed
// since it last asked. Qt still handles each one: nothing is consumed.
class EventForwarder final : public QAbstractNativeEventFilter {
public:
    explicit EventForwarder(X11WindowSystem& x11) : m_x11(x11) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "xcb_generic_event_t") {
            m_x11.handleEvent(static_cast<const xcb_generic_event_t*>(message));
        }
        return false;
    }

private:
    X11WindowSystem& m_x11;
};

// The X server counts device pixels; under a scale factor Qt places windows in fewer logical
// ones, so rectangles are converted before anyone sees them.
class LogicalX11WindowSystem final : public WindowSystem {
public:
    LogicalX11WindowSystem(xcb_connection_t* connection, int screen)
        : m_x11(connection, screen), m_events(m_x11) {}
    ~LogicalX11WindowSystem() override {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(&m_events);
        }
    }

    bool start() {
        if (!m_x11.start()) {
            return false;
        }
        QCoreApplication::instance()->installNativeEventFilter(&m_events);
        return true;
    }
    LogicalX11WindowSystem(const LogicalX11WindowSystem&) = delete;
    LogicalX11WindowSystem& operator=(const LogicalX11WindowSystem&) = delete;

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
    bool isOwnWindow(WindowHandle window) override { return m_x11.isOwnWindow(window); }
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
    bool setOnAllDesktops(WindowHandle window) override { return m_x11.setOnAllDesktops(window); }
    bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) override {
        return m_x11.setStatesBeforeMap(window, above, allDesktops);
    }

private:
    X11WindowSystem m_x11;
    EventForwarder m_events;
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
    auto windows = std::make_unique<LogicalX11WindowSystem>(connection, screen);
    if (!windows->start()) {
        return nullptr;
    }
    return windows;
}

} // namespace zeltak
