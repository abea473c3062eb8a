#include "StayRestored.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace zeltak {

namespace {

class RestoreOnMinimise final : public QObject {
public:
    explicit RestoreOnMinimise(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::WindowStateChange &&
            m_window->isMinimized()) {
            // Not from inside the state change Qt is still delivering: once it is through,
            // showNormal() maps the window again, which the window manager takes as a
            // request to de-iconify it.
            QTimer::singleShot(0, m_window, [window = m_window] {
                if (window->isMinimized()) {
                    window->showNormal();
                }
            });
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

void stayRestored(QWidget* window) {
    window->installEventFilter(new RestoreOnMinimise(window));
}

} // namespace zeltak
