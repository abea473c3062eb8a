#include "Backends.h"

namespace zeltak {

// Built without the GNOME Shell backend.
std::unique_ptr<WindowSystem> createGnomeShellWindowSystem() {
    return nullptr;
}

} // namespace zeltak
