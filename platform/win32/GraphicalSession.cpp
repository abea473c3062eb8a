#include "GraphicalSession.h"

#include <cstdio>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace zeltak {

// A Windows program always starts on a desktop. DISPLAY and WAYLAND_DISPLAY say nothing here:
// wine copies them from the Linux side into every Windows environment, and real Windows has
// neither.
bool graphicalSessionMissing() {
    return false;
}

// Qt's Windows platform reaches every window; there is no other to prefer.
void preferDockablePlatform() {}

namespace {

// No handle at all: started from Explorer, or from a console that a windowed program does not
// get. A file or a pipe the caller gave is a handle of its own kind and is kept.
bool withoutOutput(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ||
           ::GetFileType(handle) == FILE_TYPE_UNKNOWN;
}

} // namespace

CallersConsole::CallersConsole() {
    const bool out = withoutOutput(STD_OUTPUT_HANDLE);
    const bool err = withoutOutput(STD_ERROR_HANDLE);
    if ((!out && !err) || !::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    m_borrowed = true;
    if (out) {
        (void)std::freopen("CONOUT$", "w", stdout);
    }
    if (err) {
        (void)std::freopen("CONOUT$", "w", stderr);
    }
}

CallersConsole::~CallersConsole() {
    if (m_borrowed) {
        // Given back before the strip runs: a process attached to a console is ended with it,
        // so closing the window it was started from would end the strip.
        std::fflush(stdout);
        std::fflush(stderr);
        ::FreeConsole();
    }
}

} // namespace zeltak
