#include "Backends.h"
#include "CommandLine.h"
#include "Dialogs.h"
#include "FirstDockNotice.h"
#include "FreedMemory.h"
#include "GraphicalSession.h"
#include "LogKeeper.h"
#include "ProgramFolder.h"
#include "SingleInstance.h"
#include "SystemClock.h"
#include "TerminationRequests.h"
#include "Translations.h"
#include "TwipsGeometry.h"
#include "WindowSystem.h"
#include "frmZELTAK.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTranslator>

#include <chrono>
#include <cstdio>

namespace {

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

// bench/run.sh times exec to the strip's first paint; with ZELTAK_BENCH_FIRST_PAINT set, that
// moment goes to stderr as nanoseconds of the steady clock (CLOCK_MONOTONIC with glibc's and
// LLVM's C++ libraries). Unset, nothing is installed.
class FirstPaintReport final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "first-paint %lld\n",
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            watched->removeEventFilter(this);
        }
        return false;
    }
};

QIcon programIcon() {
    QIcon icon;
    // Up to 128 px: window managers draw window icons small, and every size goes to the X
    // server with each window (the 256 px one alone is 256 KiB). Read by Qt's own PNG reader:
    // even with the format named, QImageReader first asks every image plugin whether it reads
    // the file (loading gif, ico, jpeg and libjpeg) unless format detection is off.
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
        QImageReader reader(QStringLiteral(":/icons/%1.png").arg(size), "PNG");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

// Under GNOME Shell on Wayland without ZELTAK's extension, dock mode reaches X11 windows only:
// the first switch to it says what the shell reports about the extension, and what to do.
void noticeMissingExtension(frmZELTAK& strip, zeltak::Dialogs& dialogs) {
    if (zeltak::gnomeShellLacksExtension()) {
        zeltak::noticeOnFirstDockMode(strip, dialogs,
                                      [] { return zeltak::gnomeShellExtensionNotice(); });
    }
}

// Both windows get the icon right after the strip's first paint: decoding the PNGs and sending
// them to the X server would otherwise delay that paint. Window managers take a changed icon.
// That is the last of the start-up work.
class IconAfterFirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    QApplication::setWindowIcon(programIcon());
                    // Start-up frees much of what it allocates (font set-up, decoding the
                    // icon, the copies of it sent to the X server); a strip that then idles
                    // for hours would otherwise hold it all that time.
                    zeltak::returnFreedMemory();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    // The name the desktop shows; no display name, or Qt would append it to every caption.
    QCoreApplication::setApplicationName(QStringLiteral("ZELTAK"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELTAK_VERSION));
    // The program's texts in the user's language, before anything is said: --help and --version
    // answer without a display, and so without an application object.
    zeltak::ProgramTexts texts(zeltak::LocaleEnvironment::current(),
                               zeltak::catalogueFolders(zeltak::programFolder()));
    zeltak::CommandLine commandLine(texts);
    {
        // What is said before the strip runs reaches the console it was started from.
        const zeltak::CallersConsole console;
        if (const std::optional<int> status = commandLine.answerBeforeApplication(argc, argv)) {
            return *status;
        }
        // Qt aborts with advice to reinstall the application when no platform plugin can start,
        // which is no help to someone who started the program outside a desktop session.
        if (zeltak::graphicalSessionMissing()) {
            std::fputs(
                qPrintable(texts.translate(
                    "main", "ZELTAK needs a graphical session: X11, or Wayland with XWayland.\n"
                            "Neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a "
                            "desktop session.\n")),
                stderr);
            return 1;
        }
    }
    zeltak::preferDockablePlatform();
    QApplication app(argc, argv);
    texts.install();
    if (const std::optional<int> status = commandLine.answerWithApplication(app)) {
        return *status;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    // Ties the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zeltak.Zeltak"));
    // Qt's own buttons and dialogs speak the program's language: English beside English
    // messages, not the locale's language beside them.
    const std::unique_ptr<QTranslator> qtTexts = zeltak::qtTranslator(texts.qtLocale());
    if (qtTexts) {
        QCoreApplication::installTranslator(qtTexts.get());
    }

    zeltak::SingleInstance instance;
    if (commandLine.newInstance()) {
        instance.claimFreeSlot();
    } else if (!instance.claimOrRaiseRunning()) {
        return 0;
    }
    zeltak::TerminationRequests endRequests;

    zeltak::SystemClock clock;
    std::unique_ptr<zeltak::WindowSystem> windowSystem =
        zeltak::createWindowSystem(instance.slot());
    zeltak::QtDialogs dialogs;

    int status = 0;
    {
        frmZELTAK window(clock, *windowSystem, dialogs, [] { QCoreApplication::exit(0); });
        if (commandLine.keepsLog()) {
            window.keepLog(zeltak::LogKeeper::defaultFolder());
        }
        placeForSlot(window, instance.slot());
        noticeMissingExtension(window, dialogs);
        window.installEventFilter(new IconAfterFirstPaint(&window));
        if (qEnvironmentVariableIsSet("ZELTAK_BENCH_FIRST_PAINT")) {
            window.installEventFilter(new FirstPaintReport(&window));
        }
        QObject::connect(&instance, &zeltak::SingleInstance::raiseRequested, &window,
                         [&window] { comeToFront(window); });
        // A request from outside ends the program as closing the strip does.
        QObject::connect(&endRequests, &zeltak::TerminationRequests::endRequested, &window,
                         &QWidget::close);
        window.Form_Load();
        status = QApplication::exec();
    }
    // The window system goes first: under KWin that unloads our script.
    windowSystem.reset();
    endRequests.endAsRequested();
    return status;
}
