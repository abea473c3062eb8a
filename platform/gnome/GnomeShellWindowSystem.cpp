#include "GnomeShellWindowSystem.h"

#include "ScreenPixels.h"
#include "zeltak_shell_interface.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace zeltak {

namespace {

const QString ServiceName = QStringLiteral("org.zeltak.Shell");
const QString ObjectPath = QStringLiteral("/org/zeltak/Shell");

// A compositor that hangs must not freeze the strip for the D-Bus default of 25 s.
constexpr int CallTimeoutMs = 2000;

// After a report, long enough for XWayland to have its new scale when the monitors changed; the
// old factor serves meanwhile.
constexpr int RemeasureDelayMs = 500;

bool onXcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The largest of our windows that the shell can know: shown, and no menu or tooltip.
QWindow* measurableWindow() {
    QWindow* best = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        if (!window->isVisible() || type == Qt::Popup || type == Qt::ToolTip) {
            continue;
        }
        const QSize size = window->geometry().size();
        if (size.isEmpty()) {
            continue;
        }
        if (!best ||
            size.width() * size.height() > best->geometry().width() * best->geometry().height()) {
            best = window;
        }
    }
    return best;
}

// X11 pixels per stage pixel from one window's extent in both. Mutter's factor is a whole
// number, and each extent is rounded to whole pixels: a ratio within that rounding of a whole
// number is that number.
double scaleFrom(double x11, int stage) {
    const double ratio = x11 / stage;
    const double whole = std::round(ratio);
    if (whole >= 1 && std::abs(whole * stage - x11) <= whole + 1) {
        return whole;
    }
    return ratio;
}

ScreenRect scaled(const ScreenRect& r, double factor) {
    const auto scale = [factor](int v) {
        return static_cast<int>(std::lround(v * factor));
    };
    return {scale(r.left), scale(r.top), scale(r.right), scale(r.bottom)};
}

} // namespace

GnomeShellWindowSystem::GnomeShellWindowSystem(QDBusConnection bus,
                                               std::unique_ptr<WindowSystem> ownWindows)
    : m_bus(std::move(bus)), m_ownWindows(std::move(ownWindows)) {
    m_remeasure.setSingleShot(true);
    m_remeasure.setInterval(RemeasureDelayMs);
    connect(&m_remeasure, &QTimer::timeout, this, &GnomeShellWindowSystem::measureX11Scale);
}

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
    // A new monitor layout or scale gives XWayland another root, and may give it another factor.
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        forgetX11Scale();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            &GnomeShellWindowSystem::forgetX11Scale);
    // Asked once the watcher is in place, so that a departure from now on is seen.
    if (!m_bus.interface()->isServiceRegistered(ServiceName)) {
        return false;
    }
    extensionArrived();
    return true;
}

GnomeShellWindowSystem::~GnomeShellWindowSystem() = default;

void GnomeShellWindowSystem::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &GnomeShellWindowSystem::forgetX11Scale);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this,
            &GnomeShellWindowSystem::forgetX11Scale);
}

void GnomeShellWindowSystem::forgetX11Scale() {
    m_x11Scale = 0;
}

void GnomeShellWindowSystem::measureX11Scale() {
    if (m_measuring || !m_present) {
        return;
    }
    QWindow* own = measurableWindow();
    if (!own) {
        return;
    }
    m_measuring = true;
    const QSizeF x11 = QSizeF(own->geometry().size()) * own->devicePixelRatio();
    auto* call = new QDBusPendingCallWatcher(m_shell->GetClientRect(own->winId()), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, x11](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                m_measuring = false;
                const QDBusPendingReply<bool, int, int, int, int> reply = *finished;
                // Not found: the shell has not taken the window yet; the next tick asks again.
                if (reply.isError() || !reply.argumentAt<0>()) {
                    return;
                }
                const int width = reply.argumentAt<3>();
                const int height = reply.argumentAt<4>();
                if (width <= 0 || height <= 0) {
                    return;
                }
                // The longer side: its rounding weighs least. The other must agree within
                // its rounding, else the two sizes are of different moments (a resize).
                const bool wide = width >= height;
                const double factor =
                    wide ? scaleFrom(x11.width(), width) : scaleFrom(x11.height(), height);
                const double other = wide ? x11.height() : x11.width();
                if (std::abs(other - (wide ? height : width) * factor) > factor + 1) {
                    return;
                }
                m_x11Scale = factor;
            });
}

void GnomeShellWindowSystem::extensionArrived() {
    m_present = true;
    // Another shell may scale otherwise.
    forgetX11Scale();
    askFocused();
    if (onXcb()) {
        measureX11Scale();
    }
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
    if (onXcb() && !m_remeasure.isActive()) {
        m_remeasure.start();
    }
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
    // On Wayland, Qt's logical pixels are the stage's.
    if (!onXcb()) {
        return r;
    }
    // Until the factor is known there is nowhere to dock: the strip stays a tick longer.
    if (m_x11Scale <= 0) {
        measureX11Scale();
        return std::nullopt;
    }
    return toLogicalPixels(scaled(r, m_x11Scale));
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
