#pragma once

#include "Clock.h"
#include "Dialogs.h"
#include "HistoryLog.h"
#include "LogView.h"
#include "LogViewOwner.h"
#include "Stopwatch.h"
#include "StopwatchView.h"
#include "WindowSystem.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class frmLogView;

namespace zeltak {
class DblClickLabel;
class LogKeeper;
} // namespace zeltak

// The strip: date stamp, time display and six buttons, always on top. It owns all of the
// program's state: the stopwatch, the modes and the history log.
class frmZELTAK : public QWidget,
                  private zeltak::StopwatchView,
                  private zeltak::LogView,
                  public zeltak::LogViewOwner {
    Q_OBJECT

public:
    // endProgram stops the program at once; tests pass their own.
    frmZELTAK(zeltak::Clock& clock, zeltak::WindowSystem& windowSystem, zeltak::Dialogs& dialogs,
              std::function<void()> endProgram, QWidget* parent = nullptr);
    ~frmZELTAK() override;

    // Runs the window's load: initialises, shows and makes the strip topmost.
    void Form_Load();

    // zeltak::LogViewOwner
    bool blnMove() const override { return m_blnMove; }
    void Change_Move() override;
    zeltak::LogFileRead previousLog() const override;
    void logViewAboutToMap(QWidget& view) override;
    void logViewShown(QWidget& view) override;

    // Keeps the history log in folder as it changes, from now until the program ends.
    void keepLog(const QString& folder);
    zeltak::LogKeeper* logKeeper() const { return m_keeper.get(); }

    std::string_view strLogSave() const { return m_log.strLogSave(); }
    zeltak::HistoryLog& historyLog() { return m_log; }
    const zeltak::Stopwatch& stopwatch() const { return m_stopwatch; }

    // The log window; referring to it loads it, hidden, when it is not loaded.
    frmLogView& logView();
    bool isLogViewLoaded() const { return m_logLoaded; }
    // A loaded log window that was never shown is only a state: its text is strLogSave, which
    // the mirror keeps equal to it. Its widgets are built when it is first shown (or referred
    // to by logView()), and stay, hidden, when it is closed.
    bool isLogViewBuilt() const { return m_logView != nullptr; }

    zeltak::DblClickLabel* Label1 = nullptr;
    QLineEdit* txtTime = nullptr;
    QPushButton* btnLog = nullptr;
    QPushButton* BtnLogCls = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnEnd = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    // The date label's context menu item, checked in dock mode; Ctrl+D on the strip.
    QAction* mnuDock = nullptr;

    void btnStart_Click();
    void btnStop_Click();
    void btnReset_Click();
    void btnLog_Click();
    void BtnLogCls_Click();
    void btnEnd_Click();
    void Label1_DblClick();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();

signals:
    // The strip has just switched from move mode to dock mode.
    void dockModeEntered();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Form_Activate();
    void End();
    zeltak::WindowHandle hWnd();
    void afterShow();
    void describeReset();
    void showStamp();
    void fitTimeFont();
    QMenu* modeMenu();

    // zeltak::StopwatchView
    std::string displayText() const override;
    void setDisplayText(const std::string& text) override;
    std::string caption() const override;
    void setCaption(const std::string& text) override;
    void setStartEnabled(bool enabled) override;
    void setStopEnabled(bool enabled) override;
    void setResetEnabled(bool enabled) override;
    std::string resetCaption() const override;
    void setResetCaption(const std::string& text) override;
    void focusStart() override;
    void setTimer1Interval(int milliseconds) override;
    void setTimer1Enabled(bool enabled) override;
    std::string shownStamp() const override;

    // zeltak::LogView: loads the log window when needed and forwards to its widgets, once
    // they are built.
    void writeLog(std::string_view text) override;
    void prependLog(std::string_view line, std::string_view whole) override;
    void logViewUnloaded();

    zeltak::Clock& m_clock;
    zeltak::WindowSystem& m_windowSystem;
    zeltak::Dialogs& m_dialogs;
    std::function<void()> m_endProgram;

    // In the order the window declares them.
    zeltak::HistoryLog m_log;
    bool m_blnMove = true;
    zeltak::Stopwatch m_stopwatch;
    bool m_blnTopMost = true;
    bool m_blnActivated = false;

    int m_timer1Interval = 0;
    bool m_ending = false;
    bool m_logLoaded = false;
    std::unique_ptr<frmLogView> m_logView;
    QMenu* m_modeMenu = nullptr;
    std::unique_ptr<zeltak::LogKeeper> m_keeper;
};
