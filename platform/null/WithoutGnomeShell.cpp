#include "Backends.h"

namespace zeltak {

// Built without the GNOME Shell backend.
std::unique_ptr<WindowSystem> createGnomeShellWindowSystem(std::unique_ptr<WindowSystem>) {
    return nullptr;
}

bool gnomeShellLacksExtension() {
    return false;
}

QString gnomeShellExtensionNotice() {
    return QString();
}

} // namespace zeltak
