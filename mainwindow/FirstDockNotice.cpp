#include "FirstDockNotice.h"

#include "Dialogs.h"
#include "frmZELTAK.h"

namespace zeltak {

void noticeOnFirstDockMode(frmZELTAK& strip, Dialogs& dialogs, std::function<QString()> notice) {
    // Queued, so that the strip has its new frame before the box opens; once per run.
    QObject::connect(
        &strip, &frmZELTAK::dockModeEntered, &strip,
        [&strip, &dialogs, notice = std::move(notice)] {
            dialogs.MsgBox(&strip, notice(), MsgBoxButtons::OkOnly);
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace zeltak
