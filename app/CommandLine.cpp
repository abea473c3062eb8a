#include "CommandLine.h"

#include "Translations.h"
#include "UserFolders.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace zeltak {

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(qPrintable(text), stream);
}

// The options Qt takes out of the command line when the application is made (QGuiApplication,
// QApplication and the xcb platform of Qt 6), and whether the next argument is their value.
// Qt reads "--name" as "-name", and a few also as "-name=value".
struct QtOption {
    QLatin1StringView name;
    bool takesValue;
};
constexpr QtOption QtOptions[] = {
    {QLatin1StringView("platform"), true},      {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true}, {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qmljsdebugger"), true}, {QLatin1StringView("qwindowgeometry"), true},
    {QLatin1StringView("qwindowicon"), true},   {QLatin1StringView("qwindowtitle"), true},
    {QLatin1StringView("geometry"), true},      {QLatin1StringView("title"), true},
    {QLatin1StringView("icon"), true},          {QLatin1StringView("session"), true},
    {QLatin1StringView("display"), true},       {QLatin1StringView("name"), true},
    {QLatin1StringView("visual"), true},        {QLatin1StringView("style"), true},
    {QLatin1StringView("stylesheet"), true},    {QLatin1StringView("reverse"), false},
    {QLatin1StringView("widgetcount"), false},  {QLatin1StringView("nograb"), false},
    {QLatin1StringView("dograb"), false},       {QLatin1StringView("testability"), false},
};

// The arguments without Qt's options, as the application will leave them.
QStringList withoutQtOptions(const QStringList& arguments) {
    QStringList left = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1StringView("--")) {
            left.append(arguments.mid(i)); // the rest is no option
            break;
        }
        QStringView name(argument);
        if (name.size() < 2 || !name.startsWith(u'-')) {
            left.append(argument);
            continue;
        }
        name = name.mid(name.startsWith(u"--") ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        const QStringView bare = equals < 0 ? name : name.left(equals);
        const auto* known = std::find_if(std::begin(QtOptions), std::end(QtOptions),
                                         [&](const QtOption& o) { return o.name == bare; });
        if (known == std::end(QtOptions)) {
            left.append(argument);
        } else if (known->takesValue && equals < 0) {
            ++i; // its value
        }
    }
    return left;
}

// What the application's parser says of a command line it refuses; nothing when it takes it.
std::optional<QString> refusal(const ProgramTexts& texts, QCommandLineParser& parser,
                               const QStringList& arguments) {
    if (!parser.parse(arguments)) {
        return QStringLiteral("%1: %2\n")
            .arg(QCoreApplication::applicationName(), parser.errorText());
    }
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        return texts.translate("zeltak::CommandLine", "%1: unexpected argument '%2'")
                   .arg(QCoreApplication::applicationName(), extra.constFirst()) +
               u'\n';
    }
    return std::nullopt;
}

} // namespace

// The parser's own lines ("Usage:", -h, -v) are Qt's: they are in English whatever the locale,
// since Qt's translation is installed only once QApplication exists.
CommandLine::CommandLine(const ProgramTexts& texts)
    : m_texts(texts), m_help(m_parser.addHelpOption()), m_version(m_parser.addVersionOption()),
      m_newInstance(QStringLiteral("new-instance"),
                    texts.translate("zeltak::CommandLine",
                                    "Open another strip even when one is running on this "
                                    "display.")),
      m_noKeep(QStringLiteral("no-keep"),
               texts
                   .translate("zeltak::CommandLine",
                              "Do not keep the history log in %1, and do not read it there.")
                   .arg(UserFolders::stateInWords(QStringLiteral("zeltak")))) {
    m_parser.addOption(m_newInstance);
    m_parser.addOption(m_noKeep);
    m_parser.setApplicationDescription(
        texts.translate("zeltak::CommandLine", "A stopwatch strip that stays above your windows "
                                               "and keeps a history of every lap."));
}

std::optional<int> CommandLine::answerBeforeApplication(int& argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    // Judged before anything needs a display, so that a mistyped option is what the user
    // hears of first, also outside a graphical session, and before Qt fails on a display that
    // does not answer. Qt's own options are left to Qt.
    if (const std::optional<QString> error =
            refusal(m_texts, m_parser, withoutQtOptions(arguments))) {
        print(stderr, *error);
        return 1;
    }
    if (m_parser.isSet(m_help)) {
        // The usage line names the program as it was started, which Qt reads from the
        // application object; a core application needs no display.
        const QCoreApplication core(argc, argv);
        print(stdout, m_parser.helpText());
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' +
                          QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    return std::nullopt;
}

std::optional<int> CommandLine::answerWithApplication(const QCoreApplication& app) {
    // Ends the program itself for an unknown option, --help-all and the two above.
    m_parser.process(app);
    if (const std::optional<QString> error = refusal(m_texts, m_parser, app.arguments())) {
        print(stderr, *error);
        return 1;
    }
    return std::nullopt;
}

} // namespace zeltak
