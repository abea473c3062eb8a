#include "GnomeShellWindowSystem.h"
#include "WindowSystem.h"
#include "X11WindowSystem.h"

#include <QGuiApplication>

#include <cstdlib>

namespace zeltak {

std::unique_ptr<WindowSystem> createWindowSystem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform answers the X11 interface too, only without a connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return createNullWindowSystem();
    }
    // Qt opens the display named by DISPLAY and works on its default screen.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) {
        screen = 0;
    }
    std::free(host);
    // Interim until the backend is chosen at run time: under GNOME Shell on Wayland, the
    // shell extension knows the native windows that XWayland cannot show us.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        if (auto gnome = createGnomeShellWindowSystem(
                std::make_unique<X11WindowSystem>(connection, screen))) {
            return gnome;
        }
    }
    return std::make_unique<X11WindowSystem>(connection, screen);
}

} // namespace zeltak
