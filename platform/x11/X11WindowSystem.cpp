#include "X11WindowSystem.h"

#include "WindowTitle.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace zeltak {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// xcb hands out replies and errors from malloc(); the caller frees them.
template <typename T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// The reply to a request, or null when the request failed or no reply came: for a window, that
// means it is gone.
template <typename Reply, typename Cookie>
XcbPtr<Reply> checkedReply(xcb_connection_t* connection, Cookie cookie,
                           Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    xcb_generic_error_t* rawError = nullptr;
    XcbPtr<Reply> result(reply(connection, cookie, &rawError));
    const XcbPtr<xcb_generic_error_t> error(rawError);
    if (error) {
        return nullptr;
    }
    return result;
}

// _NET_WM_STATE client-message actions.
constexpr std::uint32_t StateRemove = 0;
constexpr std::uint32_t StateAdd = 1;
// "Normal application" as the source of a request, so the window manager honours it.
constexpr std::uint32_t SourceApplication = 1;
// _NET_WM_DESKTOP of a window on every desktop.
constexpr std::uint32_t AllDesktops = 0xFFFFFFFF;

// The atoms of an ATOM property's value. (memcpy of an empty vector would be handed a null
// pointer.)
std::vector<xcb_atom_t> atomsOf(const std::string& bytes) {
    std::vector<xcb_atom_t> atoms(bytes.size() / sizeof(xcb_atom_t));
    if (!atoms.empty()) {
        std::memcpy(atoms.data(), bytes.data(), atoms.size() * sizeof(xcb_atom_t));
    }
    return atoms;
}

// The longest title worth fetching: no UTF-8 character is longer than four bytes.
std::uint32_t titleBytes(int maxChars) {
    constexpr int Longest = 1 << 16; // characters; more would be a bogus request
    return maxChars <= 0 ? 0 : static_cast<std::uint32_t>(std::min(maxChars, Longest)) * 4;
}

// The window a structure event is about: for StructureNotify, the one that changed.
template <typename Event> xcb_window_t changedWindow(const xcb_generic_event_t* event) {
    return reinterpret_cast<const Event*>(event)->window;
}

} // namespace

X11WindowSystem::X11WindowSystem(xcb_connection_t* connection, int screenNumber)
    : m_connection(connection), m_screenNumber(screenNumber) {}

bool X11WindowSystem::start() {
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        return false;
    }
    if (!m_atomCookies && !m_ready) {
        // The atoms' answers are collected at the first call: the strip builds its widgets
        // meanwhile instead of waiting for the server on the way to its first paint.
        m_atomCookies = xcb_ewmh_init_atoms(m_connection, &m_ewmh);
        static constexpr char WmState[] = "WM_STATE";
        m_wmStateCookie = xcb_intern_atom(m_connection, 0, sizeof WmState - 1, WmState);
        xcb_flush(m_connection);
    }
    return true;
}

bool X11WindowSystem::ready() {
    if (!m_atomCookies) {
        return m_ready;
    }
    xcb_generic_error_t* rawError = nullptr;
    // Frees the cookies, whatever the outcome.
    const bool ok =
        xcb_ewmh_init_atoms_replies(&m_ewmh, std::exchange(m_atomCookies, nullptr), &rawError);
    XcbPtr<xcb_generic_error_t> error(rawError);
    const XcbPtr<xcb_intern_atom_reply_t> wmState =
        checkedReply(m_connection, m_wmStateCookie, xcb_intern_atom_reply);
    if (wmState) {
        m_wmState = wmState->atom;
    }
    if (!ok) {
        // Releases of xcb-ewmh differ in whether a failed reply call frees its screen list, so
        // it is left alone: a few bytes, once, on a connection that is failing anyway.
        m_ewmh = {};
        return false;
    }
    if (m_screenNumber < 0 || m_screenNumber >= m_ewmh.nb_screens) {
        xcb_ewmh_connection_wipe(&m_ewmh);
        m_ewmh = {};
        return false;
    }
    m_root = m_ewmh.screens[m_screenNumber]->root;
    m_ready = true;
    return true;
}

X11WindowSystem::~X11WindowSystem() {
    // Unasked answers still hold memory of xcb-ewmh's.
    if (ready()) {
        xcb_ewmh_connection_wipe(&m_ewmh);
    }
}

