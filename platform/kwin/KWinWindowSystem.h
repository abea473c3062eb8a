#pragma once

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
// KWin reports every change of the active window to this object's D-Bus service; the follower
// reads the last report. Our own windows run under XWayland and are left to ownWindows.
class KWinWindowSystem final : public QObject, public WindowSystem, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zeltak.Zeltak.Dock")

public:
    // Not usable until start() has succeeded.
    KWinWindowSystem(QDBusConnection bus, std::unique_ptr<WindowSystem> ownWindows, int instance);
    ~KWinWindowSystem() override;

    // Registers our service and has KWin run the script. false when KWin's scripting is not on
    // the bus or refuses the script.
    bool start();

    WindowHandle GetForegroundWindow() override;
    std::optional<std::string> GetWindowText(WindowHandle window, int maxChars) override;
    std::optional<ScreenRect> GetWindowRect(WindowHandle window) override;
    // By the process KWin names for the window: our dialogs run under XWayland as well.
    bool isOwnWindow(WindowHandle window) override;
    bool setTopMost(WindowHandle window, bool above) override;
    bool setSkipTaskbar(WindowHandle window) override;
    bool setOnAllDesktops(WindowHandle window) override;
    bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) override;

public Q_SLOTS:
    // Called by the script: present (bool), and when true id, caption, x, y, width, height, pid.
    Q_SCRIPTABLE void activeWindow(const QVariantMap& state);

private:
    bool loadScript();
    void unloadScript();
    void kwinOwnerChanged(const QString& newOwner);
    void forgetActive();

    QDBusConnection m_bus;
    std::unique_ptr<WindowSystem> m_own;
    QString m_serviceName;
    QString m_pluginName;
    QString m_scriptPath;
    QString m_kwinOwner;
    QDBusServiceWatcher* m_kwinWatcher = nullptr;

    bool m_present = false;
    QString m_activeId;
    WindowHandle m_handle = 0;
    std::string m_caption;
    ScreenRect m_rect;
    qint64 m_pid = 0; // 0: KWin does not know
};

// The script to load: next to the program (build tree), else where it is installed.
QString kwinScriptPath();

} // namespace zeltak
