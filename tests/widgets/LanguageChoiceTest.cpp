/*
 * Gives chooseCatalogue() a set of locale variables and a list of catalogues said to exist, and
 * compares the name it picks. Each case carries its own LocaleEnvironment, so the test sets no
 * variable of the process, and a lambda stands for the catalogues on disk.
 */
#include "CaseName.h"
#include "Translations.h"

#include <QSet>

#include <gtest/gtest.h>

using zeltak::chooseCatalogue;
using zeltak::LocaleEnvironment;

namespace {

struct Choice {
    const char* name;
    // In order LC_ALL, LC_MESSAGES, LANG and LANGUAGE, as the last cases of the table fill them.
    LocaleEnvironment environment;
    // The catalogues there are, besides English.
    QSet<QString> others;
    const char* chosen; // "" for the source texts (Japanese)
};

void PrintTo(const Choice& choice, std::ostream* os) {
    *os << choice.name;
}

class LanguageChoiceTest : public ::testing::TestWithParam<Choice> {};

TEST_P(LanguageChoiceTest, PicksTheCatalogueAsGettextWould) {
    const Choice& choice = GetParam();
    // English counts as present in every case, so a row with an empty set can still expect "en".
    const auto has = [&choice](const QString& name) {
        return name == QLatin1String("en") || choice.others.contains(name);
    };
    EXPECT_EQ(chooseCatalogue(choice.environment, has).toStdString(), choice.chosen);
}

// Leaves LC_ALL and LC_MESSAGES unset, so that LANG decides the locale.
LocaleEnvironment lang(const char* value, const char* language = "") {
    return {{}, {}, QString::fromUtf8(value), QString::fromUtf8(language)};
}

// For de_AT.UTF-8@euro the codeset and modifier play no part in the name, and de_AT is preferred
// to de. With LANGUAGE de:ja and no German catalogue, de is passed over and ja ends the search at
// the source texts, although English is there.
const Choice Choices[] = {
    {"Japanese", lang("ja_JP.UTF-8"), {}, ""},
    {"JapaneseEucJp", lang("ja_JP.eucJP"), {}, ""},
    {"C", lang("C"), {}, ""},
    {"CUtf8", lang("C.UTF-8"), {}, ""},
    {"Posix", lang("POSIX"), {}, ""},
    {"NothingSet", lang(""), {}, ""},
    {"AmericanEnglish", lang("en_US.UTF-8"), {}, "en"},
    {"German", lang("de_DE.UTF-8"), {}, "en"},
    {"French", lang("fr_FR.UTF-8"), {}, "en"},
    {"GermanWithItsCatalogue", lang("de_DE.UTF-8"), {"de"}, "de"},
    {"AustrianPrefersItsOwn", lang("de_AT.UTF-8@euro"), {"de", "de_AT"}, "de_AT"},
    {"AustrianTakesGerman", lang("de_AT.UTF-8"), {"de"}, "de"},
    // LANGUAGE is a list in order of preference; the source language counts as one there.
    {"LanguageListReachesJapanese", lang("de_DE.UTF-8", "de:ja"), {}, ""},
    {"LanguageListReachesEnglish", lang("ja_JP.UTF-8", "fr:en"), {}, "en"},
    {"LanguageListFirstWithCatalogue", lang("ja_JP.UTF-8", "fr:de:ja"), {"de"}, "de"},
    {"LanguageOverridesLang", lang("ja_JP.UTF-8", "en_GB"), {}, "en"},
    {"LanguageWithHyphen", lang("fr_FR.UTF-8", "pt-BR"), {"pt_BR"}, "pt_BR"},
    // In the C locale gettext ignores LANGUAGE.
    {"CIgnoresLanguage", lang("C.UTF-8", "de"), {"de"}, ""},
    {"LcAllBeatsLang", {"C", {}, "de_DE.UTF-8", {}}, {}, ""},
    {"LcAllEnglish", {"en_US.UTF-8", {}, "ja_JP.UTF-8", {}}, {}, "en"},
    {"LcMessagesBeatsLang", {{}, "ja_JP.UTF-8", "de_DE.UTF-8", {}}, {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Locales, LanguageChoiceTest, ::testing::ValuesIn(Choices),
                         zeltak::test::caseName);

} // namespace