xcb_get_property_cookie_t X11WindowSystem::askProperty(xcb_window_t window, xcb_atom_t property,
                                                       xcb_atom_t type, std::uint32_t maxBytes) {
    return xcb_get_property(m_connection, 0, window, property, type, 0, (maxBytes + 3) / 4);
}

std::optional<X11WindowSystem::Property>
X11WindowSystem::takeProperty(xcb_get_property_cookie_t cookie, xcb_atom_t type) {
    const XcbPtr<xcb_get_property_reply_t> reply =
        checkedReply(m_connection, cookie, xcb_get_property_reply);
    if (!reply) {
        return std::nullopt;
    }
    Property result;
    result.type = reply->type;
    // A property of another type comes back with its type but no value.
    if (reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type)) {
        return result;
    }
    const int length = xcb_get_property_value_length(reply.get());
    if (length > 0) {
        result.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                            static_cast<std::size_t>(length));
    }
    return result;
}

WindowHandle X11WindowSystem::takeActiveWindow(xcb_get_property_cookie_t cookie) {
    const std::optional<Property> active = takeProperty(cookie, XCB_ATOM_WINDOW);
    if (!active || active->bytes.size() < sizeof(xcb_window_t)) {
        return 0;
    }
    xcb_window_t window = XCB_WINDOW_NONE;
    std::memcpy(&window, active->bytes.data(), sizeof window);
    return window;
}

WindowHandle X11WindowSystem::GetForegroundWindow() {
    if (!ready()) {
        return 0;
    }
    const WindowHandle handle =
        takeActiveWindow(askProperty(m_root, m_ewmh._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 4));
    if (handle == 0 || ownWindow(static_cast<xcb_window_t>(handle))) {
        return handle;
    }
    // Judged as the follower's query judges it; a window gone meanwhile is named as before.
    WindowQuestions q;
    q.window = static_cast<xcb_window_t>(handle);
    askRect(q);
    askKind(q);
    bool tiny = false;
    const std::optional<ScreenRect> rect = takeRect(q, &tiny);
    return takeKind(q, rect, tiny) == false ? 0 : handle;
}

void X11WindowSystem::askTitle(WindowQuestions& q, int maxChars) {
    q.title = true;
    // WM_NAME counts only where _NET_WM_NAME is empty, but asking for both at once saves
    // waiting twice.
    q.netName =
        askProperty(q.window, m_ewmh._NET_WM_NAME, m_ewmh.UTF8_STRING, titleBytes(maxChars));
    q.wmName = askProperty(q.window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, titleBytes(maxChars));
}

void X11WindowSystem::askRect(WindowQuestions& q) {
    q.rect = true;
    q.geometry = xcb_get_geometry(m_connection, q.window);
    q.origin = xcb_translate_coordinates(m_connection, q.window, m_root, 0, 0);
    q.extents = askProperty(q.window, m_ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 16);
}

void X11WindowSystem::discard(const WindowQuestions& q) {
    // Each reply or error is dropped as it comes; none reaches the event queue.
    if (q.title) {
        xcb_discard_reply(m_connection, q.netName.sequence);
        xcb_discard_reply(m_connection, q.wmName.sequence);
    }
    if (q.rect) {
        xcb_discard_reply(m_connection, q.geometry.sequence);
        xcb_discard_reply(m_connection, q.origin.sequence);
        xcb_discard_reply(m_connection, q.extents.sequence);
    }
    if (q.kind) {
        xcb_discard_reply(m_connection, q.attributes.sequence);
        xcb_discard_reply(m_connection, q.wmState.sequence);
        xcb_discard_reply(m_connection, q.windowType.sequence);
        xcb_discard_reply(m_connection, q.rootGeometry.sequence);
    }
}

void X11WindowSystem::askKind(WindowQuestions& q) {
    // Our own windows are the follower's to recognise (ForegroundWindow::ours), whatever kind.
    if (ownWindow(q.window)) {
        return;
    }
    q.kind = true;
    q.attributes = xcb_get_window_attributes(m_connection, q.window);
    q.wmState = askProperty(q.window, m_wmState, XCB_ATOM_ANY, 8);
    q.windowType =
        askProperty(q.window, m_ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 16 * sizeof(xcb_atom_t));
    // The root grows and shrinks with the screens (RandR); asked with each rectangle.
    q.rootGeometry = xcb_get_geometry(m_connection, m_root);
}

