/*
 * Loads Qt's own translations for Japanese and German and checks what each gives for Cancel, which
 * needs Qt's translation files installed.
 */
#include "Translations.h"

#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

TEST(QtTranslationTest, QtsOwnTextsComeInTheUsersLanguage) {
    const std::unique_ptr<QTranslator> japanese = zeltak::qtTranslator(QLocale(QLocale::Japanese));
    // Fatal, since the next line dereferences the pointer.
    ASSERT_TRUE(japanese) << "qtbase_ja.qm not found: is qt6-translations-l10n installed?";
    EXPECT_EQ(japanese->translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    const std::unique_ptr<QTranslator> german = zeltak::qtTranslator(QLocale(QLocale::German));
    ASSERT_TRUE(german);
    EXPECT_EQ(german->translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

} // namespace
