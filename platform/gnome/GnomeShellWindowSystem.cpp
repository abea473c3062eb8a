#include "Backends.h"

namespace zeltak {

// Placeholder until the shell extension's backend lands here: no extension, no backend.
std::unique_ptr<WindowSystem> createGnomeShellWindowSystem() {
    return nullptr;
}

} // namespace zeltak
