#include "KWinWindowSystem.h"

#include "Backends.h"
#include "KWinDockReport.h"
#include "OwnWindowScale.h"
#include "ScreenPixels.h"
#include "kwin_dock_adaptor.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace zeltak {

namespace {

const QString KWinService = QStringLiteral("org.kde.KWin");
const QString ScriptingPath = QStringLiteral("/Scripting");
const QString ScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString ScriptInterface = QStringLiteral("org.kde.kwin.Script");
const QString ScriptFileName = QStringLiteral("zeltak-dock.js");

// KWin answers at once; a compositor that hangs must not hang the strip's start or end.
constexpr int CallTimeoutMs = 3000;

QDBusMessage callKWin(QDBusConnection& bus, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(KWinService, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, CallTimeoutMs);
}

bool succeeded(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage;
}

int roundPixel(double value) {
    return static_cast<int>(std::lround(value));
}

// The script to load: next to the program (build tree), else where it is installed.
QString kwinScriptPath() {
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        appDir + QStringLiteral("/kwin/") + ScriptFileName,
        appDir + QStringLiteral("/../share/zeltak/kwin/") + ScriptFileName,
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("zeltak/kwin/") + ScriptFileName),
    };
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) {
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return {};
}

} // namespace

KWinWindowSystem::KWinWindowSystem(QDBusConnection bus, std::unique_ptr<WindowSystem> ownWindows,
                                   int instance)
    : m_bus(std::move(bus)), m_ownWindows(std::move(ownWindows)),
      m_serviceName(
          QStringLiteral("org.zeltak.Zeltak.p%1").arg(QCoreApplication::applicationPid())),
      m_pluginName(QStringLiteral("zeltak-dock-%1").arg(instance)) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    // One file per instance slot: a copy left by a crashed run is simply overwritten.
    m_scriptPath = folder + QStringLiteral("/zeltak-dock-%1.js").arg(instance);
    // Takes the script's calls once start() exports this object.
    new KWinDockAdaptor(this);
}

KWinWindowSystem::~KWinWindowSystem() {
    if (!m_serviceName.isEmpty() && m_bus.isConnected()) {
        unloadScript();
        m_bus.unregisterObject(kwinDock::path);
        m_bus.unregisterService(m_serviceName);
    }
    QFile::remove(m_scriptPath);
}

bool KWinWindowSystem::start() {
    if (!m_bus.isConnected() || !m_bus.interface()) {
        return false;
    }
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(KWinService);
    if (!owner.isValid() || owner.value().isEmpty()) {
        return false;
    }
    m_kwinOwner = owner.value();
    if (!m_bus.registerObject(kwinDock::path, this, QDBusConnection::ExportAdaptors) ||
        !m_bus.registerService(m_serviceName)) {
        return false;
    }
    m_watcher =
        new QDBusServiceWatcher(KWinService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                kwinOwnerChanged(newOwner);
            });
    return loadScript();
}

bool KWinWindowSystem::loadScript() {
    const QString source = kwinScriptPath();
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The script learns where to report, and which windows are ours, from lines in front of
    // it; the name is ours, made of letters, digits and dots only.
    QSaveFile out(m_scriptPath);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    out.write(QStringLiteral("var zeltakService = \"%1\";\nvar zeltakPid = %2;\n")
                  .arg(m_serviceName)
                  .arg(QCoreApplication::applicationPid())
                  .toUtf8());
    out.write(in.readAll());
    if (!out.commit()) {
        return false;
    }

    // A script of this name may be left over from a run that crashed: KWin refuses a second
    // one of the same name.
    unloadScript();
    const QDBusMessage loaded =
        callKWin(m_bus, ScriptingPath, ScriptingInterface, QStringLiteral("loadScript"),
                 {m_scriptPath, m_pluginName});
    if (!succeeded(loaded) || loaded.arguments().isEmpty()) {
        return false;
    }
    const int id = loaded.arguments().constFirst().toInt();
    if (id < 0) {
        return false;
    }
    // Not the script's own run (/<id> in KWin 5, /Scripting/Script<id> in 6): KWin 5.27 numbers
    // a script by the count of loaded ones, so after someone else's unload our number can be
    // an older script's, whose run would leave ours idle. start runs whatever is loaded and not
    // running yet.
    return succeeded(callKWin(m_bus, ScriptingPath, ScriptingInterface, QStringLiteral("start")));
}

