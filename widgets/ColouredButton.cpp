#include "ColouredButton.h"

#include "PinnedColours.h"

#include <QPainter>

namespace zeltak {

namespace {

constexpr qreal CornerRadius = 2.0;
constexpr int BorderDarkness = 140;

} // namespace

ColouredButton::ColouredButton(const QString& text, const QColor& background,
                               const QColor& foreground, QWidget* parent)
    : QPushButton(text, parent) {
    // The palette holds the colours, so that whoever reads it (tests, accessibility tools)
    // sees what is drawn.
    pinColours(this, QPalette::Button, background, QPalette::ButtonText, foreground);
}

void ColouredButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QColor face = colours.color(QPalette::Button);
    const QColor border = face.darker(BorderDarkness);
    const QColor text =
        colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(hasFocus() ? colours.color(QPalette::Active, QPalette::ButtonText) : border);
    painter.setBrush(isDown() ? border : face);
    // Half a pixel in, so that the one-pixel line covers whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius,
                            CornerRadius);

    if (hasFocus()) {
        // The classic dotted focus rectangle inside the border, in the text colour.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.color(QPalette::Active, QPalette::ButtonText), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }

    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, QPushButton::text());
}

} // namespace zeltak
