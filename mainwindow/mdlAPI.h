#pragma once

#include "WindowSystem.h"

namespace mdlAPI {

// Sets or clears the window's stay-on-top state; position and size stay as they are.
void Set_TopMost(zeltak::WindowSystem& windowSystem, zeltak::WindowHandle hWnd, bool blnTop);

} // namespace mdlAPI