bool X11WindowSystem::normalType(const std::string& typeAtoms) const {
    // The first type named that the EWMH defines decides, as for the window manager; one that
    // names none is a normal window. Only the kinds that carry a title bar are docked to: a
    // dialog or a tool window is where the user works as much as a main window.
    for (const xcb_atom_t type : atomsOf(typeAtoms)) {
        for (const xcb_atom_t docked :
             {m_ewmh._NET_WM_WINDOW_TYPE_NORMAL, m_ewmh._NET_WM_WINDOW_TYPE_DIALOG,
              m_ewmh._NET_WM_WINDOW_TYPE_UTILITY, m_ewmh._NET_WM_WINDOW_TYPE_TOOLBAR,
              m_ewmh._NET_WM_WINDOW_TYPE_MENU}) {
            if (type == docked) {
                return true;
            }
        }
        for (const xcb_atom_t other :
             {m_ewmh._NET_WM_WINDOW_TYPE_DESKTOP, m_ewmh._NET_WM_WINDOW_TYPE_DOCK,
              m_ewmh._NET_WM_WINDOW_TYPE_SPLASH, m_ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
              m_ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU, m_ewmh._NET_WM_WINDOW_TYPE_TOOLTIP,
              m_ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, m_ewmh._NET_WM_WINDOW_TYPE_COMBO,
              m_ewmh._NET_WM_WINDOW_TYPE_DND}) {
            if (type == other) {
                return false;
            }
        }
    }
    return true;
}

std::optional<bool> X11WindowSystem::takeKind(const WindowQuestions& q,
                                              const std::optional<ScreenRect>& rect, bool tiny) {
    if (!q.kind) {
        return true;
    }
    // Every answer is taken, whatever the first says.
    const XcbPtr<xcb_get_window_attributes_reply_t> attributes =
        checkedReply(m_connection, q.attributes, xcb_get_window_attributes_reply);
    const std::optional<Property> wmState = takeProperty(q.wmState, XCB_ATOM_ANY);
    const std::optional<Property> types = takeProperty(q.windowType, XCB_ATOM_ATOM);
    const XcbPtr<xcb_get_geometry_reply_t> root =
        checkedReply(m_connection, q.rootGeometry, xcb_get_geometry_reply);
    if (!attributes || !wmState || !types || !rect) {
        return std::nullopt;
    }
    // ICCCM: the window manager puts WM_STATE on every top-level it manages, Withdrawn (0) or
    // gone once it lets go. A window inside a frame that is unmapped (KWin hides a shaded
    // window's client so) is still mapped itself, and still the one the user works in.
    std::uint32_t state = 0;
    if (wmState->type == m_wmState && wmState->bytes.size() >= sizeof state) {
        std::memcpy(&state, wmState->bytes.data(), sizeof state);
    }
    if (attributes->override_redirect || attributes->map_state == XCB_MAP_STATE_UNMAPPED ||
        state == 0 || !normalType(types->bytes) || tiny) {
        return false;
    }
    // Wholly outside the root is outside every screen; a window partly on one is docked to.
    return !root || (rect->right > 0 && rect->bottom > 0 && rect->left < root->width &&
                     rect->top < root->height);
}

std::optional<std::string> X11WindowSystem::takeTitle(const WindowQuestions& q, int maxChars) {
    const std::optional<Property> netName = takeProperty(q.netName, m_ewmh.UTF8_STRING);
    const std::optional<Property> wmName = takeProperty(q.wmName, XCB_ATOM_ANY);
    if (!netName) {
        return std::nullopt;
    }
    if (!netName->bytes.empty()) {
        return cutTitle(netName->bytes, maxChars);
    }
    // Clients without EWMH set only WM_NAME: Latin-1 (STRING) by the ICCCM, though some put
    // UTF-8 there. Compound text is read as Latin-1, which keeps at least its ASCII part.
    if (!wmName) {
        return std::nullopt;
    }
    if (wmName->type == m_ewmh.UTF8_STRING) {
        return cutTitle(wmName->bytes, maxChars);
    }
    const QString latin1 =
        QString::fromLatin1(wmName->bytes.data(), static_cast<qsizetype>(wmName->bytes.size()));
    return cutTitle(latin1.toStdString(), maxChars);
}

