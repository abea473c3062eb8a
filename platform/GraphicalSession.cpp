#include "GraphicalSession.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace zeltak {

bool graphicalSessionMissing() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    for (const QByteArray& entry : chosen.split(';')) {
        const QByteArray name = entry.split(':').first().trimmed();
        for (const char* displayFree :
             {"offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"}) {
            if (name == displayFree) {
                return false;
            }
        }
    }
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void preferDockablePlatform() {
    // Docking reads and moves other applications' windows, which only X11 allows. Under a
    // Wayland session with XWayland the program therefore runs as an X11 client, unless the
    // user chose a platform explicitly.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return;
    }
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

CallersConsole::CallersConsole() = default;
CallersConsole::~CallersConsole() = default;

} // namespace zeltak
