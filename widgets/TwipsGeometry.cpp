/*
 * Converts between twips and Qt's pixels: top-level windows are read and moved by their outer
 * frame through outerGeometry() and moveOuter(), child controls by their plain geometry.
 */
#include "TwipsGeometry.h"

#include "Twips.h"
#include "WindowFrame.h"

#include <QWidget>

namespace zeltak {

void setTwipsGeometry(QWidget* widget, int left, int top, int width, int height) {
    // Each value is rounded on its own: left 100 and width 100 become 7 px each, so the right edge
    // lies at 14, though 200 twips alone would give 13.
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                        twipsToPixels(height));
}

int windowLeft(const QWidget* window) {
    return pixelsToTwips(outerGeometry(window).x());
}
int windowTop(const QWidget* window) {
    return pixelsToTwips(outerGeometry(window).y());
}
int windowWidth(const QWidget* window) {
    return pixelsToTwips(outerGeometry(window).width());
}
int windowHeight(const QWidget* window) {
    return pixelsToTwips(outerGeometry(window).height());
}

void setWindowPosition(QWidget* window, double leftTwips, double topTwips) {
    moveOuter(window, twipsToPixels(leftTwips), twipsToPixels(topTwips));
}

void setWindowLeft(QWidget* window, int twips) {
    // The other coordinate stays in pixels and is passed back as read.
    moveOuter(window, twipsToPixels(twips), outerGeometry(window).y());
}

void setWindowTop(QWidget* window, int twips) {
    moveOuter(window, outerGeometry(window).x(), twipsToPixels(twips));
}

} // namespace zeltak
