#pragma once

#include <QFont>
#include <QString>

class QLineEdit;

namespace zeltak {

// "ＭＳ ゴシック" where it is installed, else a Japanese-capable monospace font, so that the
// tooltips, messages and digits never show empty boxes.
QFont japaneseFont(double pointSize);

// The font, made smaller where needed so that `sample` fits in `width` pixels. The strip's
// controls are sized for Windows' narrow Japanese fonts; Linux stand-ins run a little wider.
QFont fittedFont(QFont font, const QString& sample, int width);

// The widest text a line edit shows whole, without scrolling it sideways: what its style's frame
// and padding and the edit's own margins and cursor leave of its width.
int lineEditTextWidth(const QLineEdit* edit);

} // namespace zeltak
