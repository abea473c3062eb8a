#include "mdlAPI.h"

namespace mdlAPI {

void Set_TopMost(zeltak::WindowSystem& windowSystem, zeltak::WindowHandle hWnd, bool blnTop) {
    // Keep-above is a window-manager state on X11: asking for it neither moves nor resizes the
    // window, so its rectangle need not be read and handed back. A window that is gone simply
    // stays as it is; there is nothing to report.
    windowSystem.setTopMost(hWnd, blnTop);
}

} // namespace mdlAPI
