#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace zeltak {

// The frames a top-level window can have. FixedDialog is how both windows are designed; the
// strip switches between None and FixedSingle at run time. None of them can be resized, and
// none has a minimise or maximise button.
enum class FrameStyle { FixedDialog, None, FixedSingle };

// "ＭＳ ゴシック" where it is installed, else a Japanese-capable monospace font, so that the
// tooltips, messages and digits never show empty boxes.
QFont japaneseFont(double pointSize);

// The font, made smaller where needed so that `sample` fits in `width` pixels. The strip's
// controls are sized for Windows' narrow Japanese fonts; Linux stand-ins run a little wider.
QFont fittedFont(QFont font, const QString& sample, int width);

// Window flags for a top-level window of ours with the given frame. Our windows are tool
// windows that stay out of the task bar; the strip also stays on top.
Qt::WindowFlags frameFlags(FrameStyle style, bool stayOnTop);

// Switches the frame of a top-level widget. On a shown window this changes the native
// window's flags in place, so it stays mapped and keeps its client area where it was.
void setFrameStyle(QWidget* window, FrameStyle style, bool stayOnTop);

// Places a child control by its designed position and size in twips.
void setTwipsGeometry(QWidget* widget, int left, int top, int width, int height);

// The outer window (with the window manager's frame) in twips. Right after setFrameStyle()
// this already counts the new frame, though the window manager puts it on screen a little later.
int windowLeft(const QWidget* window);
int windowTop(const QWidget* window);
int windowWidth(const QWidget* window);
int windowHeight(const QWidget* window);
// Moves the outer window so that its left or top edge lies at the given twips.
void setWindowLeft(QWidget* window, int twips);
void setWindowTop(QWidget* window, int twips);
void setWindowPosition(QWidget* window, double leftTwips, double topTwips);

} // namespace zeltak
