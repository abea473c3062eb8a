#pragma once

#include <QLabel>
#include <QPointer>

class QAction;

namespace zeltak {

// A label that reports double-clicks.
class DblClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit DblClickLabel(const QString& text, QWidget* parent = nullptr);

    // What the double-click does, offered to assistive technology as the label's "toggle"
    // action: doing it triggers `action`, whose shortcut is the action's key binding. name and
    // description are what a screen reader says of the action.
    void setAccessibleToggle(QAction* action, const QString& name, const QString& description);
    QAction* accessibleToggle() const { return m_toggle; }
    const QString& accessibleToggleName() const { return m_toggleName; }
    const QString& accessibleToggleDescription() const { return m_toggleDescription; }

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<QAction> m_toggle;
    QString m_toggleName;
    QString m_toggleDescription;
};

} // namespace zeltak
