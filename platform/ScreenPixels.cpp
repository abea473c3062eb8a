#include "ScreenPixels.h"

#include <QGuiApplication>
#include <QPointF>
#include <QRectF>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zeltak {

namespace {

// A screen's area in device pixels: Qt's logical geometry has the device origin and the
// device size divided by the ratio.
QRectF deviceGeometry(const QScreen* screen) {
    const QRect logical = screen->geometry();
    return {QPointF(logical.topLeft()), QSizeF(logical.size()) * screen->devicePixelRatio()};
}

double distanceSquared(const QRectF& area, const QPointF& p) {
    const double dx = std::max({area.left() - p.x(), 0.0, p.x() - area.right()});
    const double dy = std::max({area.top() - p.y(), 0.0, p.y() - area.bottom()});
    return dx * dx + dy * dy;
}

// The screen a device pixel lies on; a pixel off every screen (a frame above the top edge)
// belongs to the nearest.
const QScreen* screenOf(const QPointF& pixel) {
    const QScreen* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const double d = distanceSquared(deviceGeometry(screen), pixel);
        if (d < bestDistance) {
            best = screen;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

ScreenRect toLogicalPixels(const ScreenRect& device) {
    const QScreen* screen = screenOf(QPointF(device.right - 0.5, device.top + 0.5));
    if (!screen) {
        return device;
    }
    const QPointF origin = screen->geometry().topLeft();
    const double ratio = screen->devicePixelRatio();
    const auto x = [&](int px) {
        return static_cast<int>(std::lround(origin.x() + (px - origin.x()) / ratio));
    };
    const auto y = [&](int px) {
        return static_cast<int>(std::lround(origin.y() + (px - origin.y()) / ratio));
    };
    return {x(device.left), y(device.top), x(device.right), y(device.bottom)};
}

} // namespace zeltak
