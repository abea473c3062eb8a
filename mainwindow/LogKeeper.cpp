#include "LogKeeper.h"

#include "LogFileText.h"
#include "PrivateFiles.h"
#include "RunLock.h"
#include "TerminationRequests.h"
#include "UserFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace zeltak {

namespace {

// A timer may come due a hair before the clock says a second has passed.
constexpr double Slack = 1e-6;
// Names tried for this run's file before giving up ("<name>", "<name>-2", ...).
constexpr int NameTries = 100;

const QString LogSuffix = QStringLiteral(".log");
const QString LockSuffix = QStringLiteral(".lock");
// QSaveFile's and our own temporary files: "<name>.log.XXXXXX" (TemporaryNameTail).

// The folder's files whose names end in suffix, matched here rather than by a QDir name filter:
// a filter is a wildcard run through QRegularExpression, whose JIT stack Qt keeps per thread and
// frees when a thread it did not start ends. The writer's thread ends inside exit(), and on
// Windows that freeing came after Qt's statics had gone: the program crashed as it ended, with
// the log kept (seen under wine 8 with Qt 6.4).
QFileInfoList filesEndingIn(const QDir& dir, QStringView suffix, QDir::Filters filters,
                            QDir::SortFlags sort = QDir::NoSort) {
    QFileInfoList files = dir.entryInfoList(filters, sort);
    files.removeIf([suffix](const QFileInfo& file) { return !file.fileName().endsWith(suffix); });
    return files;
}

// True while the run that owns this lock file lives.
bool runIsLive(const QString& lockPath) {
    return RunLock::isHeld(systemPath(lockPath));
}

// Removes the files of a run that is over; a live run, or one another run is looking at just
// now, is left alone. A run that created this lock file a moment ago finds the name gone once
// it has the lock, and claims another (claimName()).
void removeRun(const QString& folder, const QString& name) {
    RunLock::removeEndedRun(systemPath(folder + QLatin1Char('/') + name + LockSuffix),
                            systemPath(folder + QLatin1Char('/') + name + LogSuffix));
}

// The log as it was, from the file's text: Save added one CR LF.
std::string keptText(std::string fileText) {
    if (fileText.size() >= 2 && fileText.compare(fileText.size() - 2, 2, "\r\n") == 0) {
        fileText.resize(fileText.size() - 2);
    }
    return fileText;
}

// "<yyyy-MM-dd>T<HHmmss>-<pid>", maybe with "-<n>" after it: the name of one of our runs.
bool isRunName(QStringView name) {
    const auto isDigit = [](QChar c) {
        return c >= u'0' && c <= u'9';
    };
    const auto digits = [&name, &isDigit](qsizetype from, qsizetype count) {
        if (from + count > name.size()) {
            return false;
        }
        for (qsizetype i = from; i < from + count; ++i) {
            if (!isDigit(name[i])) {
                return false;
            }
        }
        return true;
    };
    if (!(digits(0, 4) && name.size() > 17 && name[4] == u'-' && digits(5, 2) && name[7] == u'-' &&
          digits(8, 2) && name[10] == u'T' && digits(11, 6))) {
        return false;
    }
    qsizetype at = 17;
    do {
        if (at >= name.size() || name[at] != u'-' || !digits(at + 1, 1)) {
            return false;
        }
        ++at;
        while (at < name.size() && isDigit(name[at])) {
            ++at;
        }
    } while (at < name.size());
    return true;
}

bool isUtf8(const std::string& charset) {
    return charset == "UTF-8" || charset == "utf-8" || charset == "UTF8" || charset == "utf8";
}

std::mutex liveMutex;
LogKeeper* liveKeepers = nullptr;
std::once_flag exitHook;

} // namespace

// Does the disk work of one keeper on a thread of its own. Only the standard library and the
// system's private files and run locks are on the write path (keep()), with every path, the
// character set and the texts prepared beforehand, so that it also runs inside exit(), after
// Qt's statics may have gone.
class LogKeeper::Writer {
public:
    Writer(const QString& folder, const QString& firstName, std::function<void()> done)
        : m_folder(folder), m_folderBytes(systemPath(folder)), m_firstName(systemPath(firstName)),
          m_name(m_firstName), m_charset(Log_File_Charset()),
          m_foreignFolder(
              LogKeeper::tr("the folder belongs to another user").toLocal8Bit().toStdString()),
          m_reportLine(LogKeeper::tr("zeltak: cannot keep the history log in %1: %2")
                           .arg(QDir::toNativeSeparators(folder))
                           .toLocal8Bit()
                           .toStdString()),
          m_done(std::move(done)) {
        // Our own temporaries of an earlier, interrupted run go at start, before anything is
        // written; a folder that is not there is left so.
        m_tidyFirst = QFileInfo(folder).isDir();
        m_busy = m_tidyFirst;
        m_thread = startWorkerThread([this] { run(); });
    }

