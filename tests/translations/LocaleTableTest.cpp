/*
 * Runs the strip and its log window under five locale settings and compares what they say with a
 * Japanese or an English table. The fixture installs the program's texts for the row's locale and
 * only then loads the strip; shown() reads the widgets, drives New and Open so that the message
 * boxes speak, and returns one Texts to be compared whole. Under an English row both windows are
 * also swept for characters outside ASCII. A second test looks up Qt's own Cancel for the locale
 * that the program's texts report.
 */
#include "Backends.h"
#include "CaseName.h"
#include "DblClickLabel.h"
#include "StripFixture.h"
#include "Translations.h"
#include "frmLogView.h"
#include "frmZELTAK.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

using zeltak::LocaleEnvironment;
using zeltak::ProgramTexts;
using zeltak::test::StripFixture;

namespace {

// What the strip, the log window and its message boxes say, as a user or a screen reader meets it.
struct Texts {
    // The two tables below fill these fields by position, and as all are strings a swapped pair
    // still compiles. A new field needs its place in both tables, in shown() and in PrintTo().
    std::string logTip, clearTip, startTip, stopTip, resetTip, endTip;
    std::string startName, lapName, dateDescription, dockItem;
    std::string logTitle, fileMenu, newItem, previousItem, logName;
    std::string discardPrompt, discardTitle, missingPrompt, missingTitle;
    // Only the opening words of the notice are compared; shown() cuts the real one to the length
    // of the expected start.
    std::string gnomeNoticeStart;
    bool operator==(const Texts&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. The fields are
// listed by hand, while the defaulted operator== covers new ones by itself: one left out here
// would fail the test without appearing in the message.
void PrintTo(const Texts& t, std::ostream* os) {
    for (const std::string* s :
         {&t.logTip,          &t.clearTip,      &t.startTip,     &t.stopTip,
          &t.resetTip,        &t.endTip,        &t.startName,    &t.lapName,
          &t.dateDescription, &t.dockItem,      &t.logTitle,     &t.fileMenu,
          &t.newItem,         &t.previousItem,  &t.logName,      &t.discardPrompt,
          &t.discardTitle,    &t.missingPrompt, &t.missingTitle, &t.gnomeNoticeStart}) {
        *os << "\n  \"" << *s << '"';
    }
}

// Today's texts: the source texts, shown under a Japanese locale and in the C locale.
const Texts Japanese{"履歴表示",
                     "履歴クリア",
                     "START",
                     "STOP",
                     "RESET",
                     "終了",
                     "スタート",
                     "ラップ",
                     "ダブルクリックでドックモードと移動モードを切り替えます",
                     "ドックモード",
                     "ZELTAK - LogView",
                     "&File",
                     "&New",
                     "前回のログを開く",
                     "履歴",
                     "現在の内容を破棄します、よろしいですか",
                     "確認",
                     "ファイルが存在しません",
                     "ZELTAK",
                     "ドックモードで"};

// An & marks the mnemonic. text() and title() return it as written, so it belongs to the
// comparison.
const Texts English{"Show history",
                    "Clear history",
                    "Start",
                    "Stop",
                    "Lap or reset",
                    "Exit",
                    "Start",
                    "Lap",
                    "Double-click to switch between dock mode and move mode",
                    "&Dock Mode",
                    "ZELTAK - LogView",
                    "&File",
                    "&New",
                    "Open &Previous Log",
                    "History",
                    "The current contents will be discarded. Continue?",
                    "Confirm",
                    "The file does not exist.",
                    "ZELTAK",
                    "To dock to"};

// Texts and Cancel are separate columns because they can differ in language: under C the program
// shows Japanese beside Qt's English button.
struct Row {
    const char* name;
    const char* lang;
    const Texts* expected;
    // Qt's Cancel button beside those texts.
    const char* cancel;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.lang;
}

class LocaleTableTest : public StripFixture, public ::testing::WithParamInterface<Row> {
protected:
    // The base is built before the member texts exists, so it must not load the strip itself. Of
    // the locale variables only LANG is set.
    LocaleTableTest()
        : StripFixture(Load::Later),
          texts(LocaleEnvironment{{}, {}, QString::fromUtf8(GetParam().lang), {}},
                {QStringLiteral(ZELTAK_TRANSLATIONS_DIR)}) {
        // The translations have to be in place before the strip's widgets are created.
        texts.install();
        loadStrip();
    }
    // The strip goes before its texts.
    ~LocaleTableTest() override { window.reset(); }

    // Plain properties are read first, as the steps after them click and trigger things and so
    // change the windows.
    Texts shown() {
        Texts t;
        const auto put = [](std::string& into, const QString& text) {
            into = text.toStdString();
        };
        put(t.logTip, window->btnLog->toolTip());
        put(t.clearTip, window->BtnLogCls->toolTip());
        put(t.startTip, window->btnStart->toolTip());
        put(t.stopTip, window->btnStop->toolTip());
        put(t.resetTip, window->btnReset->toolTip());
        put(t.endTip, window->btnEnd->toolTip());
        put(t.startName, window->btnStart->accessibleName());
        put(t.lapName, window->btnReset->accessibleName());
        put(t.dateDescription, window->Label1->accessibleDescription());
        put(t.dockItem, window->mnuDock->text());
        frmLogView& log = window->logView();
        put(t.logTitle, log.windowTitle());
        put(t.fileMenu, log.mnuFile->title());
        put(t.newItem, log.mnuNew->text());
        put(t.previousItem, log.mnuPrevious->text());
        put(t.logName, log.txtLog->accessibleName());
        // New asks first once the log holds an entry; Open names a file that is not there.
        window->btnStart->click();
        // The answer is queued before the trigger, because the box is asked and answered while
        // trigger() runs. The path for Open is queued ahead in the same way.
        dialogs.answers.push_back(zeltak::vbCancel);
        log.mnuNew->trigger();
        dialogs.openPaths.push_back(QStringLiteral("/nonexistent/zeltak.log"));
        log.mnuOpen->trigger();
        // New's question is the first and Open's message the second. With any other number the
        // four fields stay empty, so the comparison fails instead of an index running past the
        // end.
        if (dialogs.asked.size() == 2) {
            put(t.discardPrompt, dialogs.asked[0].prompt);
            put(t.discardTitle, dialogs.asked[0].title);
            put(t.missingPrompt, dialogs.asked[1].prompt);
            put(t.missingTitle, dialogs.asked[1].title);
        }
        // The length is taken from a QString, not from the std::string: "ドックモードで" is 7 UTF-16
        // units but 21 bytes in UTF-8, and left() counts units.
        const QString notice = zeltak::gnomeShellExtensionNotice();
        // Left out of the build, the backend has no notice: then there is nothing to compare.
        put(t.gnomeNoticeStart,
            notice.isEmpty()
                ? QString::fromStdString(GetParam().expected->gnomeNoticeStart)
                : notice.left(
                      QString::fromStdString(GetParam().expected->gnomeNoticeStart).size()));
        return t;
    }

    // Every text of every widget and action of both windows.
    QStringList everyText() {
        QStringList all;
        // findChildren() searches all descendants but leaves out the object it is called on, so
        // the two windows are put in by hand.
        QWidgetList widgets{window.get(), &window->logView()};
        widgets += window->findChildren<QWidget*>();
        widgets += window->logView().findChildren<QWidget*>();
        for (const QWidget* widget : widgets) {
            all << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription()
                << widget->windowTitle() << widget->statusTip() << widget->whatsThis();
            if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
                all << menu->title();
            }
            // A menu is a widget too, so its items are reached here through its own actions().
            for (const QAction* action : widget->actions()) {
                all << action->text() << action->toolTip() << action->statusTip();
            }
        }
        return all;
    }

    // Destroyed before the inherited window would be, hence the reset in the destructor.
    ProgramTexts texts;
};

TEST_P(LocaleTableTest, StripLogWindowAndMessagesSpeakTheLocalesLanguage) {
    EXPECT_EQ(shown(), *GetParam().expected);
    // Compared by address: a row pointing to a copy of the English table would skip the sweep.
    if (GetParam().expected == &English) {
        // Nothing of either window is left in Japanese.
        for (const QString& text : everyText()) {
            // 0x80 is the first value past ASCII. ド (U+30C9) fails, but so would a typographic
            // ellipsis (U+2026): English texts have to stay plain ASCII.
            for (const QChar c : text) {
                EXPECT_LT(c.unicode(), 0x80) << text.toStdString();
            }
        }
    }
}

// Qt's buttons speak the language of the program's texts: a German locale, which the program
// answers in English, gets "Cancel", not "Abbrechen" beside English messages.
TEST_P(LocaleTableTest, QtsOwnButtonsSpeakTheProgramsLanguage) {
    const std::unique_ptr<QTranslator> qtTexts = zeltak::qtTranslator(texts.qtLocale());
    QString cancel = qtTexts ? qtTexts->translate("QPlatformTheme", "Cancel") : QString();
    // No translator, or none with an entry for this text, leaves the string empty. Qt then shows
    // the source text, which is English.
    if (cancel.isEmpty()) {
        cancel = QStringLiteral("Cancel");
    }
    EXPECT_EQ(cancel.toStdString(), GetParam().cancel);
}

const Row Rows[] = {
    {"Japanese", "ja_JP.UTF-8", &Japanese, "キャンセル"},
    {"C", "C", &Japanese, "Cancel"},
    {"Posix", "POSIX", &Japanese, "Cancel"},
    {"AmericanEnglish", "en_US.UTF-8", &English, "Cancel"},
    {"German", "de_DE.UTF-8", &English, "Cancel"},
};

// Both tests run for each row with a fixture of their own, so the clicks in shown() don't carry
// over.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleTableTest, ::testing::ValuesIn(Rows),
                         zeltak::test::caseName);

} // namespace
