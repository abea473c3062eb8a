#pragma once

#include "Backends.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class OrgZeltakShellInterface;
class QDBusServiceWatcher;

namespace zeltak {

// Docking under GNOME Shell on Wayland, through ZELTAK's shell extension: Mutter tells X11
// clients nothing about native Wayland windows and lets no Wayland client place itself, so the
// extension reports the focused window and places and raises ZELTAK's own windows.
//
// The focused window is cached from the extension's change signal, so the once-a-second
// follower costs nothing on the bus. When the extension or the bus goes away there is no
// foreground window until it comes back.
class GnomeShellWindowSystem final : public QObject, public WindowSystem {
    Q_OBJECT

public:
    // ownWindows, when given, keeps the program's own windows out of task bars and keeps them
    // above while the extension is away: the X11 backend when the toolkit runs on XWayland.
    explicit GnomeShellWindowSystem(const QDBusConnection& bus,
                                    std::unique_ptr<WindowSystem> ownWindows = nullptr);
    ~GnomeShellWindowSystem() override;

    // Whether the extension is on the bus now.
    bool isExtensionPresent() const { return m_present; }

    WindowHandle GetForegroundWindow() override;
    std::optional<std::string> GetWindowText(WindowHandle window, int maxChars) override;
    std::optional<ScreenRect> GetWindowRect(WindowHandle window) override;
    // By the process the shell names for the window.
    bool isOwnWindow(WindowHandle window) override;
    bool setTopMost(WindowHandle window, bool above) override;
    bool setSkipTaskbar(WindowHandle window) override;
    bool setOnAllDesktops(WindowHandle window) override;
    bool setStatesBeforeMap(WindowHandle window, bool above, bool allDesktops) override;

    // Places one of the program's own windows with its frame's top-left at x, y (stage
    // coordinates), for a toolkit that cannot place its windows itself (native Wayland).
    // false when the extension is away.
    bool moveStrip(WindowHandle window, int x, int y);

private:
    struct Focused {
        WindowHandle id = 0;
        QString title;
        ScreenRect frame;
        uint pid = 0; // 0: the shell does not know
    };

    void takeFocused(qulonglong id, const QString& title, int x, int y, int width, int height,
                     uint pid);
    void extensionArrived();
    void extensionLeft();
    void askFocused();
    // How the extension names one of our windows: the X window under XWayland, 0 ("all of
    // the caller's windows") where the toolkit's handles mean nothing to the compositor.
    qulonglong compositorName(WindowHandle window) const;

    QDBusConnection m_bus;
    std::unique_ptr<WindowSystem> m_ownWindows;
    std::unique_ptr<OrgZeltakShellInterface> m_shell;
    QDBusServiceWatcher* m_watcher = nullptr;
    Focused m_focused;
    bool m_present = false;
    // Counts change signals, so that an initial answer older than a signal is dropped.
    std::uint64_t m_signals = 0;
};

} // namespace zeltak
