#pragma once

namespace zeltak {

// What the program asks of the session before QApplication exists, answered by the build's
// operating system: an X11 or Wayland desktop on Linux, the user's desktop on Windows.

// True when the platform Qt would start needs a display server and the environment names none,
// where Qt would abort with advice to reinstall. Platforms that need no display are left to Qt.
bool graphicalSessionMissing();

// Picks, where the user has not, the Qt platform on which docking reaches other applications'
// windows.
void preferDockablePlatform();

} // namespace zeltak
