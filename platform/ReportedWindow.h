#pragma once

#include "WindowSystem.h"
#include "WindowTitle.h"

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <string>

namespace zeltak {

// The front window as a compositor last reported it, for the backends that are told of each
// change (KWin's script, GNOME Shell's extension) instead of asking every second: the follower
// reads this copy.
struct ReportedWindow {
    WindowHandle handle = 0; // 0: none; the rest is then empty
    QString title;
    ScreenRect frame;
    qint64 pid = 0; // 0: the compositor does not know

    // Asked about a window that is no longer the reported one: as good as gone.
    bool is(WindowHandle window) const { return handle != 0 && window == handle; }

    std::optional<std::string> text(WindowHandle window, int maxChars) const {
        if (!is(window)) {
            return std::nullopt;
        }
        return cutTitle(title, maxChars);
    }

    // By the process the compositor names for the window: our dialogs run under XWayland too.
    bool isOwn(WindowHandle window) const {
        return is(window) && pid > 0 && pid == QCoreApplication::applicationPid();
    }
};

} // namespace zeltak
