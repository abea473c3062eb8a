#include "GraphicalSession.h"

namespace zeltak {

// A Windows program always starts on a desktop. DISPLAY and WAYLAND_DISPLAY say nothing here:
// wine copies them from the Linux side into every Windows environment, and real Windows has
// neither.
bool graphicalSessionMissing() {
    return false;
}

// Qt's Windows platform reaches every window; there is no other to prefer.
void preferDockablePlatform() {}

} // namespace zeltak
