#pragma once

#include "Clock.h"
#include "HistoryLog.h"
#include "LogFile.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace zeltak {

// Keeps the history log on disk as it changes, so that a crash, a kill or the end of the
// session loses at most the last second of it. Each run has its own file in the state folder,
// "<local start time>-<pid>.log" (with "-2", "-3", ... where a run of the same name is there
// already), holding the bytes Save would write. While the run lives it holds the run lock of
// "<same name>.lock", a file it created exclusively: the system drops that lock however the
// process ends, so a lock that can be taken marks a run that is over, and nothing is ever
// shared between two running programs. The files of the newest KeptRuns runs stay; older ones
// go.
//
// The disk work runs on a thread of its own: the strip never waits for it while the program
// runs. Only the end (keepNow(), and exit() called while the keeper lives, as Qt's xcb plugin
// does when the display goes) waits until the log is on disk.
class LogKeeper : public QObject {
    Q_OBJECT

public:
    static constexpr int KeptRuns = 10;
    // Seconds from one write to the next, at least.
    static constexpr double Spacing = 1.0;

    // "zeltak" in the user's state folder (UserFolders::state()).
    static QString defaultFolder();

    // Reads the time between writes from clock (tests pass a fake one).
    LogKeeper(const HistoryLog& log, Clock& clock, const QString& folder,
              QObject* parent = nullptr);
    // Keeps what is still pending, then gives up the lock.
    ~LogKeeper() override;

    // The log changed: keep it at once when the last write is a second old, else as soon as it
    // is. Any number of changes in between make one write.
    void logChanged();
    // The pending write is due (the timer's timeout). Hands a copy of the log to the writing
    // thread; while that is still busy with the last one, the write waits until it is through.
    void keepDue();
    // Keeps the log now, whatever the spacing, when it changed since the last write, and
    // returns once it is on disk: the program is about to end.
    void keepNow();
    // Returns once the writing thread is idle, and starts the timer for a write that waited
    // for it (what the event loop does once the thread reports back). For tests and
    // benchmarks.
    void waitForWrites();

    // The kept text of the newest run that is over: the log as it was, without the CR LF
    // that Save adds. NoFile when there is none.
    LogFileRead previousLog() const;

    QString folder() const { return m_folder; }
    // This run's file; it exists once the run has logged something.
    QString filePath() const;
    // Writes tried so far, failed ones included.
    int writes() const { return m_writes; }

    // Runs the pending write; single-shot, started by logChanged().
    QTimer* timer = nullptr;

    // Behind the keeper; in the .cpp file.
    class Writer;

private:
    void schedule();
    bool pending() const;
    void submit();
    void writerDone();
    // keepNow() without Qt: what exit() runs.
    void keepAtExit();
    friend void keepEveryLogAtExit();

    const HistoryLog& m_log;
    Clock& m_clock;
    QString m_folder;
    std::unique_ptr<Writer> m_writer;
    // The text last handed to the writer; nothing is written while the log still equals it,
    // so a run that never logs anything leaves no file. Once the writer is through with it,
    // the next copy goes into the same buffer: a fresh one of a long log would cost a page
    // fault for every 4 KiB of it on the GUI thread.
    std::shared_ptr<std::string> m_submitted;
    std::optional<double> m_lastWrite;
    int m_writes = 0;
    // A write came due while the writer was still busy.
    bool m_waiting = false;
    LogKeeper* m_nextLive = nullptr;
};

} // namespace zeltak
