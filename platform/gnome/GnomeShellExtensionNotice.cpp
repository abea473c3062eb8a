/*
 * Asks GNOME Shell over D-Bus what state one of its extensions is in and turns the answer into a
 * Japanese message that tells the user what to do next. The work runs in two steps: the shell's
 * reply is first reduced to a report holding a condition, the shell's version and an error text,
 * and the report is then worded without touching the bus. The overload without arguments joins the
 * two for ZELTAK's own extension. The D-Bus calls block the calling thread, one after another,
 * each with its own timeout.
 */
#include "Backends.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace zeltak {

namespace {

const QString ShellService = QStringLiteral("org.gnome.Shell");
const QString ShellPath = QStringLiteral("/org/gnome/Shell");
const QString ExtensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");

// The notice waits for these answers before it opens; a shell that hangs must not hold it long.
constexpr int CallTimeoutMs = 2000;

// The shell's numbers for an extension's state (ExtensionState in its extensionUtils.js);
// shell 48 renamed ENABLED and DISABLED to ACTIVE and INACTIVE, keeping the numbers.
enum ShellExtensionState {
    Enabled = 1,
    Disabled = 2,
    Error = 3,
    OutOfDate = 4,
    Downloading = 5,
    Initialized = 6,
    Disabling = 7,
    Enabling = 8,
    Uninstalled = 99,
};

// Reads one property of the shell's extensions interface. An error, a timeout or an empty reply
// gives an invalid QVariant, so callers can tell "no answer" from a real false or an empty string
// with isValid().
QVariant property(const QDBusConnection& bus, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        ShellService, ShellPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << ExtensionsInterface << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Properties.Get wraps its value in a D-Bus variant, so the QDBusVariant has to be opened to
    // reach the bool or string inside.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

} // namespace

// Up to three calls are made in turn: the extension's info, the shell's version and, for a
// switched-off extension, the global switch. A first call that fails returns at once, so a shell
// that hangs from the start costs one timeout (2 s) and not three.
GnomeShellExtensionReport readGnomeShellExtensionReport(const QDBusConnection& bus,
                                                        const QString& uuid) {
    using Condition = GnomeShellExtensionReport::Condition;
    GnomeShellExtensionReport report;
    QDBusMessage ask = QDBusMessage::createMethodCall(ShellService, ShellPath, ExtensionsInterface,
                                                      QStringLiteral("GetExtensionInfo"));
    ask << uuid;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // The report goes back as constructed, with its initial condition and no version.
        return report;
    }
    const QVariantMap info =
        qdbus_cast<QVariantMap>(reply.arguments().constFirst().value<QDBusArgument>());
    // Read before the state is looked at, so that every report made from here on carries the
    // version, which the out-of-date message needs.
    report.shellVersion = property(bus, QStringLiteral("ShellVersion")).toString();
    // An extension the shell has not read (not installed, or installed after it started)
    // comes back as an empty dictionary.
    if (!info.contains(QStringLiteral("state"))) {
        report.condition = Condition::NotLoaded;
        return report;
    }
    // The shell's JavaScript numbers travel as doubles.
    bool isNumber = false;
    // A state sent as 2.0 becomes 2, Disabled. A value that is no number clears isNumber, and the
    // condition then stays as it was constructed.
    const int state = static_cast<int>(info.value(QStringLiteral("state")).toDouble(&isNumber));
    if (!isNumber) {
        return report;
    }
    switch (state) {
    case Enabled:
    case Enabling:
    case Downloading:
        // An extension still starting or downloading counts as running too, so its user is told to
        // restart ZELTAK.
        report.condition = Condition::Running;
        break;
    case Disabled:
    case Initialized:
    case Disabling: {
        // The switch for all extensions wins over the extension's own.
        const QVariant userExtensions = property(bus, QStringLiteral("UserExtensionsEnabled"));
        // Only a definite false blames the global switch. If the property can't be read, the
        // extension's own switch is named instead.
        report.condition = userExtensions.isValid() && !userExtensions.toBool()
                               ? Condition::AllSwitchedOff
                               : Condition::SwitchedOff;
        break;
    }
    case Error:
        report.condition = Condition::Failed;
        report.error = info.value(QStringLiteral("error")).toString();
        break;
    case OutOfDate:
        report.condition = Condition::OutOfDate;
        break;
    case Uninstalled:
        report.condition = Condition::NotLoaded;
        break;
    default:
        // A number not listed above leaves the initial condition in place.
        break;
    }
    return report;
}