    ~Writer() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
        releaseLock();
    }

    // Only while idle.
    void start(std::shared_ptr<const std::string> text) {
        {
            const std::lock_guard lock(m_mutex);
            m_job = std::move(text);
            m_busy = true;
        }
        m_wake.notify_one();
    }

    bool busy() const {
        const std::lock_guard lock(m_mutex);
        return m_busy;
    }

    void waitIdle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_busy; });
    }

    // Writes on the calling thread; only while idle.
    void writeHere(const std::string& text, bool tidy) { keep(text, tidy); }

    bool failed() const { return m_failed.load(); }

    std::string name() const {
        const std::lock_guard lock(m_mutex);
        return m_name;
    }

    // Removed while still held, so no other run can take a lock file that is going.
    void releaseLock() { m_lock.removeAndLetGo(path(name() + ".lock")); }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_tidyFirst) {
                m_tidyFirst = false;
                lock.unlock();
                removeTemporaries();
                lock.lock();
            } else {
                m_wake.wait(lock, [this] { return m_stop || m_job; });
                if (m_stop) {
                    return;
                }
                const std::shared_ptr<const std::string> job = std::move(m_job);
                m_job.reset();
                lock.unlock();
                keep(*job, true);
                lock.lock();
            }
            // Reported before the keeper may see the writer idle and go.
            lock.unlock();
            m_done();
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }

    std::string path(const std::string& file) const { return m_folderBytes + '/' + file; }

    void keep(const std::string& text, bool tidy) {
        std::string error;
        if (!prepareFolder(error) || !claimName(error) || !replaceFile(text, error)) {
            m_failed = true;
            report(error);
            return;
        }
        m_failed = false;
        if (tidy && !m_tidied) {
            m_tidied = true;
            removeOldRuns();
            removeTemporaries();
        }
    }

    // The state folder is private: it holds what the user did all day. Folders made on the
    // way are private too; one of someone else's is refused, as they could read every log in
    // it. A link to a folder elsewhere is the user's choice.
    bool prepareFolder(std::string& error) const {
        const PrivateFolder folder =
            makePrivateFolder(m_folderBytes, MakeParents::Yes, FollowLink::Yes);
        if (folder.status == PrivateFolder::Ready) {
            return true;
        }
        error = folder.status == PrivateFolder::OtherUsers ? m_foreignFolder : folder.error;
        return false;
    }

    // A name of this run's own: its lock file created exclusively and locked without waiting,
    // no log of that name there yet. Two runs with the same pid (pid namespaces) or the same
    // local time (the hour that comes twice in autumn) thus never share a file; a name that
    // is taken, or whose lock someone looks at just now, gives way to the next.
    bool claimName(std::string& error) {
        if (m_lock.held()) {
            if (m_lock.isStillAt(path(m_name + ".lock"))) {
                return true;
            }
            // The folder or the lock file was removed meanwhile: the name is claimed anew.
            m_lock.letGo();
        }
        for (int attempt = 1; attempt <= NameTries; ++attempt) {
            const std::string name =
                attempt == 1 ? m_firstName : m_firstName + '-' + std::to_string(attempt);
            const std::string lockPath = path(name + ".lock");
            switch (m_lock.claim(lockPath, error)) {
            case RunLock::Claim::Taken:
                continue;
            case RunLock::Claim::Failed:
                return false;
            case RunLock::Claim::Claimed:
                break;
            }
            if (nameIsTaken(path(name + ".log"))) {
                // A run of that name that is over left its log: it stays as it is.
                m_lock.removeAndLetGo(lockPath);
                continue;
            }
            const std::lock_guard lock(m_mutex);
            m_name = name;
            return true;
        }
        error = systemErrorText(EEXIST);
        return false;
    }

    // Never rewritten in place, so a full disk leaves the text of the last good write.
    bool replaceFile(const std::string& text, std::string& error) const {
        const std::string target = path(m_name + ".log");
        if (isUtf8(m_charset) && isValidUtf8(text)) {
            // The bytes Save writes, without a copy of a log that may be large.
            return replacePrivateFile(target, {text, "\r\n"}, error);
        }
        return replacePrivateFile(target, {Encode_Log_File(Log_File_Text(text), m_charset)}, error);
    }

    void removeOldRuns() const {
        const QDir dir(m_folder);
        const QString own = fromSystemPath(name());
        // Newest first by the time of the last write: a run that went on all day is newer
        // than one started after it and ended at noon.
        const QFileInfoList logs = filesEndingIn(dir, LogSuffix, QDir::Files, QDir::Time);
        for (qsizetype i = 0; i < logs.size(); ++i) {
            if (i >= KeptRuns) {
                removeRun(m_folder, logs[i].completeBaseName());
                continue;
            }
            // Logs kept by versions that left them readable to others.
            makeFilePrivate(systemPath(logs[i].filePath()));
        }
        // Lock files left without a log by runs that were killed before their first write
        // went through.
        for (const QFileInfo& lock : filesEndingIn(dir, LockSuffix, QDir::Files)) {
            const QString name = lock.completeBaseName();
            if (name != own && !dir.exists(name + LogSuffix)) {
                removeRun(m_folder, name);
            }
        }
    }

    // "<name>.log.XXXXXX" of runs that are over: a write they did not finish. Ours are only
    // there while this thread writes, which it is not doing now.
    void removeTemporaries() const {
        const QDir dir(m_folder);
        const QString own = fromSystemPath(name());
        const QString tail = LogSuffix + QLatin1Char('.');
        for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (file.size() <= tail.size() + TemporaryNameTail ||
                !QStringView(file).chopped(TemporaryNameTail).endsWith(tail)) {
                continue;
            }
            const QString run = file.first(file.size() - TemporaryNameTail - tail.size());
            if (!isRunName(run)) {
                continue; // not ours
            }
            if (run == own || !runIsLive(dir.filePath(run + LockSuffix))) {
                removeFile(systemPath(dir.filePath(file)));
            }
        }
    }

    void report(const std::string& error) {
        // Once per run: a full disk would otherwise fill the terminal, one line a second.
        if (m_reported.exchange(true)) {
            return;
        }
        std::string line = m_reportLine;
        if (const std::size_t at = line.find("%2"); at != std::string::npos) {
            line.replace(at, 2, error);
        }
        line += '\n';
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }

    const QString m_folder;
    const std::string m_folderBytes;
    const std::string m_firstName;
    // The name claimed (the first one tried until then); written by the writing thread.
    std::string m_name;
    const std::string m_charset;
    const std::string m_foreignFolder;
    // The stderr line, with the error still to go in for "%2".
    const std::string m_reportLine;
    const std::function<void()> m_done;

    // Only the one writing touches these: the thread, or the keeper while the thread is idle.
    RunLock m_lock;
    bool m_tidied = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::shared_ptr<const std::string> m_job;
    bool m_busy = false;
    bool m_tidyFirst = false;
    bool m_stop = false;
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_reported{false};
    std::thread m_thread;
};

