/*
 * Turns a left double-click on a label into a signal and offers assistive technology a named
 * action in its place. The first label constructed registers a factory with Qt's accessibility
 * layer, which calls it when an interface for a label is wanted. That interface keeps no copy of
 * the toggle data: it reads the label on each query, so setAccessibleToggle() may be called or
 * repeated at any time.
 */
#include "DblClickLabel.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMouseEvent>

namespace zeltak {

namespace {

// The label as assistive technology sees it: a label, with the action its double-click stands
// for. Qt's own label interface has no actions, and a screen reader user cannot double-click.
class AccessibleLabel final : public QAccessibleWidget {
public:
    explicit AccessibleLabel(DblClickLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The label holds the action through a QPointer, so once the action is deleted this test
        // fails and the toggle is no longer listed.
        if (label()->accessibleToggle()) {
            names.prepend(toggleAction());
        }
        return names;
    }

    void doAction(const QString& actionName) override {
        // The action is also the receiver of the queued call, so if it is deleted before the event
        // loop gets there, Qt drops the call.
        QAction* toggle = label()->accessibleToggle();
        if (actionName == toggleAction() && toggle) {
            // Queued: the request comes in the middle of the accessibility bridge's work, and
            // the switch changes the window's frame.
            QMetaObject::invokeMethod(toggle, &QAction::trigger, Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override {
        const QAction* toggle = label()->accessibleToggle();
        if (actionName == toggleAction() && toggle) {
            // As Qt names the shortcuts of its own buttons.
            QStringList bindings;
            for (const QKeySequence& key : toggle->shortcuts()) {
                bindings.append(key.toString());
            }
            return bindings;
        }
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

    QString localizedActionName(const QString& actionName) const override {
        if (actionName == toggleAction() && label()->accessibleToggle()) {
            return label()->accessibleToggleName();
        }
        return QAccessibleWidget::localizedActionName(actionName);
    }

    QString localizedActionDescription(const QString& actionName) const override {
        if (actionName == toggleAction() && label()->accessibleToggle()) {
            return label()->accessibleToggleDescription();
        }
        return QAccessibleWidget::localizedActionDescription(actionName);
    }

private:
    // The cast relies on the constructor, which accepts nothing but a DblClickLabel.
    DblClickLabel* label() const { return static_cast<DblClickLabel*>(widget()); }
};

QAccessibleInterface* accessibleLabel(const QString& className, QObject* object) {
    // The class name from the meta-object includes the namespace. For other classes the null
    // result lets Qt go on to its other factories.
    if (className == QLatin1StringView(DblClickLabel::staticMetaObject.className())) {
        return new AccessibleLabel(static_cast<DblClickLabel*>(object));
    }
    return nullptr;
}

} // namespace

DblClickLabel::DblClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // A static local is initialised once, so later labels skip the registration.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleLabel);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void DblClickLabel::setAccessibleToggle(QAction* action, const QString& name,
                                        const QString& description) {
    m_toggle = action;
    m_toggleName = name;
    m_toggleDescription = description;
}

void DblClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
        event->accept();
        return;
    }
    // Double-clicks of other buttons keep QLabel's handling and emit nothing.
    QLabel::mouseDoubleClickEvent(event);
}

} // namespace zeltak
