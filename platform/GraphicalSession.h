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

// Where what the program says before it runs goes (--help, --version, a refused command line):
// a windowed program on Windows starts without a console, so while one of these lives it
// borrows the console of the program that started it, when that had one and gave no output of
// its own (a file, a pipe), and gives it back after. Nothing to do where the caller's output is
// inherited as it is (Linux).
class CallersConsole {
public:
    CallersConsole();
    ~CallersConsole();
    CallersConsole(const CallersConsole&) = delete;
    CallersConsole& operator=(const CallersConsole&) = delete;

private:
    bool m_borrowed = false;
};

} // namespace zeltak
