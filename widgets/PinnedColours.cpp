/*
 * Works on a copy of the widget's palette, so roles other than the two given keep their colours,
 * and nothing changes until the copy is set back.
 */
#include "PinnedColours.h"

#include <QWidget>

namespace zeltak {

void pinColours(QWidget* widget, QPalette::ColorRole background, const QColor& backgroundColour,
                QPalette::ColorRole text, const QColor& textColour) {
    QPalette palette = widget->palette();
    // Without a group argument, setColor() covers the Active, Inactive and Disabled groups at
    // once.
    palette.setColor(background, backgroundColour);
    palette.setColor(QPalette::Active, text, textColour);
    palette.setColor(QPalette::Inactive, text, textColour);
    // Disabled text halfway to the background: dimmed, yet readable on it in every theme.
    const QColor dimmed = QColor::fromRgbF((textColour.redF() + backgroundColour.redF()) / 2,
                                           (textColour.greenF() + backgroundColour.greenF()) / 2,
                                           (textColour.blueF() + backgroundColour.blueF()) / 2);
    // Black text on white gives (0 + 1) / 2 = 0.5 per channel, a mid grey.
    palette.setColor(QPalette::Disabled, text, dimmed);
    widget->setPalette(palette);
}

} // namespace zeltak
