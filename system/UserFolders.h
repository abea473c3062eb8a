#pragma once

#include <QString>

namespace zeltak {

// The user's own folders, as the system names them; no folder is made here.
struct UserFolders {
    // The user's home folder.
    static QString home();
    // Where a program keeps what should outlive it but is not the user's documents (its
    // history, say): $XDG_STATE_HOME, or ~/.local/state when that is unset or not absolute.
    static QString state();
    // The folder of this login session that only this user may enter, and that goes with the
    // session: $XDG_RUNTIME_DIR. Empty when there is none (su, cron, some containers).
    static QString runtime();

    // Where a folder of that name in state() is, in the words a user reads in the command
    // line's help: "$XDG_STATE_HOME/zeltak (by default ~/.local/state/zeltak)" on Linux,
    // "%LOCALAPPDATA%\zeltak" on Windows.
    static QString stateInWords(const QString& name);
};

} // namespace zeltak
