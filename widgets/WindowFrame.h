#pragma once

#include <QRect>
#include <Qt>

class QWidget;

namespace zeltak {

// The frames a top-level window can have. FixedDialog is how both windows are designed; the
// strip switches between None and FixedSingle at run time. None of them can be resized, and
// none has a minimise or maximise button.
enum class FrameStyle { FixedDialog, None, FixedSingle };

// Window flags for a top-level window of ours with the given frame. Our windows are tool
// windows that stay out of the task bar; the strip also stays on top.
Qt::WindowFlags frameFlags(FrameStyle style, bool stayOnTop);

// Switches the frame of a top-level widget. On a shown window this changes the native
// window's flags in place, so it stays mapped and keeps its client area where it was.
void setFrameStyle(QWidget* window, FrameStyle style, bool stayOnTop);

// The outer window (with the window manager's frame) in pixels. Right after setFrameStyle()
// this already counts the new frame, though the window manager puts it on screen a little later.
QRect outerGeometry(const QWidget* window);
// Moves the outer window so that its top-left corner lies at x, y (pixels).
void moveOuter(QWidget* window, int x, int y);

} // namespace zeltak
