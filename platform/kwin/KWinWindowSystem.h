#pragma once

#include "ReportedWindow.h"
#include "WindowSystem.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class QDBusServiceWatcher;

namespace zeltak {

// The front window as KWin sees it, native Wayland windows included. A script running inside
// KWin reports every change of the active window to this object's D-Bus service
// (script/org.zeltak.Zeltak.Dock.xml); the follower reads the last report. Our own windows run
// under XWayland and are left to ownWindows (may be null).
class KWinWindowSystem final : public QObject, public WindowSystem, protected QDBusContext {
    Q_OBJECT

public:
    // Talks to nobody yet: there is no front window until start().
    KWinWindowSystem(QDBusConnection bus, std::unique_ptr<WindowSystem> ownWindows, int instance);
    ~KWinWindowSystem() override;

    // Registers our service and has KWin run the script. false when KWin's scripting is not on
    // the bus or refuses the script.
    bool start();

    WindowHandle GetForegroundWindow() override;
    std::optional<std::string> GetWindowText(WindowHandle window, int maxChars) override;
    std::optional<ScreenRect> GetWindowRect(WindowHandle window) override;
    bool isOwnWindow(WindowHandle window) override;
    bool setTopMost(WindowHandle window, bool above) override;
    bool setSkipTaskbar(WindowHandle window) override;
    bool setOnAllDesktops(WindowHandle window) override;
    bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) override;

public Q_SLOTS:
    // The script's reports, through the adaptor generated from the XML, which names their keys.
    void activeWindow(const QVariantMap& state);
    void ownWindow(const QVariantMap& state);

private:
    bool loadScript();
    void unloadScript();
    void kwinOwnerChanged(const QString& newOwner);

    QDBusConnection m_bus;
    std::unique_ptr<WindowSystem> m_ownWindows;
    QString m_serviceName;
    QString m_pluginName;
    QString m_scriptPath;
    QString m_kwinOwner;
    QDBusServiceWatcher* m_watcher = nullptr;

    ReportedWindow m_active;
    // The active window's frame as reported, in KWin's logical pixels (fractional at a
    // fractional scale): converted when asked for, by the factor known then.
    double m_frameX = 0, m_frameY = 0, m_frameWidth = 0, m_frameHeight = 0;
    // XWayland's pixels per logical pixel of KWin's, from our own windows (OwnWindowScale.h);
    // 1, where KWin scales X11 windows itself, until a report of ours says otherwise.
    double m_x11Scale = 1.0;
    // KWin's own id of the active window (its internalId), and the last handle given out: a
    // new window gets the next one.
    QString m_activeId;
    WindowHandle m_lastHandle = 0;
};

} // namespace zeltak
