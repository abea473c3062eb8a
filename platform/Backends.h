#pragma once

#include "WindowSystem.h"

#include <QString>

#include <functional>
#include <memory>

class QDBusConnection;

namespace zeltak {

// Every backend is made in the same two steps: its constructor keeps what it is given and talks
// to nobody, start() reaches the window system and says whether it answers. Each maker below
// does both and answers nullptr when start() says no, or when the backend was left out of the
// build (platform/null supplies the stand-in): the factory then tries the next one. Call them
// after QGuiApplication exists.

// X11 over the toolkit's own connection; rectangles in the toolkit's logical pixels.
std::unique_ptr<WindowSystem> createX11WindowSystem();

// Win32, where Qt runs on its Windows platform; rectangles in the toolkit's logical pixels.
std::unique_ptr<WindowSystem> createWin32WindowSystem();

// KWin: the front window comes from a script KWin runs for us, our own windows are left to
// ownWindows (may be null). instance tells strips of one user apart (SingleInstance's slot).
std::unique_ptr<WindowSystem> createKWinWindowSystem(std::unique_ptr<WindowSystem> ownWindows,
                                                     int instance);

// GNOME Shell: our shell extension on the session bus tells the front window; our own windows
// are left to ownWindows (may be null) while the extension is away.
std::unique_ptr<WindowSystem>
createGnomeShellWindowSystem(std::unique_ptr<WindowSystem> ownWindows);

// True in a GNOME Shell Wayland session whose shell does not run ZELTAK's extension: dock mode
// then reaches X11 windows only, and the user should be told how to enable it.
bool gnomeShellLacksExtension();

// What GNOME Shell reports about ZELTAK's extension (org.gnome.Shell.Extensions).
struct GnomeShellExtensionReport {
    enum class Condition {
        Unknown,        // the shell did not answer
        NotLoaded,      // not installed, or installed after the shell started
        Running,        // running (or starting) now, after the program looked for it
        SwitchedOff,    // installed, not enabled
        AllSwitchedOff, // the shell's switch for all extensions is off
        OutOfDate,      // its metadata does not list this shell
        Failed,         // it failed to load or to start: error says why
    };
    Condition condition = Condition::Unknown;
    QString shellVersion;
    QString error;
};

GnomeShellExtensionReport readGnomeShellExtensionReport(const QDBusConnection& bus,
                                                        const QString& uuid);

// What the program tells the user then, once: what the shell reports, and what to do.
QString gnomeShellExtensionNotice(const GnomeShellExtensionReport& report);
// The same from the shell of this session.
QString gnomeShellExtensionNotice();

enum class Backend { Win32, X11, KWin, GnomeShell, Null };

struct BackendMakers {
    std::function<std::unique_ptr<WindowSystem>()> win32;
    std::function<std::unique_ptr<WindowSystem>()> x11;
    std::function<std::unique_ptr<WindowSystem>(std::unique_ptr<WindowSystem> ownWindows)> kwin;
    std::function<std::unique_ptr<WindowSystem>(std::unique_ptr<WindowSystem> ownWindows)>
        gnomeShell;
};

struct ChosenWindowSystem {
    Backend backend = Backend::Null;
    std::unique_ptr<WindowSystem> windowSystem;
};

// A Wayland session by its environment (WAYLAND_DISPLAY); its X display, if any, is
// XWayland's, which knows nothing of native Wayland windows.
bool isWaylandSession(const std::function<QString(const char* name)>& environment);

// On Windows the system knows every window, whatever the environment says (wine copies DISPLAY and
// WAYLAND_DISPLAY into it). On X11 the X server knows every window. Under Wayland the
// compositor's integration comes first, then XWayland alone (which still docks to X11 windows),
// then nothing.
ChosenWindowSystem chooseWindowSystem(bool waylandSession, const BackendMakers& makers);

} // namespace zeltak
