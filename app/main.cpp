#include "Clock.h"
#include "Dialogs.h"
#include "LogKeeper.h"
#include "TerminationSignals.h"
#include "WindowSystem.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QCommandLineParser>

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

// The history log is kept on disk unless the command line says --no-keep. An option rather
// than a setting: the program has no settings, and a launcher's Exec line or an alias is where
// a desktop user turns such a thing off for good.
bool keepsLog(const QCoreApplication& app) {
    QCommandLineParser parser;
    const QCommandLineOption noKeep(
        QStringLiteral("no-keep"),
        QStringLiteral("Do not keep the history log in $XDG_STATE_HOME/zeltak (by default "
                       "~/.local/state/zeltak), and do not read it there."));
    parser.addOption(noKeep);
    parser.process(app);
    return !parser.isSet(noKeep);
}

} // namespace

int main(int argc, char** argv) {
    preferX11();
    QApplication app(argc, argv);
    // The name the desktop shows; no display name, or Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("ZELTAK"));
    QApplication::setQuitOnLastWindowClosed(false);
    zeltak::TerminationSignals endSignals;
    const bool keep = keepsLog(app);

    zeltak::SystemClock clock;
    const std::unique_ptr<zeltak::WindowSystem> windowSystem = zeltak::createWindowSystem();
    zeltak::QtDialogs dialogs;

    int status = 0;
    {
        frmZELTAK window(clock, *windowSystem, dialogs, [] { QCoreApplication::exit(0); });
        if (keep) {
            window.keepLog(zeltak::LogKeeper::defaultFolder());
        }
        // A signal ends the program as closing the strip does.
        QObject::connect(&endSignals, &zeltak::TerminationSignals::received, &window,
                         &QWidget::close);
        window.Form_Load();
        status = QApplication::exec();
    }
    endSignals.endAsSignalled();
    return status;
}
