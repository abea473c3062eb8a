#include "WindowFrame.h"

#include <QMargins>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace zeltak {

Qt::WindowFlags frameFlags(FrameStyle style, bool stayOnTop) {
    Qt::WindowFlags flags = Qt::Tool;
    if (style == FrameStyle::None) {
        // Frameless, the strip sits on another window's title bar: a click on it must leave
        // that window active rather than take its focus.
        flags |= Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    } else {
        // A title and a close box; no minimise, maximise or context-help button.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    }
    if (stayOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

namespace {

// What a top-level's frame will be once the window manager has caught up with setFrameStyle().
// Qt learns the new frame only when the window manager reports it, some milliseconds later;
// until then its frameGeometry() still has the old frame, so the outer geometry is taken from
// the client area and the frame the window is meant to have (its flags already say which).
constexpr const char* DecorationProperty = "zeltakDecoration";

bool isFrameless(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

QMargins expectedMargins(const QWidget* window) {
    if (isFrameless(window)) {
        return {};
    }
    const QWindow* native = window->windowHandle();
    const QMargins current = native ? native->frameMargins() : QMargins();
    if (!current.isNull()) {
        return current;
    }
    // Still frameless on screen: the title bar it is getting back is the one it had before.
    return window->property(DecorationProperty).value<QMargins>();
}

} // namespace

QRect outerGeometry(const QWidget* window) {
    if (!window->isVisible()) {
        return window->frameGeometry();
    }
    return window->geometry().marginsAdded(expectedMargins(window));
}

void moveOuter(QWidget* window, int x, int y) {
    if (!window->isVisible()) {
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        if (frame == client) {
            // Never framed: Qt places the frame there once the window manager has framed it.
            window->move(x, y);
            return;
        }
        // Hidden after it was framed (a log window shown again): move() would place it by its
        // frame with NorthWest gravity, and Qt 6.4 then puts the client area where the frame
        // was meant to go, a title bar too high. The client area is placed instead, inside the
        // frame it had, which turns Qt to static gravity.
        window->setGeometry(
            QRect(QPoint(x + client.left() - frame.left(), y + client.top() - frame.top()),
                  window->size()));
        return;
    }
    const QMargins margins = expectedMargins(window);
    window->setGeometry(QRect(QPoint(x + margins.left(), y + margins.top()), window->size()));
}

void setFrameStyle(QWidget* window, FrameStyle style, bool stayOnTop) {
    const Qt::WindowFlags flags = frameFlags(style, stayOnTop);
    QWindow* native = window->windowHandle();
    if (native && native->isVisible() && !isFrameless(window)) {
        const QMargins decoration = native->frameMargins();
        if (!decoration.isNull()) {
            window->setProperty(DecorationProperty, QVariant::fromValue(decoration));
        }
    }
    if (!native || !window->isVisible()) {
        window->setWindowFlags(flags);
        return;
    }
    // QWidget::setWindowFlags() on a shown window destroys and re-maps the native window (it
    // vanishes, steals the focus on re-map, and Qt's geometry lags behind for a while). The
    // QWindow's own flags redecorate it in place; overrideWindowFlags() keeps the widget's copy
    // in step without touching the native window.
    //
    // Where the frame goes, the window manager decides by the window's gravity. A window placed
    // by its frame position (a top-level moved before it was shown) has NorthWest gravity, so
    // openbox keeps the frame's corner and the client area jumps by the title bar. Only a
    // client-area geometry request turns Qt to static gravity, which keeps the client area in
    // place, and QWindow skips an unchanged request: hence the step aside and back.
    const QRect client = native->geometry();
    native->setGeometry(client.translated(1, 0));
    native->setGeometry(client);
    window->overrideWindowFlags(flags);
    native->setFlags(flags);
}

} // namespace zeltak
