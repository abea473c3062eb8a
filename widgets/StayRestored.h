#pragma once

class QWidget;

namespace zeltak {

// Keeps a top-level window from staying minimised. Our windows are out of the task bar and
// the window switcher, so a minimised one could never be brought back; yet openbox draws a
// minimise button even for a window that asks for none (it ignores the Motif hints for
// buttons, and _NET_WM_ALLOWED_ACTIONS is the window manager's to set, not ours). The window
// is restored as soon as it reports the minimised state.
void stayRestored(QWidget* window);

} // namespace zeltak
