#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace zeltak {

// Sets a control's text colour together with the background it is drawn on, in every colour
// group, so that a theme cannot pair the one with a background of its own.
void pinColours(QWidget* widget, QPalette::ColorRole background, const QColor& backgroundColour,
                QPalette::ColorRole text, const QColor& textColour);

} // namespace zeltak