std::optional<std::string> X11WindowSystem::GetWindowText(WindowHandle handle, int maxChars) {
    if (!ready() || handle == 0) {
        return std::nullopt;
    }
    WindowQuestions q;
    q.window = static_cast<xcb_window_t>(handle);
    askTitle(q, maxChars);
    return takeTitle(q, maxChars);
}

std::optional<ScreenRect> X11WindowSystem::takeRect(const WindowQuestions& q, bool* tiny) {
    const XcbPtr<xcb_get_geometry_reply_t> geometry =
        checkedReply(m_connection, q.geometry, xcb_get_geometry_reply);
    const XcbPtr<xcb_translate_coordinates_reply_t> origin =
        checkedReply(m_connection, q.origin, xcb_translate_coordinates_reply);
    const std::optional<Property> extents = takeProperty(q.extents, XCB_ATOM_CARDINAL);
    if (!geometry || !origin || !extents) {
        return std::nullopt;
    }
    if (tiny) {
        *tiny = geometry->width < MinimumSide || geometry->height < MinimumSide;
    }
    if (extents->bytes.size() != 4 * sizeof(std::uint32_t)) {
        // No extents, or a malformed value: the window manager's frame window still tells.
        return frameParentRect(q.window);
    }
    std::uint32_t ltrb[4];
    std::memcpy(ltrb, extents->bytes.data(), sizeof ltrb);
    // A frame wider than the screen's coordinate range is nonsense; treat it as none.
    for (std::uint32_t e : ltrb) {
        if (e > 0x7fff) {
            return frameParentRect(q.window);
        }
    }
    const int x = origin->dst_x;
    const int y = origin->dst_y;
    return ScreenRect{x - static_cast<int>(ltrb[0]), y - static_cast<int>(ltrb[2]),
                      x + geometry->width + static_cast<int>(ltrb[1]),
                      y + geometry->height + static_cast<int>(ltrb[3])};
}

std::optional<ScreenRect> X11WindowSystem::GetWindowRect(WindowHandle handle) {
    if (!ready() || handle == 0) {
        return std::nullopt;
    }
    WindowQuestions q;
    q.window = static_cast<xcb_window_t>(handle);
    askRect(q);
    return takeRect(q);
}

bool X11WindowSystem::isOwnWindow(WindowHandle handle) {
    return ready() && handle != 0 && handle <= 0xffffffffU &&
           ownWindow(static_cast<xcb_window_t>(handle));
}

