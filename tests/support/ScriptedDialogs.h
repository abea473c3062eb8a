#pragma once

#include "Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace zeltak::test {

// Answers message boxes and file dialogs from queues the test fills, and records what was asked.
// An unexpected message box answers Cancel (OK when it has only OK); an unexpected file dialog
// is cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    struct Asked {
        QString prompt;
        MsgBoxButtons buttons;
        QString title;
    };

    int MsgBox(QWidget*, const QString& prompt, MsgBoxButtons buttons,
               const QString& title = AppTitle) override {
        asked.push_back({prompt, buttons, title});
        if (whileAsking) {
            whileAsking();
        }
        if (buttons == MsgBoxButtons::OkOnly) {
            return vbOK;
        }
        if (answers.empty()) {
            return vbCancel;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::optional<QString> GetOpenFileName(QWidget*) override { return next(openPaths); }
    std::optional<QString> GetSaveFileName(QWidget*) override { return next(savePaths); }

    std::deque<int> answers;
    std::deque<std::optional<QString>> openPaths;
    std::deque<std::optional<QString>> savePaths;
    std::deque<Asked> asked;
    // Runs while a message box is up: what else happens meanwhile.
    std::function<void()> whileAsking;

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& queue) {
        if (queue.empty() || !queue.front()) {
            if (!queue.empty()) {
                queue.pop_front();
            }
            return std::nullopt;
        }
        // Built from the QString itself: copying the optional trips a false
        // -Wmaybe-uninitialized of g++ 12 in optimised builds.
        const QString path = *queue.front();
        queue.pop_front();
        return path;
    }
};

} // namespace zeltak::test
