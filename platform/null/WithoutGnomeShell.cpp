/*
 * Satisfies the linker with fixed answers: no window system, no lacking extension, an empty report
 * and empty notices.
 */
#include "Backends.h"

namespace zeltak {

// Built without the GNOME Shell backend.
std::unique_ptr<WindowSystem> createGnomeShellWindowSystem(std::unique_ptr<WindowSystem>) {
    // The window system passed in is destroyed with the parameter, so the caller cannot use it
    // afterwards.
    return nullptr;
}

bool gnomeShellLacksExtension() {
    return false;
}

GnomeShellExtensionReport readGnomeShellExtensionReport(const QDBusConnection&, const QString&) {
    return {};
}

QString gnomeShellExtensionNotice(const GnomeShellExtensionReport&) {
    return QString();
}

QString gnomeShellExtensionNotice() {
    return QString();
}

} // namespace zeltak
