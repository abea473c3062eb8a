#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zeltak {

// A top-level window of the window system: ours or another application's. 0 means none.
using WindowHandle = std::uint64_t;

// A window's outer rectangle (with the window manager's frame) in the toolkit's logical pixels,
// the ones Qt places windows in: a backend whose window system counts device pixels converts
// (toLogicalPixels). right and bottom lie one past the last pixel, so right - left is the width.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The window in front as the dock follower sees it each second.
struct ForegroundWindow {
    WindowHandle handle = 0;          // 0: there is none; the rest is then empty
    std::optional<std::string> title; // as GetWindowText gives it; nullopt: gone or unreadable
    std::optional<ScreenRect> rect;   // as GetWindowRect gives it; nullopt: gone or no geometry
    // A window of this process (the strip, the log window, a dialog or message box), whatever
    // its title: the follower never docks to one.
    bool ours = false;
};

// The few window-system calls docking needs. Every call copes with a window that has gone
// away meanwhile: it answers "none" (0, nullopt, false), never crashes and prints nothing.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The window the user is working in, or 0.
    virtual WindowHandle GetForegroundWindow() = 0;

    // The window's title, cut to at most maxChars characters (not bytes), as UTF-8. nullopt
    // when the window is gone; "" when it has no title.
    virtual std::optional<std::string> GetWindowText(WindowHandle window, int maxChars) = 0;

    // The window's outer rectangle, or nullopt when it is gone or gives no usable geometry.
    virtual std::optional<ScreenRect> GetWindowRect(WindowHandle window) = 0;

    // Whether the window belongs to this process. false for a window gone, and where the
    // backend cannot tell.
    virtual bool isOwnWindow(WindowHandle) { return false; }

    // GetForegroundWindow, then GetWindowText(handle, maxChars), GetWindowRect(handle) and
    // isOwnWindow(handle) of that window, read as of one moment. The follower calls this once a
    // second: a backend that talks to a server should send every question before it waits for an
    // answer, so that a tick costs one round trip at most (the X11 backend keeps its answers and
    // asks again only what an X event says may have changed: nothing, in a second in which nothing
    // did). The default makes the four calls.
    virtual ForegroundWindow queryForeground(int maxChars) {
        ForegroundWindow front;
        front.handle = GetForegroundWindow();
        if (front.handle != 0) {
            front.title = GetWindowText(front.handle, maxChars);
            front.rect = GetWindowRect(front.handle);
            front.ours = isOwnWindow(front.handle);
        }
        return front;
    }

    // Turns keep-above on or off, leaving position and size as they are. false when the
    // window is gone. A backend may skip the request when it knows the window manager holds
    // that state (the X11 backend reads it in queryForeground and keeps the reading until the
    // state changes): the follower asks for it every second.
    virtual bool setTopMost(WindowHandle window, bool above) = 0;

    // Keeps the window out of task bars and pagers. false when the window is gone.
    virtual bool setSkipTaskbar(WindowHandle window) = 0;

    // Puts the window on every workspace (virtual desktop), the one shown now and those the
    // user switches to. false when the window is gone.
    virtual bool setOnAllDesktops(WindowHandle window) = 0;

    // The states a window of ours starts with: out of task bars and pagers, keep-above when
    // `above`, on every workspace when `allDesktops`. Only for a window that is not mapped
    // (yet, or again after a hide): a window manager reads these when it takes the window, and
    // may drop a request about a window it has not taken yet. The calls above are for later
    // changes. false when the window is mapped or gone.
    virtual bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) = 0;
};

// A window system that knows no windows: for the offscreen platform and sessions without X11.
std::unique_ptr<WindowSystem> createNullWindowSystem();

// The backend the session calls for (Backends.h), chosen at run time. Call after
// QGuiApplication exists; it falls back to the null backend when the session gives it nothing to
// talk to. instance tells strips of one user apart (SingleInstance's slot).
std::unique_ptr<WindowSystem> createWindowSystem(int instance);

} // namespace zeltak
