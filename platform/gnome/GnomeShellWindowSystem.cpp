#include "GnomeShellWindowSystem.h"

#include "zeltak_shell_interface.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

namespace zeltak {

namespace {

const QString ServiceName = QStringLiteral("org.zeltak.Shell");
const QString ObjectPath = QStringLiteral("/org/zeltak/Shell");

// A compositor that hangs must not freeze the strip for the D-Bus default of 25 s.
constexpr int CallTimeoutMs = 2000;

bool onXcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

GnomeShellWindowSystem::GnomeShellWindowSystem(QDBusConnection bus,
                                               std::unique_ptr<WindowSystem> ownWindows)
    : m_bus(std::move(bus)), m_ownWindows(std::move(ownWindows)) {}

bool GnomeShellWindowSystem::start() {
    if (!m_bus.isConnected() || !m_bus.interface()) {
        return false;
    }
    m_shell = std::make_unique<OrgZeltakShellInterface>(ServiceName, ObjectPath, m_bus);
    m_shell->setTimeout(CallTimeoutMs);
    connect(m_shell.get(), &OrgZeltakShellInterface::FocusedWindowChanged, this,
            &GnomeShellWindowSystem::takeFocused);
    m_watcher =
        new QDBusServiceWatcher(ServiceName, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &GnomeShellWindowSystem::extensionArrived);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &GnomeShellWindowSystem::extensionLeft);
    // Asked once the watcher is in place, so that a departure from now on is seen.
    if (!m_bus.interface()->isServiceRegistered(ServiceName)) {
        return false;
    }
    extensionArrived();
    return true;
}

GnomeShellWindowSystem::~GnomeShellWindowSystem() = default;

void GnomeShellWindowSystem::extensionArrived() {
    m_present = true;
    askFocused();
}

void GnomeShellWindowSystem::extensionLeft() {
    m_present = false;
    m_focused = ReportedWindow();
}

void GnomeShellWindowSystem::askFocused() {
    const std::uint64_t signalsBefore = m_signals;
    auto* call = new QDBusPendingCallWatcher(m_shell->GetFocusedWindow(), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, signalsBefore](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<qulonglong, QString, int, int, int, int, uint> reply =
                    *finished;
                // A signal since the question carries newer news than this answer.
                if (reply.isError() || !m_present || m_signals != signalsBefore) {
                    return;
                }
                m_focused.handle = reply.argumentAt<0>();
                m_focused.title = reply.argumentAt<1>();
                const int x = reply.argumentAt<2>();
                const int y = reply.argumentAt<3>();
                m_focused.frame = {x, y, x + reply.argumentAt<4>(), y + reply.argumentAt<5>()};
                m_focused.pid = reply.argumentAt<6>();
            });
}

void GnomeShellWindowSystem::takeFocused(qulonglong id, const QString& title, int x, int y,
                                         int width, int height, uint pid) {
    ++m_signals;
    // A signal can only come from the name's owner, so it is there even if the watcher has
    // not said so yet.
    m_present = true;
    m_focused = {id, title, {x, y, x + width, y + height}, pid};
}

WindowHandle GnomeShellWindowSystem::GetForegroundWindow() {
    return m_present ? m_focused.handle : 0;
}

std::optional<std::string> GnomeShellWindowSystem::GetWindowText(WindowHandle window,
                                                                 int maxChars) {
    if (!m_present) {
        return std::nullopt;
    }
    return m_focused.text(window, maxChars);
}

std::optional<ScreenRect> GnomeShellWindowSystem::GetWindowRect(WindowHandle window) {
    if (!m_present || !m_focused.is(window)) {
        return std::nullopt;
    }
    const ScreenRect& r = m_focused.frame;
    if (r.right <= r.left || r.bottom <= r.top) {
        return std::nullopt;
    }
    // Mutter 43 to 46 give XWayland clients the stage's coordinates, and a Wayland client's
    // device pixels are the stage's as well: no conversion here, Qt's scale is the caller's.
    return r;
}

bool GnomeShellWindowSystem::isOwnWindow(WindowHandle window) {
    return m_present && m_focused.isOwn(window);
}

qulonglong GnomeShellWindowSystem::compositorName(WindowHandle window) const {
    return onXcb() ? static_cast<qulonglong>(window) : 0;
}

bool GnomeShellWindowSystem::setTopMost(WindowHandle window, bool above) {
    if (window == 0) {
        return false;
    }
    if (!m_present) {
        return m_ownWindows && m_ownWindows->setTopMost(window, above);
    }
    // Called each second while docked: nobody waits for the answer, and a window that has
    // gone meanwhile is the extension's no-op.
    m_shell->MakeAbove(compositorName(window), above);
    return true;
}

bool GnomeShellWindowSystem::setSkipTaskbar(WindowHandle window) {
    // The shell offers no way to change it from outside; X11 clients set it themselves.
    return m_ownWindows && m_ownWindows->setSkipTaskbar(window);
}

bool GnomeShellWindowSystem::setOnAllDesktops(WindowHandle window) {
    // Our windows run under XWayland, where the compositor takes the X11 hints.
    return m_ownWindows && m_ownWindows->setOnAllDesktops(window);
}

bool GnomeShellWindowSystem::setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) {
    return m_ownWindows && m_ownWindows->setStatesBeforeMap(window, above, allDesktops);
}

std::unique_ptr<WindowSystem>
createGnomeShellWindowSystem(std::unique_ptr<WindowSystem> ownWindows) {
    auto gnome = std::make_unique<GnomeShellWindowSystem>(QDBusConnection::sessionBus(),
                                                          std::move(ownWindows));
    if (!gnome->start()) {
        return nullptr;
    }
    return gnome;
}

bool gnomeShellLacksExtension() {
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        return false;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusConnectionInterface* names = bus.interface();
    return names->isServiceRegistered(QStringLiteral("org.gnome.Shell")) &&
           !names->isServiceRegistered(ServiceName);
}

} // namespace zeltak
