/*
 * Makes createWindowSystem() hand out the null window system.
 */
#include "WindowSystem.h"

namespace zeltak {

std::unique_ptr<WindowSystem> createWindowSystem() { return createNullWindowSystem(); }

} // namespace zeltak
