#pragma once

#include "Dialogs.h"
#include "HistoryLog.h"
#include "LogView.h"
#include "LogViewOwner.h"

#include <QMainWindow>

#include <QElapsedTimer>

#include <functional>
#include <optional>
#include <string>

class QMenu;
class QAction;
class QPlainTextEdit;
class QProgressBar;

namespace zeltak {
class LogTextBox;
}

// The log window: the history log in an editable text box, with File > New, Open, Save, End.
// Whatever the text box holds is the history log; the window keeps nothing of its own.
class frmLogView : public QMainWindow, public zeltak::LogView {
    Q_OBJECT

public:
    frmLogView(zeltak::HistoryLog& log, zeltak::LogViewOwner& owner, zeltak::Dialogs& dialogs,
               QWidget* parent = nullptr);
    ~frmLogView() override;

    // zeltak::LogView: the program's own writes into txtLog. They leave the history log alone:
    // its owner has already set it to exactly this text.
    void writeLog(std::string_view text) override;
    void prependLog(std::string_view line, std::string_view whole) override;

    // A long log goes into txtLog over several turns of the event loop; the history log holds
    // all of it from the start.
    bool isFilling() const;
    // txtLog's text with every line's own line end: the history log, once no fill is pending.
    std::string boxText() const;
    zeltak::LogTextBox& logTextBox() { return *m_textBox; }
    // Drops txtLog's undo and redo history, as a window loaded afresh has none.
    void forgetHistory();
    // Shows the window directly below strip, on its left edge and in front, with the whole
    // history log in txtLog.
    void showBelow(const QWidget& strip);

    QPlainTextEdit* txtLog = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuPrevious = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuEnd = nullptr;

    void mnuFile_Click();
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuPrevious_Click();
    void mnuSave_Click();
    void mnuEnd_Click();

signals:
    // The window was closed (End or its close box) and is about to go; its text is discarded.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A hidden window gives up its native window, to be mapped again as a new one, as a window
    // built afresh would be. Qt's offscreen platform keeps a shown window's frame-position
    // policy across a hide and places a re-shown one by its frame's size off.
    void dropNativeWindow();
    void txtLog_Change(std::size_t offset, std::size_t removed, const std::string& added);
    // New's question, asked only when txtLog holds something; true to go on.
    bool discardAllowed();
    void fillProgress(qint64 done, qint64 total);
    // txtLog := text, and the history log := the same text, byte for byte.
    void replaceLog(std::string_view text);
    // Open and "open the previous log": reads a log and, when there is one, replaces the log
    // with what toLog makes of it (nothing, to end the command). A read that fails, or runs out
    // of memory, says why in a message and leaves the log as it was.
    void replaceLogByReading(
        const std::function<zeltak::LogFileRead()>& read,
        const std::function<std::optional<std::string>(zeltak::LogFileRead&)>& toLog);

    zeltak::HistoryLog& m_log;
    zeltak::LogViewOwner& m_owner;
    zeltak::Dialogs& m_dialogs;
    // Owned by txtLog.
    zeltak::LogTextBox* m_textBox = nullptr;
    // Shown over the foot of txtLog while a fill takes more than a moment.
    QProgressBar* m_fillBar = nullptr;
    QElapsedTimer m_fillClock;
};
