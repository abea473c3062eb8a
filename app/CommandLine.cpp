#include "CommandLine.h"

#include "Translations.h"

#include <QCoreApplication>

#include <cstdio>

namespace zeltak {

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(qPrintable(text), stream);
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
               texts.translate("zeltak::CommandLine",
                               "Do not keep the history log in $XDG_STATE_HOME/zeltak (by "
                               "default ~/.local/state/zeltak), and do not read it there.")) {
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
    // Options unknown here may be Qt's; they are judged once QApplication has taken those.
    if (!m_parser.parse(arguments)) {
        return std::nullopt;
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
    if (const QStringList extra = m_parser.positionalArguments(); !extra.isEmpty()) {
        print(stderr, m_texts.translate("zeltak::CommandLine", "%1: unexpected argument '%2'")
                              .arg(QCoreApplication::applicationName(), extra.constFirst()) +
                          u'\n');
        return 1;
    }
    return std::nullopt;
}

} // namespace zeltak
