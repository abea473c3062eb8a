#pragma once

#include "LogFile.h"

class QWidget;

namespace zeltak {

// What the log window needs of the strip window.
class LogViewOwner {
public:
    virtual ~LogViewOwner() = default;
    // True in move mode, false while the strip docks to the front window.
    virtual bool blnMove() const = 0;
    // Switches the strip between move and dock mode.
    virtual void Change_Move() = 0;
    // The kept log of the previous run, for "open the previous log"; NoFile when there is none.
    virtual LogFileRead previousLog() const { return {}; }
    // The window system's part in showing the log window, which the strip knows and the log
    // window does not: before a hidden log window is mapped (its native window exists by then),
    // and once it is shown.
    virtual void logViewAboutToMap(QWidget& /*view*/) {}
    virtual void logViewShown(QWidget& /*view*/) {}
};

} // namespace zeltak
