#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

class QCoreApplication;

namespace zeltak {

class ProgramTexts;

// The program's few options. The command line is read twice: before QApplication exists, so
// that --help and --version answer without a display, and again once QApplication has taken
// Qt's own options (-platform, -display, ...) out of it, to report what nobody knows.
class CommandLine {
public:
    // The texts come from `texts`, which must outlive the command line.
    explicit CommandLine(const ProgramTexts& texts);

    // Prints the help or the version when asked for and returns the exit status; returns
    // nothing when the program should go on.
    std::optional<int> answerBeforeApplication(int& argc, char** argv);
    // The same for what is left after Qt's options: reports unknown options and arguments.
    std::optional<int> answerWithApplication(const QCoreApplication& app);

    // --new-instance: a strip of its own even when one is running on this display.
    bool newInstance() const { return m_parser.isSet(m_newInstance); }
    // The history log is kept on disk unless --no-keep. An option rather than a setting: the
    // program has no settings, and a launcher's Exec line or an alias is where a desktop user
    // turns such a thing off for good.
    bool keepsLog() const { return !m_parser.isSet(m_noKeep); }

private:
    const ProgramTexts& m_texts;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_newInstance;
    QCommandLineOption m_noKeep;
};

} // namespace zeltak
