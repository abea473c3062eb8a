#include "Backends.h"

namespace zeltak {

// Built without the xcb backend.
std::unique_ptr<WindowSystem> createX11WindowSystem() {
    return nullptr;
}

} // namespace zeltak
