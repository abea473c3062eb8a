#include "Clock.h"
#include "Dialogs.h"
#include "Toolkit.h"
#include "WindowSystem.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

namespace {

// Docking reads and moves other applications' windows, which only X11 allows. Under a
// Wayland session with XWayland the program therefore runs as an X11 client, unless the user
// chose a platform explicitly.
void preferX11() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return;
    }
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

} // namespace

int main(int argc, char** argv) {
    preferX11();
    QApplication app(argc, argv);
    // The name the desktop shows; no display name, or Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("ZELTAK"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own buttons and dialogs speak the user's language; the program's texts stay as
    // they are.
    const std::unique_ptr<QTranslator> qtTexts = zeltak::qtTranslator(QLocale());
    if (qtTexts) {
        QCoreApplication::installTranslator(qtTexts.get());
    }

    zeltak::SystemClock clock;
    const std::unique_ptr<zeltak::WindowSystem> windowSystem = zeltak::createWindowSystem();
    zeltak::QtDialogs dialogs;

    frmZELTAK window(clock, *windowSystem, dialogs, [] { QCoreApplication::exit(0); });
    window.Form_Load();
    return QApplication::exec();
}
