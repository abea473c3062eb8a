#pragma once

#include "WindowSystem.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zeltak {

// The window-system calls over an X connection with an EWMH window manager. Every request is
// checked, so a window that has gone away answers as an error value here instead of reaching
// the toolkit's event queue (where Qt would print it).
//
// queryForeground keeps what it answered and asks again only what an event of the connection
// (handed in through handleEvent) says may have changed: a second in which nothing changed
// sends no request at all.
//
// The window _NET_ACTIVE_WINDOW names is the front window only when it is one a user works in:
// a top-level the window manager manages (not override-redirect, WM_STATE set and not
// Withdrawn), mapped, of a type that has a title bar (no _NET_WM_WINDOW_TYPE, NORMAL, DIALOG,
// UTILITY, TOOLBAR or MENU), at least MinimumSide pixels wide and high and not wholly outside
// the root. Anything else answers "no front window" (0): Mutter 48 names its own 1x1
// override-redirect window at -100,-100 there whenever a native Wayland window has the focus.
class X11WindowSystem final : public WindowSystem {
public:
    // The connection stays the caller's; it must outlive this object. Answers "none" to every
    // call until start().
    X11WindowSystem(xcb_connection_t* connection, int screenNumber);
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    // Asks for the atoms it needs without waiting for them. false when the connection has
    // failed.
    bool start();

    WindowHandle GetForegroundWindow() override;
    std::optional<std::string> GetWindowText(WindowHandle handle, int maxChars) override;
    std::optional<ScreenRect> GetWindowRect(WindowHandle handle) override;
    // Every window of the toolkit's connection, which makes all of the program's windows: its
    // id lies in the range the server gave that connection. No request.
    bool isOwnWindow(WindowHandle handle) override;
    ForegroundWindow queryForeground(int maxChars) override;
    bool setTopMost(WindowHandle window, bool above) override;
    bool setSkipTaskbar(WindowHandle window) override;
    bool setOnAllDesktops(WindowHandle window) override;
    bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) override;

    // Every event the connection receives, errors included; it only forgets answers that the
    // event makes stale and never asks the server anything.
    void handleEvent(const xcb_generic_event_t* event);

