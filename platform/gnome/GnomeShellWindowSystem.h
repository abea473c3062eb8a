#pragma once

#include "Backends.h"
#include "ReportedWindow.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class OrgZeltakShellInterface;
class QDBusServiceWatcher;
class QScreen;

namespace zeltak {

// Docking under GNOME Shell on Wayland, through ZELTAK's shell extension: Mutter tells X11
// clients nothing about native Wayland windows, so the extension reports the focused window; it
// also keeps ZELTAK's own windows above.
//
// The focused window is cached from the extension's change signal, so the once-a-second
// follower costs nothing on the bus. When the extension or the bus goes away there is no
// foreground window until it comes back.
//
// The shell reports frames in its stage's coordinates. Under XWayland, X11's are the stage's
// times a factor: 1, or with Mutter's xwayland-native-scaling (47 and later, with
// scale-monitor-framebuffer) the highest monitor scale rounded up. The factor is learnt by
// comparing one of our own windows as the shell reports it with its size in X11, and learnt
// again when the screens change and shortly after the shell reports a change (it reports a new
// monitor layout or scale as one).
class GnomeShellWindowSystem final : public QObject, public WindowSystem {
    Q_OBJECT

public:
    // ownWindows (may be null) keeps the program's own windows out of task bars and keeps them
    // above while the extension is away: the X11 backend when the toolkit runs on XWayland.
    // Talks to nobody yet: there is no front window until start().
    GnomeShellWindowSystem(QDBusConnection bus, std::unique_ptr<WindowSystem> ownWindows);
    ~GnomeShellWindowSystem() override;

    // Follows the extension on the bus. false when it is not there now.
    bool start();

    WindowHandle GetForegroundWindow() override;
    std::optional<std::string> GetWindowText(WindowHandle window, int maxChars) override;
    std::optional<ScreenRect> GetWindowRect(WindowHandle window) override;
    bool isOwnWindow(WindowHandle window) override;
    bool setTopMost(WindowHandle window, bool above) override;
    bool setSkipTaskbar(WindowHandle window) override;
    bool setOnAllDesktops(WindowHandle window) override;
    bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) override;

private:
    void takeFocused(qulonglong id, const QString& title, int x, int y, int width, int height,
                     uint pid);
    void extensionArrived();
    void extensionLeft();
    void askFocused();
    // Asks the shell for one of our windows, to learn m_x11Scale from its answer.
    void measureX11Scale();
    void forgetX11Scale();
    void watchScreen(QScreen* screen);
    // How the extension names one of our windows: the X window under XWayland, 0 ("all of
    // the caller's windows") where the toolkit's handles mean nothing to the compositor.
    qulonglong compositorName(WindowHandle window) const;

    QDBusConnection m_bus;
    std::unique_ptr<WindowSystem> m_ownWindows;
    std::unique_ptr<OrgZeltakShellInterface> m_shell;
    QDBusServiceWatcher* m_watcher = nullptr;
    ReportedWindow m_focused;
    // Whether the extension is on the bus.
    bool m_present = false;
    // Counts change signals, so that an initial answer older than a signal is dropped.
    std::uint64_t m_signals = 0;
    // X11 pixels per stage pixel; 0 until measured.
    double m_x11Scale = 0;
    bool m_measuring = false;
    // Measures again once a burst of the shell's reports (a window dragged) is over.
    QTimer m_remeasure;
};

} // namespace zeltak