bool X11WindowSystem::ownWindow(xcb_window_t window) const {
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void X11WindowSystem::selectEvents(xcb_window_t window, std::uint32_t mask) {
    // Event masks are kept per client: this sets the toolkit's connection's mask on another
    // client's window, which Qt never sets itself (it ignores events of windows it does not
    // know). A window gone meanwhile answers BadWindow, dropped here instead of reaching Qt.
    xcb_discard_reply(m_connection, xcb_change_window_attributes_checked(m_connection, window,
                                                                         XCB_CW_EVENT_MASK, &mask)
                                        .sequence);
}

void X11WindowSystem::forgetFront() {
    m_front.tracked = false;
    m_front.title.reset();
    m_front.rect.reset();
}

void X11WindowSystem::track(xcb_window_t window) {
    for (const xcb_window_t selected : m_selected) {
        selectEvents(selected, 0);
    }
    m_selected.clear();
    m_front = Front{};
    m_front.window = window;
    // Selected before anything is asked, in the same go: a change after the selection is
    // reported, one before it is in the answer. Our own windows carry the toolkit's mask,
    // which is only read.
    constexpr std::uint32_t FrontEvents =
        XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::optional<xcb_get_window_attributes_cookie_t> toolkitMask;
    if (ownWindow(window)) {
        toolkitMask = xcb_get_window_attributes(m_connection, window);
    } else {
        selectEvents(window, FrontEvents);
        m_selected.push_back(window);
    }
    // A window manager's frame moving reports a ConfigureNotify on the frame only, so every
    // ancestor below the root is watched for its structure.
    const std::optional<Ancestors> ancestors = ancestorsBelowRoot(window);
    const bool watched = !toolkitMask || takeMaskIncludes(*toolkitMask, FrontEvents);
    m_front.titleWatched = watched;
    m_front.rectWatched = watched;
    if (!ancestors) {
        return; // gone meanwhile
    }
    for (const xcb_window_t parent : ancestors->windows) {
        m_front.ancestors.push_back(parent);
        if (ownWindow(parent)) {
            m_front.rectWatched = false; // Qt nests none of its top-level windows; no guess
        } else {
            selectEvents(parent, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
            m_selected.push_back(parent);
        }
    }
    m_front.tracked = ancestors->reachedRoot;
}

void X11WindowSystem::takeOwnState(xcb_get_property_cookie_t cookie) {
    const std::optional<Property> states = takeProperty(cookie, XCB_ATOM_ATOM);
    if (!states) {
        m_seenAbove.reset();
        return;
    }
    const std::vector<xcb_atom_t> atoms = atomsOf(states->bytes);
    m_seenAbove = std::find(atoms.begin(), atoms.end(), m_ewmh._NET_WM_STATE_ABOVE) != atoms.end();
    m_seenAboveAt = std::chrono::steady_clock::now();
}

ForegroundWindow X11WindowSystem::queryForeground(int maxChars) {
    if (!ready()) {
        return {};
    }
    // Only what no event has confirmed since it was read is asked: nothing at all in a second
    // in which nothing changed. A change whose event the main thread has not handled yet when
    // this runs is seen at the next tick: the strip follows it a second late at worst, as it
    // would when asking every second.
    //
    // Everything goes out before the first answer is awaited: the active window, what is
    // missing of last second's front window, and our own keep-above state. Qt selects property
    // changes on the root; whether it does is read once, with the first tick's questions.
    std::optional<xcb_get_window_attributes_cookie_t> rootMask;
    if (!m_rootWatched) {
        rootMask = xcb_get_window_attributes(m_connection, m_root);
    }
    std::optional<xcb_get_property_cookie_t> active;
    if (!m_active) {
        active = askProperty(m_root, m_ewmh._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 4);
    }
    const auto titleKnown = [&] {
        return m_front.title && m_front.titleChars == maxChars;
    };
    WindowQuestions q;
    q.window = m_front.window;
    if (m_front.tracked && (!m_active || *m_active == m_front.window)) {
        if (!titleKnown()) {
            askTitle(q, maxChars);
        }
        if (!m_front.rect) {
            askRect(q);
            askKind(q);
        }
    }
    std::optional<xcb_get_window_attributes_cookie_t> ownMask;
    std::optional<xcb_get_property_cookie_t> ownState;
    if (m_topMostWindow != XCB_WINDOW_NONE) {
        if (!m_topMostWatched) {
            if (ownWindow(m_topMostWindow)) {
                ownMask = xcb_get_window_attributes(m_connection, m_topMostWindow);
            } else {
                m_topMostWatched = false; // another client's: its mask is not ours to read
            }
        }
        if (!m_seenAbove || m_topMostWatched != true) {
            ownState = askProperty(m_topMostWindow, m_ewmh._NET_WM_STATE, XCB_ATOM_ATOM,
                                   64 * sizeof(xcb_atom_t));
        }
    }

    if (rootMask) {
        m_rootWatched = takeMaskIncludes(*rootMask, XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
    WindowHandle handle = 0;
    if (active) {
        handle = takeActiveWindow(*active);
        if (*m_rootWatched) {
            m_active = handle;
        }
    } else {
        handle = *m_active;
    }
    if (ownMask) {
        m_topMostWatched = takeMaskIncludes(*ownMask, XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
    if (ownState) {
        takeOwnState(*ownState);
    }

    const auto window = static_cast<xcb_window_t>(handle);
    if (window != m_front.window || !m_front.tracked) {
        discard(q);
        q = WindowQuestions{};
        q.window = window;
        if (window == XCB_WINDOW_NONE) {
            return {};
        }
        track(window); // a new front window, or one whose tree changed
    }
    if (!q.title && !titleKnown()) {
        askTitle(q, maxChars);
    }
    if (!q.rect && !m_front.rect) {
        askRect(q);
        askKind(q);
    }
    ForegroundWindow front;
    front.handle = handle;
    front.ours = ownWindow(window);
    if (q.title) {
        front.title = takeTitle(q, maxChars);
        // A missing answer is asked again; one that no event will report stale is not kept.
        if (front.title && m_front.tracked && m_front.titleWatched) {
            m_front.title = front.title;
            m_front.titleChars = maxChars;
        }
    } else {
        front.title = m_front.title;
    }
    bool dockable = true;
    if (q.rect) {
        bool tiny = false;
        front.rect = takeRect(q, &tiny);
        const std::optional<bool> kind = takeKind(q, front.rect, tiny);
        if (!kind) {
            front.rect.reset(); // gone meanwhile
        }
        dockable = kind.value_or(true);
        if (front.rect && m_front.tracked && m_front.rectWatched) {
            m_front.rect = front.rect;
            m_front.dockable = dockable;
        }
    } else {
        front.rect = m_front.rect;
        dockable = m_front.dockable;
    }
    if (!dockable) {
        return {}; // a helper window, not one the user works in: no front window
    }
    return front;
}

void X11WindowSystem::handleEvent(const xcb_generic_event_t* event) {
    // Before the first query nothing is known, so nothing can be stale; and the atoms'
    // answers are not awaited here, on the way to the strip's first paint.
    if (!m_ready || !event) {
        return;
    }
    const auto inFront = [this](xcb_window_t window) {
        return window != XCB_WINDOW_NONE &&
               (window == m_front.window ||
                std::find(m_front.ancestors.begin(), m_front.ancestors.end(), window) !=
                    m_front.ancestors.end());
    };
    const auto rectChangedIn = [&](xcb_window_t window) {
        if (inFront(window)) {
            m_front.rect.reset();
        }
    };
    const auto treeChangedAt = [&](xcb_window_t window) {
        if (inFront(window)) {
            forgetFront();
        }
    };
    // A window manager's synthetic ConfigureNotify (ICCCM 4.1.5) counts as a real one.
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == m_root && e->atom == m_ewmh._NET_ACTIVE_WINDOW) {
            m_active.reset();
        }
        if (e->window == m_front.window && e->window != XCB_WINDOW_NONE) {
            if (e->atom == m_ewmh._NET_WM_NAME || e->atom == XCB_ATOM_WM_NAME) {
                m_front.title.reset();
            } else if (e->atom == m_ewmh._NET_FRAME_EXTENTS || e->atom == m_wmState ||
                       e->atom == m_ewmh._NET_WM_WINDOW_TYPE) {
                m_front.rect.reset(); // and with it whether the window is one to dock to
            }
        }
        if (e->window == m_topMostWindow && e->atom == m_ewmh._NET_WM_STATE) {
            m_seenAbove.reset();
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const xcb_window_t changed = changedWindow<xcb_configure_notify_event_t>(event);
        // The root resized (screens came or went): what lies outside it may have changed.
        if (changed == m_root) {
            m_front.rect.reset();
        }
        rectChangedIn(changed);
        break;
    }
    case XCB_GRAVITY_NOTIFY:
        rectChangedIn(changedWindow<xcb_gravity_notify_event_t>(event));
        break;
    case XCB_MAP_NOTIFY:
        rectChangedIn(changedWindow<xcb_map_notify_event_t>(event));
        break;
    case XCB_UNMAP_NOTIFY:
        rectChangedIn(changedWindow<xcb_unmap_notify_event_t>(event));
        break;
    // The tree the selections were made along is no longer there: walked again next time.
    case XCB_REPARENT_NOTIFY:
        treeChangedAt(changedWindow<xcb_reparent_notify_event_t>(event));
        break;
    case XCB_DESTROY_NOTIFY:
        treeChangedAt(changedWindow<xcb_destroy_notify_event_t>(event));
        break;
    default:
        break;
    }
}

std::optional<X11WindowSystem::Ancestors> X11WindowSystem::ancestorsBelowRoot(xcb_window_t window) {
    // The depth guard keeps a racing tree from looping forever.
    Ancestors found;
    xcb_window_t current = window;
    for (int depth = 0; depth < 64; ++depth) {
        const XcbPtr<xcb_query_tree_reply_t> tree =
            checkedReply(m_connection, xcb_query_tree(m_connection, current), xcb_query_tree_reply);
        if (!tree) {
            return std::nullopt;
        }
        if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE) {
            found.reachedRoot = true;
            return found;
        }
        current = tree->parent;
        found.windows.push_back(current);
    }
    return found;
}

bool X11WindowSystem::takeMaskIncludes(xcb_get_window_attributes_cookie_t cookie,
                                       std::uint32_t events) {
    const XcbPtr<xcb_get_window_attributes_reply_t> attributes =
        checkedReply(m_connection, cookie, xcb_get_window_attributes_reply);
    return attributes && (attributes->your_event_mask & events) == events;
}

std::optional<ScreenRect> X11WindowSystem::frameParentRect(xcb_window_t window) {
    // The child of the root: the window manager's frame, or the window itself when nothing
    // reparented it.
    const std::optional<Ancestors> ancestors = ancestorsBelowRoot(window);
    if (!ancestors) {
        return std::nullopt;
    }
    const xcb_window_t top = ancestors->windows.empty() ? window : ancestors->windows.back();
    const XcbPtr<xcb_get_geometry_reply_t> geometry =
        checkedReply(m_connection, xcb_get_geometry(m_connection, top), xcb_get_geometry_reply);
    if (!geometry) {
        return std::nullopt;
    }
    // A child of the root has its position in root coordinates; the border lies outside it.
    const int outerWidth = geometry->width + 2 * geometry->border_width;
    const int outerHeight = geometry->height + 2 * geometry->border_width;
    return ScreenRect{geometry->x, geometry->y, geometry->x + outerWidth,
                      geometry->y + outerHeight};
}

bool X11WindowSystem::changeState(xcb_window_t window, bool add, xcb_atom_t first,
                                  xcb_atom_t second) {
    // The window manager owns _NET_WM_STATE of a mapped window: ask it through the root.
    // The server does not look at the window named inside a client message, so whether the
    // window still exists is asked in the same go: one wait for the server, not two. A message
    // about a window gone meanwhile names one the window manager no longer manages; it drops it.
    const xcb_get_window_attributes_cookie_t asked =
        xcb_get_window_attributes(m_connection, window);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_ewmh._NET_WM_STATE;
    message.data.data32[0] = add ? StateAdd : StateRemove;
    message.data.data32[1] = first;
    message.data.data32[2] = second;
    message.data.data32[3] = SourceApplication;
    // Sent to the root, which always exists: the server has nothing to refuse.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    return checkedReply(m_connection, asked, xcb_get_window_attributes_reply) != nullptr;
}

bool X11WindowSystem::writtenBeforeMap(xcb_window_t window) const {
    return window == m_beforeMap.window &&
           std::chrono::steady_clock::now() - m_beforeMap.at < FreshReading;
}

bool X11WindowSystem::setTopMost(WindowHandle window, bool above) {
    if (!ready() || window == 0) {
        return false;
    }
    // Written into the property just before the map, the state is the one the window manager
    // took when it mapped the window: asking again would only make the strip wait for the
    // server on the way to its first paint.
    if (writtenBeforeMap(static_cast<xcb_window_t>(window)) && m_beforeMap.above == above) {
        return true;
    }
    if (window != m_topMostWindow) {
        m_topMostWindow = static_cast<xcb_window_t>(window);
        m_topMostWatched.reset();
        m_seenAbove.reset();
    }
    // The follower asks every second; the window manager keeps the state once set, so only a
    // state it reported lost is asked for again. Where the toolkit's mask reports the window's
    // property changes the reading holds until _NET_WM_STATE changes; elsewhere a reading
    // older than a moment (a call from elsewhere) is not trusted, and each is used once.
    const bool watched = m_topMostWatched == true;
    const bool seenAsWanted =
        m_seenAbove == above &&
        (watched || std::chrono::steady_clock::now() - m_seenAboveAt < FreshReading);
    if (seenAsWanted) {
        if (!watched) {
            m_seenAbove.reset();
        }
        return true;
    }
    m_seenAbove.reset(); // the window manager's answer is read at the next query
    return changeState(static_cast<xcb_window_t>(window), above, m_ewmh._NET_WM_STATE_ABOVE,
                       XCB_ATOM_NONE);
}

bool X11WindowSystem::setSkipTaskbar(WindowHandle window) {
    if (!ready() || window == 0) {
        return false;
    }
    if (writtenBeforeMap(static_cast<xcb_window_t>(window))) {
        return true; // as for keep-above
    }
    return changeState(static_cast<xcb_window_t>(window), true, m_ewmh._NET_WM_STATE_SKIP_TASKBAR,
                       m_ewmh._NET_WM_STATE_SKIP_PAGER);
}

bool X11WindowSystem::setOnAllDesktops(WindowHandle window) {
    if (!ready() || window == 0) {
        return false;
    }
    if (writtenBeforeMap(static_cast<xcb_window_t>(window)) && m_beforeMap.allDesktops) {
        return true; // as for keep-above
    }
    // Both ways the EWMH names it: the desktop "all" (which openbox, KWin and Mutter take) and
    // the sticky state (which some pagers and window managers look at instead). The server
    // refuses no message to the root; whether the window exists is the sticky request's check.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = m_ewmh._NET_WM_DESKTOP;
    message.data.data32[0] = AllDesktops;
    message.data.data32[1] = SourceApplication;
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    return changeState(static_cast<xcb_window_t>(window), true, m_ewmh._NET_WM_STATE_STICKY,
                       XCB_ATOM_NONE);
}

bool X11WindowSystem::setStatesBeforeMap(WindowHandle handle, bool above, bool allDesktops) {
    if (!ready() || handle == 0) {
        return false;
    }
    const auto window = static_cast<xcb_window_t>(handle);
    // Both questions at once, so that the strip waits for the server once before its map.
    const xcb_get_window_attributes_cookie_t askedAttributes =
        xcb_get_window_attributes(m_connection, window);
    const xcb_get_property_cookie_t askedStates =
        askProperty(window, m_ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 64 * sizeof(xcb_atom_t));
    const XcbPtr<xcb_get_window_attributes_reply_t> attributes =
        checkedReply(m_connection, askedAttributes, xcb_get_window_attributes_reply);
    // Keep what is there already: Qt merges its own states (keep-above for a stay-on-top
    // window) into the property when it maps the window, and so do we.
    const std::optional<Property> current = takeProperty(askedStates, XCB_ATOM_ATOM);
    // On a mapped window the property is the window manager's: writing it would go unnoticed.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED || !current) {
        return false;
    }
    std::vector<xcb_atom_t> states = atomsOf(current->bytes);
    std::vector<xcb_atom_t> wanted = {m_ewmh._NET_WM_STATE_SKIP_TASKBAR,
                                      m_ewmh._NET_WM_STATE_SKIP_PAGER};
    if (above) {
        wanted.push_back(m_ewmh._NET_WM_STATE_ABOVE);
    } else {
        std::erase(states, m_ewmh._NET_WM_STATE_ABOVE);
    }
    if (allDesktops) {
        wanted.push_back(m_ewmh._NET_WM_STATE_STICKY);
    }
    for (const xcb_atom_t state : wanted) {
        if (std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(state);
        }
    }
    const xcb_void_cookie_t cookie = xcb_change_property_checked(
        m_connection, XCB_PROP_MODE_REPLACE, window, m_ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 32,
        static_cast<std::uint32_t>(states.size()), states.data());
    // The window manager places a window on the desktop this names when it maps it.
    std::optional<xcb_void_cookie_t> desktop;
    if (allDesktops) {
        const std::uint32_t all = AllDesktops;
        desktop =
            xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE, window,
                                        m_ewmh._NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 32, 1, &all);
    }
    const XcbPtr<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
    const XcbPtr<xcb_generic_error_t> desktopError(
        desktop ? xcb_request_check(m_connection, *desktop) : nullptr);
    if (error || desktopError) {
        return false;
    }
    m_beforeMap = {window, above, allDesktops, std::chrono::steady_clock::now()};
    return true;
}

} // namespace zeltak