private:
    // A property's actual type and, when that is the one asked for (XCB_ATOM_ANY: any), its
    // value (askProperty says how much of it). nullopt when the window is gone.
    struct Property {
        xcb_atom_t type = XCB_ATOM_NONE;
        std::string bytes;
    };
    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                          std::uint32_t maxBytes);
    std::optional<Property> takeProperty(xcb_get_property_cookie_t cookie, xcb_atom_t type);

    // The questions about one window that its title and rectangle need, sent together; every
    // cookie is then either taken or discarded, once.
    struct WindowQuestions {
        xcb_window_t window = XCB_WINDOW_NONE;
        bool title = false; // which of the two groups went out
        bool rect = false;
        xcb_get_property_cookie_t netName{};
        xcb_get_property_cookie_t wmName{};
        xcb_get_geometry_cookie_t geometry{};
        xcb_translate_coordinates_cookie_t origin{};
        xcb_get_property_cookie_t extents{};
        bool kind = false; // whether the window's kind was asked (never for our own windows)
        xcb_get_window_attributes_cookie_t attributes{};
        xcb_get_property_cookie_t wmState{};
        xcb_get_property_cookie_t windowType{};
        xcb_get_geometry_cookie_t rootGeometry{};
    };
    void askTitle(WindowQuestions& questions, int maxChars);
    void askRect(WindowQuestions& questions);
    std::optional<std::string> takeTitle(const WindowQuestions& questions, int maxChars);
    // With the rectangle, whether the window's own area is under MinimumSide either way.
    std::optional<ScreenRect> takeRect(const WindowQuestions& questions, bool* tiny = nullptr);
    // What tells whether the window is one to dock to, asked with its rectangle.
    void askKind(WindowQuestions& questions);
    // Whether it is one to dock to, given its rectangle and size as takeRect found them; nullopt
    // when the window is gone.
    std::optional<bool> takeKind(const WindowQuestions& questions,
                                 const std::optional<ScreenRect>& rect, bool tiny);
    bool normalType(const std::string& typeAtoms) const;
    void discard(const WindowQuestions& questions);
    WindowHandle takeActiveWindow(xcb_get_property_cookie_t cookie);

    std::optional<ScreenRect> frameParentRect(xcb_window_t window);
    // The window's ancestors below the root, nearest first; reachedRoot is false only where the
    // depth guard ended the walk. nullopt when a window of the chain went meanwhile.
    struct Ancestors {
        std::vector<xcb_window_t> windows;
        bool reachedRoot = false;
    };
    std::optional<Ancestors> ancestorsBelowRoot(xcb_window_t window);
    // Whether the event mask this connection holds on the window (the toolkit's, for the root
    // and our own windows) includes all of these events; false for a window gone.
    bool takeMaskIncludes(xcb_get_window_attributes_cookie_t cookie, std::uint32_t events);
    // Whether setStatesBeforeMap wrote the states of this window a moment ago.
    bool writtenBeforeMap(xcb_window_t window) const;
    bool changeState(xcb_window_t window, bool add, xcb_atom_t first, xcb_atom_t second);

    // Takes the atoms' answers on the first call; false when the connection cannot serve.
    bool ready();

    // A window this connection created: its event mask is the toolkit's, never ours to set.
    bool ownWindow(xcb_window_t window) const;
    // Sets this connection's event mask on a window of another client; a window gone meanwhile
    // fails quietly.
    void selectEvents(xcb_window_t window, std::uint32_t mask);
    // Starts following a new front window: the selections of the old one go, the window and
    // its ancestors below the root are selected and walked. Where the walk does not end (a
    // window gone meanwhile) it stays untracked, and nothing asked about it is kept.
    void track(xcb_window_t window);
    void forgetFront();
    void takeOwnState(xcb_get_property_cookie_t cookie);

    xcb_connection_t* m_connection;
    int m_screenNumber;
    xcb_ewmh_connection_t m_ewmh{};
    xcb_intern_atom_cookie_t* m_atomCookies = nullptr;
    xcb_intern_atom_cookie_t m_wmStateCookie{};
    xcb_atom_t m_wmState = XCB_ATOM_NONE; // ICCCM's, which xcb-ewmh does not intern
    bool m_ready = false;
    xcb_window_t m_root = XCB_WINDOW_NONE;

    // Whether the toolkit's event mask on the root reports property changes (nullopt: not
    // read yet). Where it does, the active window is known until _NET_ACTIVE_WINDOW changes.
    std::optional<bool> m_rootWatched;
    std::optional<WindowHandle> m_active;

    // The front window of the last queryForeground and what is known of it. It is asked about
    // before the answer says which window is in front, as it is the same one nearly every
    // second.
    struct Front {
        xcb_window_t window = XCB_WINDOW_NONE;
        // The window's ancestors below the root, nearest first, as the last walk found them.
        std::vector<xcb_window_t> ancestors;
        // Selections and walk in place; false: walked again at the next query.
        bool tracked = false;
        // Whether events report changes of the title and of the rectangle: not where the
        // window or an ancestor is one of ours without the toolkit's mask.
        bool titleWatched = false;
        bool rectWatched = false;
        std::optional<std::string> title; // nullopt: to be asked
        int titleChars = 0;
        std::optional<ScreenRect> rect; // nullopt: to be asked
        // Whether it is one to dock to; known, and forgotten, together with the rectangle.
        bool dockable = false;
    };
    Front m_front;
    // Windows of other clients whose event mask this connection set: cleared when the front
    // window changes.
    std::vector<xcb_window_t> m_selected;

    // The window setTopMost last asked about and whether the window manager had keep-above
    // set on it (nullopt: not read, unreadable or stale). Where the toolkit's mask reports
    // that window's property changes, the reading holds until _NET_WM_STATE changes;
    // elsewhere only briefly after it was read.
    xcb_window_t m_topMostWindow = XCB_WINDOW_NONE;
    std::optional<bool> m_topMostWatched; // nullopt: not checked yet
    std::optional<bool> m_seenAbove;
    std::chrono::steady_clock::time_point m_seenAboveAt{};
    // The window whose states setStatesBeforeMap wrote last, with its keep-above, and when.
    struct BeforeMap {
        xcb_window_t window = XCB_WINDOW_NONE;
        bool above = false;
        bool allDesktops = false;
        std::chrono::steady_clock::time_point at{};
    };
    BeforeMap m_beforeMap;
    // How long a reading or a write of our own tells the state the window manager holds.
    static constexpr std::chrono::milliseconds FreshReading{250};
    // Below this many pixels a side, a window is a helper nobody works in (Mutter's is 1x1).
    static constexpr int MinimumSide = 4;
};

} // namespace zeltak
