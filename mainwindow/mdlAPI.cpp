#include "mdlAPI.h"

namespace mdlAPI {

void Set_TopMost(zeltak::WindowSystem& windowSystem, zeltak::WindowHandle hWnd, bool blnTop) {
    // A window that is gone simply stays as it is; there is nothing to report.
    windowSystem.SetTopMost(hWnd, blnTop);
}

} // namespace mdlAPI
