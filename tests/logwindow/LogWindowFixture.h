#pragma once

#include "HistoryLog.h"
#include "LogViewOwner.h"
#include "ScriptedDialogs.h"
#include "frmLogView.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zeltak::test {

// The strip as the log window sees it: its mode and the calls it gets.
class FakeOwner final : public LogViewOwner {
public:
    bool blnMove() const override { return move; }
    void Change_Move() override {
        move = !move;
        ++changes;
    }
    bool move = true;
    int changes = 0;
};

// A log window wired to a history log, with scripted dialogs and a folder for files.
class LogWindowFixture : public ::testing::Test {
public:
    LogWindowFixture() : view(std::make_unique<frmLogView>(log, owner, dialogs)) {
        // The window receives the log through its constructor, but the log learns of the window
        // only here.
        log.setView(view.get());
    }
    // This body runs before the members are destroyed, so the log lets go of the window while it
    // still exists.
    ~LogWindowFixture() override { log.setView(nullptr); }

    // toPlainText() ends lines with a bare LF, so a log of "kept\t\r\n" reads "kept\t\n" here.
    std::string box() const { return view->txtLog->toPlainText().toStdString(); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // The file is opened without QIODevice::Text, so line ends reach the disk exactly as given.
    void writeFile(const QString& name, const std::string& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }

    std::string readFile(const QString& name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly)) {
            // A marker instead of an empty string keeps a missing file distinct from an empty one.
            return "<unreadable>";
        }
        return file.readAll().toStdString();
    }

    void open(const QString& filePath) {
        // The path has to be queued before the trigger, which runs the command at once.
        dialogs.openPaths.push_back(filePath);
        view->mnuOpen->trigger();
    }

    void save(const QString& filePath) {
        dialogs.savePaths.push_back(filePath);
        view->mnuSave->trigger();
    }

    // The prompts asked so far, and forgets them.
    std::vector<std::pair<QString, QString>> takeAsked() {
        std::vector<std::pair<QString, QString>> prompts;
        for (const ScriptedDialogs::Asked& a : dialogs.asked) {
            prompts.emplace_back(a.prompt, a.title);
        }
        dialogs.asked.clear();
        return prompts;
    }

    QTemporaryDir dir;
    HistoryLog log;
    FakeOwner owner;
    ScriptedDialogs dialogs;
    // Declared last, so it is built after the log, owner and dialogs passed to it and destroyed
    // before them.
    std::unique_ptr<frmLogView> view;
};

using Prompts = std::vector<std::pair<QString, QString>>;

inline const QString NoFileMessage = QStringLiteral("ファイルが存在しません");
inline const QString UnreadableMessage = QStringLiteral("ファイルを読み込めません");
inline const QString TooLargeMessage = QStringLiteral("ファイルが大きすぎます");
inline const QString CannotWriteMessage = QStringLiteral("ファイルに書き込めません");
inline const QString OverwriteQuestion = QStringLiteral("ファイルが存在します、上書きしますか");
inline const QString DiscardQuestion = QStringLiteral("現在の内容を破棄します、よろしいですか");
inline const QString ConfirmTitle = QStringLiteral("確認");
inline const QString AppTitleText = QStringLiteral("ZELTAK");

} // namespace zeltak::test