// exit() while a keeper lives: Qt's xcb plugin ends the program so when the connection to the
// X server breaks (the server or the compositor that ran XWayland went away), with no
// aboutToQuit and no destructors of what lives on main()'s stack. exit() runs on the GUI
// thread, between two events, so the log is whole and nothing changes it meanwhile.
void keepEveryLogAtExit() {
    const std::lock_guard lock(liveMutex);
    for (LogKeeper* keeper = liveKeepers; keeper; keeper = keeper->m_nextLive) {
        keeper->keepAtExit();
    }
}

QString LogKeeper::defaultFolder() {
    return UserFolders::state() + QStringLiteral("/zeltak");
}

LogKeeper::LogKeeper(const HistoryLog& log, Clock& clock, const QString& folder, QObject* parent)
    : QObject(parent), m_log(log), m_clock(clock), m_folder(folder) {
    // The process id keeps two programs started in the same second apart, mostly (the claim
    // settles the rest); the count, two keepers in one process (tests).
    static std::atomic<int> made{0};
    const int count = ++made;
    QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HHmmss")) +
                   QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
    if (count > 1) {
        name += QLatin1Char('-') + QString::number(count);
    }
    m_writer = std::make_unique<Writer>(m_folder, name, [this] {
        QMetaObject::invokeMethod(this, &LogKeeper::writerDone, Qt::QueuedConnection);
    });

    timer = new QTimer(this);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early, which would write twice within a second.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &LogKeeper::keepDue);

    if (qGuiApp) {
#if QT_CONFIG(sessionmanager)
        // The session is ending: it may kill the program without another word.
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { keepNow(); });
#endif
        connect(qGuiApp, &QCoreApplication::aboutToQuit, this, &LogKeeper::keepNow);
    }

    std::call_once(exitHook, [] { std::atexit(keepEveryLogAtExit); });
    const std::lock_guard lock(liveMutex);
    m_nextLive = liveKeepers;
    liveKeepers = this;
}