// Wraps the advice for the report's condition between two fixed paragraphs: what docking needs,
// and what still works until then.
QString gnomeShellExtensionNotice(const GnomeShellExtensionReport& report) {
    using Condition = GnomeShellExtensionReport::Condition;
    const QString uuid = QStringLiteral(ZELTAK_GNOME_EXTENSION_UUID);
    QString what;
    switch (report.condition) {
    case Condition::Unknown:
        what = QCoreApplication::translate(
                   "zeltak::GnomeShell",
                   "GNOME Shell から拡張機能の状態を読めませんでした。端末で次のコマンドを実行して"
                   "確かめてください。\n\ngnome-extensions info %1")
                   .arg(uuid);
        break;
    case Condition::NotLoaded:
        what = QCoreApplication::translate(
            "zeltak::GnomeShell",
            "GNOME Shell はこの拡張機能を読み込んでいません。入っていないか、ログインした後に"
            "入れたためです。ZELTAK のパッケージを入れてから、ログアウトしてログインし直して"
            "ください。");
        break;
    case Condition::Running:
        what = QCoreApplication::translate(
            "zeltak::GnomeShell",
            "GNOME Shell によると、拡張機能は今は動いています。ZELTAK を起動し直すと、GNOME "
            "のウィンドウにも付きます。");
        break;
    case Condition::SwitchedOff:
        what =
            QCoreApplication::translate(
                "zeltak::GnomeShell",
                "拡張機能は入っていますが、オフになっています。端末で次のコマンドを実行してから、"
                "ZELTAK を起動し直してください。\n\ngnome-extensions enable %1")
                .arg(uuid);
        break;
    case Condition::AllSwitchedOff:
        // Two commands, because the global switch hides whether this extension is itself enabled;
        // the second covers the case where it is not.
        what = QCoreApplication::translate(
                   "zeltak::GnomeShell",
                   "GNOME Shell の拡張機能がすべてオフになっています。端末で次のコマンドを実行して"
                   "から、ZELTAK を起動し直してください。\n\n"
                   "gsettings set org.gnome.shell disable-user-extensions false\n"
                   "gnome-extensions enable %1")
                   .arg(uuid);
        break;
    case Condition::OutOfDate:
        what = QCoreApplication::translate(
                   "zeltak::GnomeShell",
                   "この拡張機能は GNOME Shell %1 に対応していません。入っている ZELTAK は別の版の "
                   "GNOME 向けです。この GNOME Shell に対応した ZELTAK を入れてから、"
                   "ログアウトしてログインし直してください。")
                   .arg(report.shellVersion);
        // The version is empty if the shell did not answer that question, which leaves a gap in
        // the sentence.
        break;
    case Condition::Failed:
        what = QCoreApplication::translate(
                   "zeltak::GnomeShell",
                   "拡張機能は起動できませんでした。GNOME Shell の報告:\n\n%1\n\nログアウトしてから"
                   "ログインし直してください。直らなければ、この報告を添えて ZELTAK の不具合として"
                   "知らせてください。")
                   .arg(report.error);
        break;
    }
    // arg() is applied to the first paragraph before the rest is appended, so a "%1" inside the
    // shell's error text is not taken for a placeholder.
    return QCoreApplication::translate(
               "zeltak::GnomeShell",
               "ドックモードで GNOME のウィンドウに付くには、GNOME Shell 拡張機能 %1 が動いている"
               "必要があります。")
               .arg(uuid) +
           QStringLiteral("\n\n") + what + QStringLiteral("\n\n") +
           QCoreApplication::translate("zeltak::GnomeShell",
                                       "それまでは X11 のウィンドウにだけ付きます。");
}

QString gnomeShellExtensionNotice() {
    // Only asked in a Wayland session, as gnomeShellLacksExtension() is: elsewhere a session
    // bus may not exist, and asking for one could start one.
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        // A fresh report gives the wording for its initial condition without any bus call.
        return gnomeShellExtensionNotice(GnomeShellExtensionReport());
    }
    return gnomeShellExtensionNotice(readGnomeShellExtensionReport(
        QDBusConnection::sessionBus(), QStringLiteral(ZELTAK_GNOME_EXTENSION_UUID)));
}

} // namespace zeltak