void KWinWindowSystem::unloadScript() {
    callKWin(m_bus, ScriptingPath, ScriptingInterface, QStringLiteral("unloadScript"),
             {m_pluginName});
}

void KWinWindowSystem::kwinOwnerChanged(const QString& newOwner) {
    // Whatever the old KWin last said is stale now.
    m_active = ReportedWindow();
    m_kwinOwner = newOwner;
    if (!newOwner.isEmpty()) {
        // A restarted KWin (an X11 session's --replace) has none of our script.
        loadScript();
    }
}

void KWinWindowSystem::activeWindow(const QVariantMap& state) {
    // Only KWin may tell us where windows are; anyone else on the bus is ignored.
    if (!calledFromDBus() || message().service() != m_kwinOwner) {
        return;
    }
    namespace key = kwinDock::key;
    if (!state.value(key::present).toBool()) {
        m_active = ReportedWindow();
        return;
    }
    const QString id = state.value(key::id).toString();
    if (m_active.handle == 0 || id != m_activeId) {
        ++m_lastHandle;
        if (m_lastHandle == 0) {
            ++m_lastHandle; // 0 is "no window"
        }
    }
    m_activeId = id;
    m_active.handle = m_lastHandle;
    m_active.title = state.value(key::caption).toString();
    m_frameX = state.value(key::x).toDouble();
    m_frameY = state.value(key::y).toDouble();
    m_frameWidth = state.value(key::width).toDouble();
    m_frameHeight = state.value(key::height).toDouble();
    m_active.pid = state.value(key::pid).toLongLong();
}

void KWinWindowSystem::ownWindow(const QVariantMap& state) {
    if (!calledFromDBus() || message().service() != m_kwinOwner) {
        return;
    }
    namespace key = kwinDock::key;
    // A report that matches none of our windows as they are now (its caption moved on, a
    // resize in flight) leaves the factor as the last one that did.
    if (const std::optional<double> scale = x11PixelsPerLogical(
            state.value(key::caption).toString(), state.value(key::width).toDouble(),
            state.value(key::height).toDouble())) {
        m_x11Scale = *scale;
    }
}

WindowHandle KWinWindowSystem::GetForegroundWindow() {
    return m_bus.isConnected() ? m_active.handle : 0;
}

std::optional<std::string> KWinWindowSystem::GetWindowText(WindowHandle window, int maxChars) {
    return m_active.text(window, maxChars);
}

std::optional<ScreenRect> KWinWindowSystem::GetWindowRect(WindowHandle window) {
    if (!m_active.is(window)) {
        return std::nullopt;
    }
    // KWin's logical pixels to XWayland's (both start at the same origin, and one factor holds
    // for every output, however each is scaled), then XWayland's to Qt's by the strip's screen,
    // as for any X11 window: Qt scales the strip by Xft.dpi, which Plasma sets to match when X11
    // apps scale themselves.
    const auto x11 = [this](double logical) {
        return roundPixel(logical * m_x11Scale);
    };
    m_active.frame = {x11(m_frameX), x11(m_frameY), x11(m_frameX + m_frameWidth),
                      x11(m_frameY + m_frameHeight)};
    return toLogicalPixels(m_active.frame);
}

bool KWinWindowSystem::isOwnWindow(WindowHandle window) {
    return m_active.isOwn(window);
}

bool KWinWindowSystem::setTopMost(WindowHandle window, bool above) {
    return m_ownWindows && m_ownWindows->setTopMost(window, above);
}

bool KWinWindowSystem::setSkipTaskbar(WindowHandle window) {
    return m_ownWindows && m_ownWindows->setSkipTaskbar(window);
}

bool KWinWindowSystem::setOnAllDesktops(WindowHandle window) {
    // Our windows run under XWayland, where the compositor takes the X11 hints.
    return m_ownWindows && m_ownWindows->setOnAllDesktops(window);
}

bool KWinWindowSystem::setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) {
    return m_ownWindows && m_ownWindows->setStatesBeforeMap(window, above, allDesktops);
}

std::unique_ptr<WindowSystem> createKWinWindowSystem(std::unique_ptr<WindowSystem> ownWindows,
                                                     int instance) {
    auto kwin = std::make_unique<KWinWindowSystem>(QDBusConnection::sessionBus(),
                                                   std::move(ownWindows), instance);
    if (!kwin->start()) {
        return nullptr;
    }
    return kwin;
}

} // namespace zeltak
