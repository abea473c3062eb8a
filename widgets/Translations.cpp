/*
 * Picks the language of the program's texts from the locale variables, loads the matching
 * catalogue files and answers lookups from them. The ProgramTexts constructor passes
 * chooseCatalogue() a test that searches the given folders, then loads the file found under the
 * chosen name, with English as a second layer. translate() reads these translators directly, while
 * install() registers the same objects with the application, so the ProgramTexts object has to
 * live as long as tr() is to use them.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <algorithm>

namespace zeltak {

namespace {

const QString English = QStringLiteral("en");

// "de_DE.UTF-8@euro" → "de_DE": the codeset and the modifier do not choose a language.
QString withoutCodeset(const QString& name) {
    // In "de_DE.UTF-8@euro" the dot is at 5 and the at sign at 11, so the smaller index, 5, wins.
    // With neither present the whole name is kept.
    qsizetype end = name.size();
    for (const QChar stop : {QLatin1Char('.'), QLatin1Char('@')}) {
        if (const qsizetype at = name.indexOf(stop); at >= 0) {
            end = std::min(end, at);
        }
    }
    return name.left(end);
}

// An empty name counts as the C locale, so an environment with none of the variables set gets the
// source texts.
bool isCLocale(const QString& name) {
    const QString base = withoutCodeset(name);
    return base.isEmpty() || base == QLatin1String("C") || base == QLatin1String("POSIX");
}

QString variable(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// The locale messages are shown in: the first of LC_ALL, LC_MESSAGES and LANG that is set.
QString messagesLocale(const LocaleEnvironment& environment) {
    // A variable set to an empty string is passed over just like an unset one.
    for (const QString* name : {&environment.lcAll, &environment.lcMessages, &environment.lang}) {
        if (!name->isEmpty()) {
            return *name;
        }
    }
    return {};
}

} // namespace

LocaleEnvironment LocaleEnvironment::current() {
    return {variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG"), variable("LANGUAGE")};
}

QString chooseCatalogue(const LocaleEnvironment& environment,
                        const std::function<bool(const QString& name)>& hasCatalogue) {
    const QString messages = messagesLocale(environment);
    if (isCLocale(messages)) {
        return {};
    }
    // LANGUAGE replaces the messages locale here rather than extending it: with LANG=de_DE and
    // LANGUAGE=fr, German is not tried.
    const QStringList preferred = environment.language.isEmpty()
                                      ? QStringList{messages}
                                      : environment.language.split(u':', Qt::SkipEmptyParts);
    for (const QString& entry : preferred) {
        if (isCLocale(entry)) {
            continue;
        }
        // "pt_BR" or "pt-BR", then "pt"; language codes are lower case, territories upper.
        QString name = withoutCodeset(entry);
        // "PT-br.UTF-8" becomes "PT_br", which yields language "pt" and territory "BR", so "pt_BR"
        // is asked for before "pt".
        name.replace(u'-', u'_');
        const QString language = name.section(u'_', 0, 0).toLower();
        // Japanese needs no catalogue, so it ends the search: "ja:de" gives the source texts even
        // where a German catalogue exists.
        if (language == QLatin1String("ja")) {
            return {};
        }
        const QString territory = name.section(u'_', 1, 1).toUpper();
        if (!territory.isEmpty() && hasCatalogue(language + u'_' + territory)) {
            return language + u'_' + territory;
        }
        if (hasCatalogue(language)) {
            return language;
        }
    }
    // Returned without asking hasCatalogue; the constructor falls back to the source texts if the
    // English file does not load.
    return English;
}

QStringList catalogueFolders(const QString& programFolder) {
    QStringList folders;
    if (!programFolder.isEmpty()) {
        folders.append(programFolder + QStringLiteral("/translations"));
    }
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders.append(data + QStringLiteral("/zeltak/translations"));
    }
    if (!programFolder.isEmpty()) {
        folders.append(programFolder + QStringLiteral("/../share/zeltak/translations"));
    }
    return folders;
}

ProgramTexts::ProgramTexts(const LocaleEnvironment& environment, const QStringList& folders) {
    const auto find = [&folders](const QString& name) {
        for (const QString& folder : folders) {
            const QString path = folder + QStringLiteral("/zeltak_") + name + QStringLiteral(".qm");
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
        return QString();
    };
    const QString chosen = chooseCatalogue(
        environment, [&find](const QString& name) { return !find(name).isEmpty(); });
    // An empty choice can mean the C locale or Japanese, so the messages locale is checked again
    // to set Qt's language. A failed load ends here too, leaving m_catalogue empty.
    if (chosen.isEmpty() || !m_chosen.load(find(chosen))) {
        m_qtLocale =
            isCLocale(messagesLocale(environment)) ? QLocale::c() : QLocale(QLocale::Japanese);
        return;
    }
    m_catalogue = chosen;
    m_qtLocale = QLocale(chosen);
    if (chosen != English) {
        // Missing, it leaves the chosen catalogue alone.
        (void)m_english.load(find(English));
    }
}

QString ProgramTexts::translate(const char* context, const char* sourceText) const {
    // The order gives the chosen catalogue precedence; a null result means it lacks the text, and
    // the next one is asked.
    for (const QTranslator* translator : {&m_chosen, &m_english}) {
        if (!translator->isEmpty()) {
            if (QString text = translator->translate(context, sourceText); !text.isNull()) {
                return text;
            }
        }
    }
    return QString::fromUtf8(sourceText);
}

void ProgramTexts::install() {
    // Returning before m_installed is set lets a call made too early be repeated once the
    // application exists.
    if (m_installed || !QCoreApplication::instance()) {
        return;
    }
    m_installed = true;
    // The one installed last is asked first.
    if (!m_english.isEmpty()) {
        QCoreApplication::installTranslator(&m_english);
    }
    if (!m_chosen.isEmpty()) {
        QCoreApplication::installTranslator(&m_chosen);
    }
}

std::unique_ptr<QTranslator> qtTranslator(const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return nullptr;
    }
    return translator;
}

} // namespace zeltak
