#include "Backends.h"

namespace zeltak {

// Built without the KWin backend.
std::unique_ptr<WindowSystem> createKWinWindowSystem(std::unique_ptr<WindowSystem>, int) {
    return nullptr;
}

} // namespace zeltak
