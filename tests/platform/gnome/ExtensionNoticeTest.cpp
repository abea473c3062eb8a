// The notice on the first switch to dock mode when ZELTAK's GNOME Shell extension does not run:
// what it says comes from a fake of the shell's org.gnome.Shell.Extensions on a private session
// bus, read the way the program reads the real one, for each state the shell can report.

#include "Backends.h"
#include "CaseName.h"
#include "FirstDockNotice.h"
#include "StripFixture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString Uuid = QStringLiteral(ZELTAK_GNOME_EXTENSION_UUID);

// The shell's side: what GetExtensionInfo and the two properties answer.
class FakeShellExtensions final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.Extensions")
    Q_PROPERTY(QString ShellVersion READ shellVersion)
    Q_PROPERTY(bool UserExtensionsEnabled READ userExtensionsEnabled)

public:
    QVariantMap info;
    QString version = QStringLiteral("48.7");
    bool userExtensions = true;

    QString shellVersion() const { return version; }
    bool userExtensionsEnabled() const { return userExtensions; }

public slots:
    // The shell answers an extension it does not know with an empty dictionary.
    QVariantMap GetExtensionInfo(const QString& uuid) const {
        return uuid == Uuid ? info : QVariantMap();
    }
};

// A session bus of the test's own: a dbus-daemon it starts and ends.
class PrivateBus {
public:
    PrivateBus() {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000)) {
            address = QString::fromUtf8(daemon.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QProcess daemon;
    QString address;
};

struct NoticeCase {
    const char* name;
    // Whether a shell is on the bus at all.
    bool shell;
    QVariantMap info;
    bool userExtensions;
    // What the notice must say, beside the lines every notice has.
    std::vector<QString> says;
};

QVariantMap state(double number, const QString& error = {}) {
    return {{QStringLiteral("uuid"), Uuid},
            {QStringLiteral("state"), number},
            {QStringLiteral("error"), error}};
}

class ExtensionNotice : public zeltak::test::StripFixture,
                        public ::testing::WithParamInterface<NoticeCase> {
protected:
    ExtensionNotice() {
        if (bus.address.isEmpty()) {
            return;
        }
        shellSide = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("shell")));
        programSide = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("program")));
        // The program waits for the answer without an event loop: the shell answers from a
        // thread of its own, as the real one does from its process.
        fake.info = GetParam().info;
        fake.userExtensions = GetParam().userExtensions;
        fake.moveToThread(&shellThread);
        shellThread.start();
        if (GetParam().shell) {
            shellSide->registerObject(QStringLiteral("/org/gnome/Shell"), &fake,
                                      QDBusConnection::ExportAllSlots |
                                          QDBusConnection::ExportAllProperties);
            shellSide->registerService(QStringLiteral("org.gnome.Shell"));
        }
    }

    ~ExtensionNotice() override {
        shellThread.quit();
        shellThread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("shell"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }

    PrivateBus bus;
    std::unique_ptr<QDBusConnection> shellSide;
    std::unique_ptr<QDBusConnection> programSide;
    FakeShellExtensions fake;
    QThread shellThread;
};

TEST_P(ExtensionNotice, FirstDockModeSaysWhatTheShellReports) {
    ASSERT_FALSE(bus.address.isEmpty())
        << "no private bus: " << bus.daemon.errorString().toStdString();
    ASSERT_TRUE(programSide->isConnected());
    zeltak::noticeOnFirstDockMode(*window, dialogs, [this] {
        return zeltak::gnomeShellExtensionNotice(
            zeltak::readGnomeShellExtensionReport(*programSide, Uuid));
    });
    // Dock mode, move mode and dock mode again: one notice, after the switch has settled.
    window->Label1_DblClick();
    EXPECT_TRUE(dialogs.asked.empty());
    QCoreApplication::processEvents();
    window->Label1_DblClick();
    window->Label1_DblClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.asked.size(), 1U);
    const QString text = dialogs.asked.front().prompt;
    EXPECT_EQ(dialogs.asked.front().buttons, zeltak::MsgBoxButtons::OkOnly);
    EXPECT_TRUE(text.startsWith(QStringLiteral("ドックモードで GNOME のウィンドウに付くには、GNOME "
                                               "Shell 拡張機能 zeltak@zeltak.org が")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("それまでは X11 のウィンドウにだけ付きます。")))
        << text.toStdString();
    for (const QString& part : GetParam().says) {
        EXPECT_TRUE(text.contains(part)) << "no \"" << part.toStdString() << "\" in\n"
                                         << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, ExtensionNotice,
    ::testing::Values(
        NoticeCase{"NoShellOnTheBus",
                   false,
                   {},
                   true,
                   {QStringLiteral("状態を読めませんでした"),
                    QStringLiteral("gnome-extensions info zeltak@zeltak.org")}},
        NoticeCase{"NotInstalled",
                   true,
                   {},
                   true,
                   {QStringLiteral("読み込んでいません"), QStringLiteral("ログインし直して")}},
        NoticeCase{"Uninstalled", true, state(99), true, {QStringLiteral("読み込んでいません")}},
        NoticeCase{"RunningSinceStart",
                   true,
                   state(1),
                   true,
                   {QStringLiteral("今は動いています"), QStringLiteral("起動し直す")}},
        NoticeCase{"SwitchedOff",
                   true,
                   state(2),
                   true,
                   {QStringLiteral("オフになっています"),
                    QStringLiteral("gnome-extensions enable zeltak@zeltak.org")}},
        NoticeCase{"NeverSwitchedOn",
                   true,
                   state(6),
                   true,
                   {QStringLiteral("オフになっています"),
                    QStringLiteral("gnome-extensions enable zeltak@zeltak.org")}},
        NoticeCase{"AllExtensionsOff",
                   true,
                   state(6),
                   false,
                   {QStringLiteral("すべてオフ"),
                    QStringLiteral("gsettings set org.gnome.shell disable-user-extensions false")}},
        NoticeCase{"OutOfDate",
                   true,
                   state(4),
                   true,
                   {QStringLiteral("GNOME Shell 48.7 に対応していません")}},
        NoticeCase{"Failed",
                   true,
                   state(3, QStringLiteral("TypeError: win is null")),
                   true,
                   {QStringLiteral("起動できませんでした"),
                    QStringLiteral("\n\nTypeError: win is null\n\n")}}),
    zeltak::test::caseName);

} // namespace

#include "ExtensionNoticeTest.moc"
