#include "Clock.h"
#include "Dialogs.h"
#include "SingleInstance.h"
#include "Toolkit.h"
#include "WindowSystem.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace {

// Qt aborts with advice to reinstall the application when no platform plugin can start, which
// is no help to someone who started the program outside a desktop session. Platforms that need
// no display server are left to Qt.
bool needsADisplayThatIsMissing() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    for (const QByteArray& entry : chosen.split(';')) {
        const QByteArray name = entry.split(':').first().trimmed();
        for (const char* displayFree :
             {"offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"}) {
            if (name == displayFree) {
                return false;
            }
        }
    }
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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

} // namespace

int main(int argc, char** argv) {
    if (needsADisplayThatIsMissing()) {
        std::fputs("ZELTAK needs a graphical session: X11, or Wayland with XWayland.\n"
                   "Neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop "
                   "session.\n",
                   stderr);
        return 1;
    }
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
    window.Form_Load();
    return QApplication::exec();
}
