#include "OwnWindowScale.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef ZELTAK_OWN_WINDOW_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#endif

namespace zeltak {

#ifdef ZELTAK_OWN_WINDOW_XCB

std::optional<double> x11PixelsPerLogical(const QString& title, double logicalWidth,
                                          double logicalHeight) {
    if (!(logicalWidth >= 1.0) || !(logicalHeight >= 1.0)) {
        return std::nullopt;
    }
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return std::nullopt;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->title() != title || !window->handle()) {
            continue;
        }
        const auto id = static_cast<xcb_window_t>(window->winId());
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr),
            &std::free);
        if (!geometry) {
            continue;
        }
        // The longer side reads the factor more finely; the other must agree to within the
        // rounding of a whole X11 pixel, else the two sizes are from different moments.
        const bool wide = logicalWidth >= logicalHeight;
        const double factor =
            wide ? geometry->width / logicalWidth : geometry->height / logicalHeight;
        const double other = wide ? geometry->height : geometry->width;
        const double otherLogical = wide ? logicalHeight : logicalWidth;
        if (std::abs(other - otherLogical * factor) > 1.0) {
            continue;
        }
        return factor;
    }
    return std::nullopt;
}

#else

// Built without xcb: no X11 window of ours to compare with.
std::optional<double> x11PixelsPerLogical(const QString&, double, double) {
    return std::nullopt;
}

#endif

} // namespace zeltak
