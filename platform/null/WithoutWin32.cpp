#include "Backends.h"

namespace zeltak {

// Built for another system than Windows.
std::unique_ptr<WindowSystem> createWin32WindowSystem() {
    return nullptr;
}

} // namespace zeltak
