#pragma once

#include "WindowSystem.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <chrono>
#include <optional>
#include <string>

namespace zeltak {

// The window-system calls over an X connection with an EWMH window manager. Every request is
// checked, so a window that has gone away answers as an error value here instead of reaching
// the toolkit's event queue (where Qt would print it).
class X11WindowSystem final : public WindowSystem {
public:
    // The connection stays the caller's; it must outlive this object.
    X11WindowSystem(xcb_connection_t* connection, int screenNumber);
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    WindowHandle GetForegroundWindow() override;
    std::optional<std::string> GetWindowText(WindowHandle handle, int maxChars) override;
    std::optional<ScreenRect> GetWindowRect(WindowHandle handle) override;
    ForegroundWindow queryForeground(int maxChars) override;
    bool setTopMost(WindowHandle window, bool above) override;
    bool setSkipTaskbar(WindowHandle window) override;
    bool setStatesBeforeMap(WindowHandle window, bool above) override;

private:
    // The property's actual type and, when that is the one asked for (XCB_ATOM_ANY: any), its
    // first maxBytes bytes. nullopt when the window is gone.
    struct Property {
        xcb_atom_t type = XCB_ATOM_NONE;
        std::string bytes;
    };
    std::optional<Property> readProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                         std::uint32_t maxBytes);
    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                          std::uint32_t maxBytes);
    std::optional<Property> takeProperty(xcb_get_property_cookie_t cookie, xcb_atom_t type);

    // The questions about one window that its title and rectangle need, sent together; every
    // cookie is then either taken or discarded, once.
    struct WindowQuestions {
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_get_property_cookie_t netName{};
        xcb_get_property_cookie_t wmName{};
        xcb_get_geometry_cookie_t geometry{};
        xcb_translate_coordinates_cookie_t origin{};
        xcb_get_property_cookie_t extents{};
    };
    void askTitle(WindowQuestions& questions, int maxChars);
    void askRect(WindowQuestions& questions);
    WindowQuestions askAbout(xcb_window_t window, int maxChars);
    std::optional<std::string> takeTitle(const WindowQuestions& questions, int maxChars);
    std::optional<ScreenRect> takeRect(const WindowQuestions& questions);
    void discard(const WindowQuestions& questions);
    WindowHandle takeActiveWindow(xcb_get_property_cookie_t cookie);

    std::optional<ScreenRect> frameParentRect(xcb_window_t window);
    // Whether setStatesBeforeMap wrote the states of this window a moment ago.
    bool writtenBeforeMap(xcb_window_t window) const;
    bool changeState(xcb_window_t window, bool add, xcb_atom_t first, xcb_atom_t second);

    // Takes the atoms' answers on the first call; false when the connection cannot serve.
    bool ready();

    xcb_connection_t* m_connection;
    int m_screenNumber;
    xcb_ewmh_connection_t m_ewmh{};
    xcb_intern_atom_cookie_t* m_atomCookies = nullptr;
    bool m_ready = false;
    xcb_window_t m_root = XCB_WINDOW_NONE;

    // The front window of the last queryForeground: asked about before the answer says which
    // window is in front, as it is the same one nearly every second.
    xcb_window_t m_lastForeground = XCB_WINDOW_NONE;
    // The window setTopMost last asked about, whether the window manager had keep-above set on
    // it at the last queryForeground (nullopt: not read, or unreadable) and when that was read.
    xcb_window_t m_topMostWindow = XCB_WINDOW_NONE;
    std::optional<bool> m_seenAbove;
    std::chrono::steady_clock::time_point m_seenAboveAt{};
    // The window whose states setStatesBeforeMap wrote last, with its keep-above, and when.
    struct BeforeMap {
        xcb_window_t window = XCB_WINDOW_NONE;
        bool above = false;
        std::chrono::steady_clock::time_point at{};
    };
    BeforeMap m_beforeMap;
    // How long a reading or a write of our own tells the state the window manager holds.
    static constexpr std::chrono::milliseconds FreshReading{250};
};

// The first maxChars characters of a UTF-8 text. A byte that starts no valid sequence counts as
// one character and becomes U+FFFD, so the result is always valid UTF-8 and never ends inside a
// sequence.
std::string cutUtf8(const std::string& text, int maxChars);

} // namespace zeltak
