/*
 * Turns a left double-click into a signal; other buttons keep QLabel's handling.
 */
#include "DblClickLabel.h"

#include <QMouseEvent>

namespace zeltak {

void DblClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
        // Accepted, so Qt does not propagate it to the parent widget.
        event->accept();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

} // namespace zeltak