LogKeeper::~LogKeeper() {
    {
        const std::lock_guard lock(liveMutex);
        LogKeeper** link = &liveKeepers;
        while (*link && *link != this) {
            link = &(*link)->m_nextLive;
        }
        if (*link) {
            *link = m_nextLive;
        }
    }
    keepNow();
    m_writer.reset();
}

QString LogKeeper::filePath() const {
    return m_folder + QLatin1Char('/') + fromSystemPath(m_writer->name()) + LogSuffix;
}

void LogKeeper::logChanged() {
    if (!timer->isActive()) {
        schedule();
    }
}

void LogKeeper::schedule() {
    double wait = 0.0;
    if (m_lastWrite) {
        wait = std::max(0.0, *m_lastWrite + Spacing - m_clock.Read_Clock());
    }
    // Whole milliseconds, not rounded up for the clock's last bits.
    timer->start(static_cast<int>(std::ceil((wait - Slack) * 1000.0)));
}

bool LogKeeper::pending() const {
    const std::string_view text = m_log.strLogSave();
    // A failed write is tried again; a log equal to the last one handed over is not.
    return m_writer->failed() || text != (m_submitted ? std::string_view(*m_submitted) : "");
}

void LogKeeper::submit() {
    ++m_writes;
    m_lastWrite = m_clock.Read_Clock();
    const std::string_view text = m_log.strLogSave();
    if (!m_submitted || m_submitted.use_count() > 1) {
        m_submitted = std::make_shared<std::string>();
    }
    if (m_submitted->capacity() < text.size()) {
        // Room for the entries of a while.
        m_submitted->reserve(text.size() + text.size() / 16);
    }
    m_submitted->assign(text);
}

void LogKeeper::keepDue() {
    timer->stop();
    if (m_lastWrite && m_clock.Read_Clock() < *m_lastWrite + Spacing - Slack) {
        schedule();
        return;
    }
    if (m_writer->busy()) {
        // No second copy of the log while the first is still being written: writerDone()
        // asks again.
        m_waiting = true;
        return;
    }
    if (pending()) {
        submit();
        m_writer->start(m_submitted);
    }
}

void LogKeeper::writerDone() {
    if (m_waiting && !m_writer->busy()) {
        m_waiting = false;
        logChanged();
    }
}

void LogKeeper::waitForWrites() {
    m_writer->waitIdle();
    writerDone();
}

void LogKeeper::keepNow() {
    timer->stop();
    m_waiting = false;
    m_writer->waitIdle();
    if (pending()) {
        submit();
        m_writer->writeHere(*m_submitted, true);
    }
}

void LogKeeper::keepAtExit() {
    m_writer->waitIdle();
    if (pending()) {
        m_writer->writeHere(std::string(m_log.strLogSave()), false);
    }
    // The process goes and its lock with it; the lock file goes now.
    m_writer->releaseLock();
}

LogFileRead LogKeeper::previousLog() const {
    const QString own = fromSystemPath(m_writer->name());
    const QFileInfoList logs = filesEndingIn(QDir(m_folder), LogSuffix, QDir::Files, QDir::Time);
    for (const QFileInfo& info : logs) {
        const QString name = info.completeBaseName();
        if (name == own || runIsLive(m_folder + QLatin1Char('/') + name + LockSuffix)) {
            continue;
        }
        // Open may have made a log up to three times its file's size (each invalid byte a
        // U+FFFD): such a log comes back too.
        LogFileRead kept = Read_Log_File(info.filePath(), MaxOpenedLogBytes);
        if (kept.status == ReadStatus::NoFile) {
            continue; // removed since the listing
        }
        kept.text = keptText(std::move(kept.text));
        return kept;
    }
    return {};
}

} // namespace zeltak
