#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <memory>

namespace zeltak {

// What the user's environment says about the language of messages, as the C library reads it:
// the first of LC_ALL, LC_MESSAGES and LANG that is set names the messages locale, and
// LANGUAGE, when set, a list of languages in order of preference.
struct LocaleEnvironment {
    QString lcAll;
    QString lcMessages;
    QString lang;
    QString language;

    static LocaleEnvironment current();
};

// The catalogue the program's own texts come from, by the name in "zeltak_<name>.qm"; empty for
// the source texts, which are Japanese. The messages locale C or POSIX shows the source texts, and
// then LANGUAGE counts for nothing, as with gettext. Otherwise the languages are tried in the
// order of LANGUAGE (else the messages locale): Japanese means the source texts, a language with
// a catalogue (by "de_AT", then "de") means that one; when none of them is either, English.
QString chooseCatalogue(const LocaleEnvironment& environment,
                        const std::function<bool(const QString& name)>& hasCatalogue);

// The folders searched for zeltak_<name>.qm, first match wins: translations/ in the program's
// folder (a build tree, the Windows package), zeltak/translations in the data folders (a
// translator's own copy in ~/.local/share comes first there), and the installed
// share/zeltak/translations next to the program's bin folder. Without a program folder (the
// system did not say) only the data folders are searched.
QStringList catalogueFolders(const QString& programFolder);

// The program's own texts in the user's language. Unlike QCoreApplication::translate() it also
// answers before QApplication exists (--help, the message for a missing display); once there is
// an application, install() hands the catalogues to it for every tr().
class ProgramTexts {
public:
    // Loads nothing: the source texts.
    ProgramTexts() = default;
    ProgramTexts(const LocaleEnvironment& environment, const QStringList& folders);

    ProgramTexts(const ProgramTexts&) = delete;
    ProgramTexts& operator=(const ProgramTexts&) = delete;

    // The chosen catalogue's name ("en"), empty for the source texts.
    const QString& catalogue() const { return m_catalogue; }

    // The language Qt's own texts (dialog buttons, the file dialog) are to follow: the one the
    // program's texts came out in, so that no dialog mixes two languages. The source texts are
    // Japanese, except in the C locale, where Qt's untranslated English stays as it always was.
    const QLocale& qtLocale() const { return m_qtLocale; }

    // The translation of a source text, or the source text itself.
    QString translate(const char* context, const char* sourceText) const;

    // Into the application, for tr(); a QTranslator takes itself out again when destroyed.
    void install();

private:
    QString m_catalogue;
    QLocale m_qtLocale = QLocale::c();
    // The chosen catalogue, and English beneath it for a text the chosen one lacks: a German
    // catalogue missing a new text then shows it in English rather than in Japanese.
    QTranslator m_chosen;
    QTranslator m_english;
    bool m_installed = false;
};

// Qt's own texts (dialog buttons, the file dialog) in the given locale's language, or null when
// Qt has no translation for it.
std::unique_ptr<QTranslator> qtTranslator(const QLocale& locale);

} // namespace zeltak
