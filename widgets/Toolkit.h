#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <memory>

class QLocale;
class QTranslator;

class QLineEdit;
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

// The widest text a line edit shows whole, without scrolling it sideways: what its style's frame
// and padding and the edit's own margins and cursor leave of its width.
int lineEditTextWidth(const QLineEdit* edit);

// Window flags for a top-level window of ours with the given frame. Our windows are tool
// windows that stay out of the task bar; the strip also stays on top.
Qt::WindowFlags frameFlags(FrameStyle style, bool stayOnTop);

// Switches the frame of a top-level widget. On a shown window this changes the native
// window's flags in place, so it stays mapped and keeps its client area where it was.
void setFrameStyle(QWidget* window, FrameStyle style, bool stayOnTop);

// Sets a control's text colour together with the background it is drawn on, in every colour
// group, so that a theme cannot pair the one with a background of its own.
void pinColours(QWidget* widget, QPalette::ColorRole background, const QColor& backgroundColour,
                QPalette::ColorRole text, const QColor& textColour);

// Qt's own texts (dialog buttons, the file dialog) in the given locale's language, or null when
// Qt has no translation for it.
std::unique_ptr<QTranslator> qtTranslator(const QLocale& locale);

// Puts a top-level dialog that is about to open with its top-left corner on its owner window's,
// moved only as far as it takes to keep it on the owner's screen.
void placeOver(QWidget* dialog, const QWidget* owner);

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
