#pragma once

#include "LogFile.h"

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
};

} // namespace zeltak
