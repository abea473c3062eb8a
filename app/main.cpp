#include "Clock.h"
#include "Dialogs.h"
#include "GnomeShellWindowSystem.h"
#include "SingleInstance.h"
#include "Toolkit.h"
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

struct StartOptions {
    bool newInstance = false;
};

StartOptions parseStartOptions(const QApplication& app) {
    QCommandLineParser parser;
    const QCommandLineOption newInstance(
        QStringLiteral("new-instance"),
        QStringLiteral("Open another strip even when one is running on this display."));
    parser.addOption(newInstance);
    parser.process(app);
    return {parser.isSet(newInstance)};
}

// A further strip opens this far below the designed place per instance before it (twips):
// the strip with its title bar, and a gap.
constexpr int InstanceSpacing = 750;

void placeForSlot(QWidget& strip, int slot) {
    zeltak::setWindowTop(&strip, zeltak::windowTop(&strip) + slot * InstanceSpacing);
}

// Asked by a second start: the user wants to see the strip.
void comeToFront(QWidget& strip) {
    strip.showNormal();
    strip.raise();
    strip.activateWindow();
}

// Under GNOME Shell on Wayland without ZELTAK's extension, dock mode reaches X11 windows only:
// the first switch to it says how to enable the extension.
void noticeMissingExtension(frmZELTAK& strip, zeltak::Dialogs& dialogs) {
    if (!zeltak::gnomeShellLacksExtension()) {
        return;
    }
    // Queued, so that the strip has its new frame before the box opens; once per run.
    QObject::connect(
        &strip, &frmZELTAK::dockModeEntered, &strip,
        [&strip, &dialogs] {
            dialogs.MsgBox(&strip, zeltak::gnomeShellExtensionNotice(),
                           zeltak::MsgBoxButtons::OkOnly);
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace

int main(int argc, char** argv) {
    preferX11();
    QApplication app(argc, argv);
    // The name the desktop shows; no display name, or Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("ZELTAK"));
    QApplication::setQuitOnLastWindowClosed(false);

    const StartOptions options = parseStartOptions(app);
    zeltak::SingleInstance instance;
    if (options.newInstance) {
        instance.claimFreeSlot();
    } else if (!instance.claimOrRaiseRunning()) {
        return 0;
    }

    zeltak::SystemClock clock;
    const std::unique_ptr<zeltak::WindowSystem> windowSystem = zeltak::createWindowSystem();
    zeltak::QtDialogs dialogs;

    frmZELTAK window(clock, *windowSystem, dialogs, [] { QCoreApplication::exit(0); });
    placeForSlot(window, instance.slot());
    QObject::connect(&instance, &zeltak::SingleInstance::raiseRequested, &window,
                     [&window] { comeToFront(window); });
    noticeMissingExtension(window, dialogs);
    window.Form_Load();
    return QApplication::exec();
}
