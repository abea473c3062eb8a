#include "Backends.h"

#include <QtGlobal>

namespace zeltak {

bool isWaylandSession(const std::function<QString(const char* name)>& environment) {
    // Not XDG_SESSION_TYPE: a program started on another X server from a Wayland desktop's
    // terminal (Xvfb, ssh -X) inherits it, and would then look for the desktop's compositor.
    return !environment("WAYLAND_DISPLAY").isEmpty();
}

ChosenWindowSystem chooseWindowSystem(bool waylandSession, const BackendMakers& makers) {
    if (makers.win32) {
        if (auto win32 = makers.win32()) {
            return {Backend::Win32, std::move(win32)};
        }
    }
    std::unique_ptr<WindowSystem> x11 = makers.x11 ? makers.x11() : nullptr;
    if (waylandSession) {
        if (makers.kwin) {
            // KWin knows the front window; the X11 connection, when there is one, still
            // handles our own windows, which run under XWayland.
            if (auto kwin = makers.kwin(std::move(x11))) {
                return {Backend::KWin, std::move(kwin)};
            }
            // A maker that declines has dropped what it was given.
            x11 = makers.x11 ? makers.x11() : nullptr;
        }
        if (makers.gnomeShell) {
            // The same for GNOME Shell's extension.
            if (auto gnome = makers.gnomeShell(std::move(x11))) {
                return {Backend::GnomeShell, std::move(gnome)};
            }
            x11 = makers.x11 ? makers.x11() : nullptr;
        }
    }
    if (x11) {
        return {Backend::X11, std::move(x11)};
    }
    return {Backend::Null, createNullWindowSystem()};
}

std::unique_ptr<WindowSystem> createWindowSystem(int instance) {
    const bool wayland =
        isWaylandSession([](const char* name) { return qEnvironmentVariable(name); });
    BackendMakers makers;
    makers.win32 = [] {
        return createWin32WindowSystem();
    };
    makers.x11 = [] {
        return createX11WindowSystem();
    };
    makers.kwin = [instance](std::unique_ptr<WindowSystem> ownWindows) {
        return createKWinWindowSystem(std::move(ownWindows), instance);
    };
    makers.gnomeShell = [](std::unique_ptr<WindowSystem> ownWindows) {
        return createGnomeShellWindowSystem(std::move(ownWindows));
    };
    return chooseWindowSystem(wayland, makers).windowSystem;
}

} // namespace zeltak
