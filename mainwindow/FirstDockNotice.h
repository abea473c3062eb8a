#pragma once

#include <QString>

#include <functional>

class frmZELTAK;

namespace zeltak {

class Dialogs;

// Tells the user once, on the strip's first switch to dock mode, what keeps dock mode from
// reaching every window: a message box with the text notice() gives, asked only then, so that
// it says how things stand at that moment. Both strip and dialogs outlive the connection.
void noticeOnFirstDockMode(frmZELTAK& strip, Dialogs& dialogs, std::function<QString()> notice);

} // namespace zeltak
