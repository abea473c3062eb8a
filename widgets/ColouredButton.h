#pragma once

#include <QColor>
#include <QPushButton>

namespace zeltak {

// A push button drawn in its own colours under every style: a flat face with a darker border,
// the border in the text colour and a dotted rectangle inside while it has the focus, the face in
// the border colour while pressed, and disabled text halfway between text and face. Some styles
// (adwaita-qt among them) paint buttons in their own colours whatever the palette says, so the
// button paints itself. A style sheet would do the same, but it puts Qt's style-sheet style in
// front of every widget of the program, which costs about 0.8 MiB and some start-up time for one
// button.
class ColouredButton : public QPushButton {
    Q_OBJECT

public:
    ColouredButton(const QString& text, const QColor& background, const QColor& foreground,
                   QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zeltak
