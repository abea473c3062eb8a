#pragma once

#include <QLabel>

namespace zeltak {

// A label that reports double-clicks.
class DblClickLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace zeltak
