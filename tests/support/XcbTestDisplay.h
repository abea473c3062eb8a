#pragma once

// A raw xcb connection for tests on a real X server with an EWMH window manager: makes
// "foreign" windows with known titles and geometry, activates, moves and destroys them, and
// reads back what the window manager did. Waiting is always polling against a deadline.
//
// A fixture skips only where no display is configured at all (DISPLAY unset or empty); a
// DISPLAY that names a server nobody answers on is a failure, so a dead display can never pass
// the windowed tests off as skipped.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zeltak::test {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Polls `done` every 20 ms until it holds or `timeout` has passed; true when it held.
template <typename F> bool pollUntil(F done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XcbTestDisplay {
public:
    // On the display named, or on DISPLAY.
    explicit XcbTestDisplay(const char* displayName = nullptr) {
        m_connection = xcb_connect(displayName, &m_screenNumber);
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < m_screenNumber && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        m_screen = it.data;
    }
    ~XcbTestDisplay() {
        for (xcb_window_t w : m_windows) {
            xcb_destroy_window(m_connection, w);
        }
        xcb_flush(m_connection);
        // The next test's connection gets the same window ids. A window manager still
        // unmanaging one of these would then act on the new window of that id (openbox
        // reparents it back to the root, say), so wait until it has let go of them all.
        if (!xcb_connection_has_error(m_connection) && m_screen) {
            pollUntil(
                [this] {
                    for (std::uint32_t w :
                         property32(m_screen->root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
                        if (std::find(m_windows.begin(), m_windows.end(), w) != m_windows.end()) {
                            return false;
                        }
                    }
                    return true;
                },
                std::chrono::seconds(2));
        }
        xcb_disconnect(m_connection);
    }
    XcbTestDisplay(const XcbTestDisplay&) = delete;
    XcbTestDisplay& operator=(const XcbTestDisplay&) = delete;

    // DISPLAY names a display: the tests must then reach it.
    static bool configured() {
        const char* display = std::getenv("DISPLAY");
        return display && *display;
    }
    static std::string name() { return configured() ? std::getenv("DISPLAY") : ""; }

    bool ok() const { return m_screen != nullptr; }
    xcb_connection_t* connection() const { return m_connection; }
    int screenNumber() const { return m_screenNumber; }
    xcb_window_t root() const { return m_screen->root; }

    xcb_atom_t atom(const char* name) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // A top-level window whose client area the window manager puts exactly at x, y: user
    // position and static gravity, which openbox honours as given. eventMask is this
    // connection's, as a toolkit selects on its own windows.
    xcb_window_t createWindow(int x, int y, int width, int height, bool overrideRedirect = false,
                              std::uint32_t eventMask = 0) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {m_screen->white_pixel, overrideRedirect ? 1u : 0u,
                                        eventMask};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root,
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        // WM_SIZE_HINTS: flags USPosition | USSize | PWinGravity, then x, y, width, height, ...,
        // and the gravity last (10 = static).
        std::uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 512;
        hints[1] = static_cast<std::uint32_t>(x);
        hints[2] = static_cast<std::uint32_t>(y);
        hints[3] = static_cast<std::uint32_t>(width);
        hints[4] = static_cast<std::uint32_t>(height);
        hints[17] = 10;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        m_windows.push_back(window);
        return window;
    }

    void setNetWmName(xcb_window_t window, const std::string& utf8) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                            atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(utf8.size()),
                            utf8.data());
        xcb_flush(m_connection);
    }
    void setWmName(xcb_window_t window, const std::string& latin1) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(latin1.size()),
                            latin1.data());
        xcb_flush(m_connection);
    }
    void deleteProperty(xcb_window_t window, const char* name) {
        xcb_delete_property(m_connection, window, atom(name));
        xcb_flush(m_connection);
    }

    // Maps the window and waits until the window manager has framed it.
    bool mapAndWait(xcb_window_t window) {
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return pollUntil([&] { return viewable(window) && frameExtents(window).has_value(); },
                         std::chrono::seconds(5));
    }

    void destroy(xcb_window_t window) {
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
        std::erase(m_windows, window);
    }

    // Asks the window manager to activate the window, as a pager would, and waits for it.
    bool activate(xcb_window_t window,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        sendToRoot(window, atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
        return pollUntil([&] { return activeWindow() == window; }, timeout);
    }

    // A round trip: every request sent before has been carried out, and every event it caused
    // for this connection has arrived.
    void sync() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // This connection's event mask on a window (masks are kept per client).
    std::uint32_t eventMask(xcb_window_t window) {
        XcbReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        return a ? a->your_event_mask : 0;
    }
    void selectEvents(xcb_window_t window, std::uint32_t mask) {
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        sync();
    }

    void setOverrideRedirect(xcb_window_t window, bool on) {
        const std::uint32_t value = on ? 1 : 0;
        xcb_change_window_attributes(m_connection, window, XCB_CW_OVERRIDE_REDIRECT, &value);
        sync();
    }

    // Names the window as active in the root's property, as the window manager does; unlike
    // activate(), it may name a window that is gone or that the window manager does not know.
    void setActive(xcb_window_t window) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_screen->root,
                            atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
        sync();
    }

    // Asks the window manager to add or remove a state, as a pager or the user would.
    void requestState(xcb_window_t window, bool add, const char* state) {
        sendToRoot(window, atom("_NET_WM_STATE"), {add ? 1u : 0u, atom(state), 0, 1, 0});
    }

    // Asks the window manager to show another desktop, as a pager or the user would.
    void switchDesktop(std::uint32_t desktop) {
        sendToRoot(m_screen->root, atom("_NET_CURRENT_DESKTOP"), {desktop, XCB_CURRENT_TIME});
    }
    std::optional<std::uint32_t> currentDesktop() {
        const auto value =
            property32(m_screen->root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
        if (value.size() != 1) {
            return std::nullopt;
        }
        return value[0];
    }

    // Configures without waiting (x, y, width, height as the mask names them, in that order).
    void configure(xcb_window_t window, std::uint16_t mask, std::vector<std::uint32_t> values) {
        xcb_configure_window(m_connection, window, mask, values.data());
        sync();
    }

    void reparent(xcb_window_t window, xcb_window_t parent, int x, int y) {
        xcb_reparent_window(m_connection, window, parent, static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y));
        sync();
    }

    xcb_window_t parent(xcb_window_t window) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        return tree ? tree->parent : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    }

    // Whether the window manager lists the window among the ones it manages.
    bool managed(xcb_window_t window) {
        const std::vector<std::uint32_t> clients =
            property32(m_screen->root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    }

    // Moves the client area (static gravity) and waits until it is there.
    bool moveClient(xcb_window_t window, int x, int y) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x),
                                        static_cast<std::uint32_t>(y)};
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             values);
        xcb_flush(m_connection);
        return pollUntil(
            [&] {
                const std::optional<PixelRect> c = clientRect(window);
                return c && c->x == x && c->y == y;
            },
            std::chrono::seconds(5));
    }

    xcb_window_t activeWindow() {
        const std::vector<std::uint32_t> v =
            property32(m_screen->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        return v.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : v[0];
    }

    bool viewable(xcb_window_t window) {
        XcbReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The client area in root coordinates.
    std::optional<PixelRect> clientRect(xcb_window_t window) {
        XcbReply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, root(), 0, 0), nullptr));
        if (!g || !t) {
            return std::nullopt;
        }
        return PixelRect{t->dst_x, t->dst_y, g->width, g->height};
    }

    // left, right, top, bottom
    std::optional<std::vector<std::uint32_t>> frameExtents(xcb_window_t window) {
        std::vector<std::uint32_t> v =
            property32(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        if (v.size() != 4) {
            return std::nullopt;
        }
        return v;
    }

    // The outer rectangle, client area plus the window manager's frame extents.
    std::optional<PixelRect> outerRect(xcb_window_t window) {
        const std::optional<PixelRect> c = clientRect(window);
        const auto e = frameExtents(window);
        if (!c) {
            return std::nullopt;
        }
        if (!e) {
            return c;
        }
        const int l = static_cast<int>((*e)[0]), r = static_cast<int>((*e)[1]);
        const int t = static_cast<int>((*e)[2]), b = static_cast<int>((*e)[3]);
        return PixelRect{c->x - l, c->y - t, c->width + l + r, c->height + t + b};
    }

    // The window manager's frame: the ancestor that is a child of the root (the window itself
    // where nothing reparented it). XCB_WINDOW_NONE when the window is gone.
    xcb_window_t frameWindow(xcb_window_t window) {
        xcb_window_t top = window;
        for (int i = 0; i < 16; ++i) {
            const xcb_window_t up = parent(top);
            if (up == XCB_WINDOW_NONE) {
                return XCB_WINDOW_NONE;
            }
            if (up == root()) {
                break;
            }
            top = up;
        }
        return top;
    }

    std::optional<PixelRect> frameWindowRect(xcb_window_t window) {
        const xcb_window_t top = frameWindow(window);
        if (top == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        XcbReply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, top), nullptr));
        if (!g) {
            return std::nullopt;
        }
        return PixelRect{g->x, g->y, g->width + 2 * g->border_width,
                         g->height + 2 * g->border_width};
    }

    bool hasState(xcb_window_t window, const char* state) {
        const xcb_atom_t wanted = atom(state);
        for (std::uint32_t a : property32(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM)) {
            if (a == wanted) {
                return true;
            }
        }
        return false;
    }

    std::string windowName(xcb_window_t window) {
        XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"),
                                                    atom("UTF8_STRING"), 0, 1024),
                                   nullptr));
        if (!reply) {
            return {};
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    // Top-level client windows whose _NET_WM_NAME starts with `prefix`, from the window
    // manager's client list.
    std::vector<xcb_window_t> clientsNamed(const std::string& prefix) {
        std::vector<xcb_window_t> found;
        for (std::uint32_t w :
             property32(m_screen->root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
            if (windowName(w).rfind(prefix, 0) == 0) {
                found.push_back(w);
            }
        }
        return found;
    }

    // Error events that reached this connection's queue (checked requests never put any
    // there); other events are dropped.
    int drainErrors() {
        int errors = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if (event->response_type == 0) {
                ++errors;
            }
            std::free(event);
        }
        return errors;
    }

    std::vector<std::uint32_t> property32(xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 64),
            nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(data,
                                          data + xcb_get_property_value_length(reply.get()) / 4);
    }

private:
    void sendToRoot(xcb_window_t window, xcb_atom_t type, std::vector<std::uint32_t> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        for (std::size_t i = 0; i < data.size() && i < 5; ++i) {
            message.data.data32[i] = data[i];
        }
        xcb_send_event(m_connection, 0, m_screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
    std::vector<xcb_window_t> m_windows;
};

} // namespace zeltak::test
