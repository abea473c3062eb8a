// A plain window for the compositor tests to dock to: test_window TITLE WIDTH HEIGHT, on whatever
// platform QT_QPA_PLATFORM names (wayland: a native Wayland window; xcb: one under XWayland).

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        return 2;
    }
    QWidget window;
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    window.resize(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());
    window.show();
    return QApplication::exec();
}
