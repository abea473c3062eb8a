#include "Clock.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "WindowSystem.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QIcon>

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

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    // The name the desktop shows; no display name, or Qt would append it to every caption.
    QCoreApplication::setApplicationName(QStringLiteral("ZELTAK"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELTAK_VERSION));
    zeltak::CommandLine commandLine;
    if (const std::optional<int> status = commandLine.answerBeforeApplication(argc, argv)) {
        return *status;
    }

    preferX11();
    QApplication app(argc, argv);
    if (const std::optional<int> status = commandLine.answerWithApplication(app)) {
        return *status;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    // Ties the windows to the installed desktop entry, and gives both windows the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zeltak.Zeltak"));
    QApplication::setWindowIcon(programIcon());

    zeltak::SystemClock clock;
    const std::unique_ptr<zeltak::WindowSystem> windowSystem = zeltak::createWindowSystem();
    zeltak::QtDialogs dialogs;

    frmZELTAK window(clock, *windowSystem, dialogs, [] { QCoreApplication::exit(0); });
    window.Form_Load();
    return QApplication::exec();
}
