#include "LogKeeper.h"

#include "FileDescriptor.h"
#include "LogFileText.h"
#include "TerminationRequests.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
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
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zeltak {

namespace {

// A timer may come due a hair before the clock says a second has passed.
constexpr double Slack = 1e-6;
// Names tried for this run's file before giving up ("<name>", "<name>-2", ...).
constexpr int NameTries = 100;

const QString LogSuffix = QStringLiteral(".log");
const QString LockSuffix = QStringLiteral(".lock");
// QSaveFile's and our own temporary files: "<name>.log.XXXXXX".
constexpr int TemporaryTail = 6;

QByteArray nativeName(const QString& path) {
    return QFile::encodeName(path);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string errorText(int error) {
    return std::strerror(error);
}

// True while the run that owns this lock file holds its lock. The test takes a shared lock, so
// two runs looking at the same time never mistake each other for the owner.
bool runIsLive(const QString& lockPath) {
    const FileDescriptor fd(
        ::open(nativeName(lockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        return false;
    }
    return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// Removes the files of a run that is over; a live run, or one another run is looking at just
// now, is left alone.
void removeRun(const QString& folder, const QString& name) {
    const QByteArray log = nativeName(folder + QLatin1Char('/') + name + LogSuffix);
    const QByteArray lock = nativeName(folder + QLatin1Char('/') + name + LockSuffix);
    const FileDescriptor fd(::open(lock.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        ::unlink(log.constData());
        return;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        // Unlinked while held: a run that created this lock file a moment ago finds the name
        // gone once it has the lock, and claims another (claimName()).
        ::unlink(log.constData());
        ::unlink(lock.constData());
    }
}

// The log as it was, from the file's text: Save added one CR LF.
std::string keptText(std::string fileText) {
    if (fileText.size() >= 2 && fileText.compare(fileText.size() - 2, 2, "\r\n") == 0) {
        fileText.resize(fileText.size() - 2);
    }
    return fileText;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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

// Does the disk work of one keeper on a thread of its own. Only plain POSIX calls are on the
// write path (keep()), with every path, the character set and the texts prepared beforehand,
// so that it also runs inside exit(), after Qt's statics may have gone.
class LogKeeper::Writer {
public:
    Writer(const QString& folder, const QString& firstName, std::function<void()> done)
        : m_folder(folder), m_folderBytes(nativeName(folder).toStdString()),
          m_firstName(nativeName(firstName).toStdString()), m_name(m_firstName),
          m_charset(Log_File_Charset()),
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
    void releaseLock() {
        if (m_lockFd >= 0) {
            ::unlink(path(name() + ".lock").c_str());
            ::close(m_lockFd);
            m_lockFd = -1;
        }
    }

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
    // way get 0700 too, whatever the umask; one of someone else's is refused, as they could
    // read every log in it.
    bool prepareFolder(std::string& error) const {
        for (std::size_t slash = m_folderBytes.find('/', 1); slash != std::string::npos;
             slash = m_folderBytes.find('/', slash + 1)) {
            makePrivateFolder(m_folderBytes.substr(0, slash));
        }
        if (!makePrivateFolder(m_folderBytes) && errno != EEXIST) {
            error = errorText(errno);
            return false;
        }
        struct stat info {};
        if (::stat(m_folderBytes.c_str(), &info) != 0) {
            error = errorText(errno);
            return false;
        }
        if (!S_ISDIR(info.st_mode)) {
            error = errorText(ENOTDIR);
            return false;
        }
        if (info.st_uid != ::geteuid()) {
            error = m_foreignFolder;
            return false;
        }
        if ((info.st_mode & 07777) != 0700 && ::chmod(m_folderBytes.c_str(), 0700) != 0) {
            error = errorText(errno);
            return false;
        }
        return true;
    }

    // false (errno set) when the folder was not made here.
    static bool makePrivateFolder(const std::string& folder) {
        if (::mkdir(folder.c_str(), 0700) != 0) {
            return false;
        }
        ::chmod(folder.c_str(), 0700); // the umask may have taken bits away
        return true;
    }

    // A name of this run's own: its lock file created exclusively and locked without waiting,
    // no log of that name there yet. Two runs with the same pid (pid namespaces) or the same
    // local time (the hour that comes twice in autumn) thus never share a file; a name that
    // is taken, or whose lock someone looks at just now, gives way to the next.
    bool claimName(std::string& error) {
        if (m_lockFd >= 0) {
            struct stat held {};
            struct stat named {};
            if (::fstat(m_lockFd, &held) == 0 &&
                ::lstat(path(m_name + ".lock").c_str(), &named) == 0 && sameFile(held, named)) {
                return true;
            }
            // The folder or the lock file was removed meanwhile: the name is claimed anew.
            ::close(m_lockFd);
            m_lockFd = -1;
        }
        for (int attempt = 1; attempt <= NameTries; ++attempt) {
            const std::string name =
                attempt == 1 ? m_firstName : m_firstName + '-' + std::to_string(attempt);
            const std::string lockPath = path(name + ".lock");
            FileDescriptor fd(
                ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (fd.get() < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                error = errorText(errno);
                return false;
            }
            struct stat held {};
            struct stat named {};
            if (::fchmod(fd.get(), 0600) != 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
                ::fstat(fd.get(), &held) != 0 || ::lstat(lockPath.c_str(), &named) != 0 ||
                !sameFile(held, named)) {
                continue; // another run is looking at it, or has just removed it
            }
            struct stat log {};
            if (::lstat(path(name + ".log").c_str(), &log) == 0 || errno != ENOENT) {
                // A run of that name that is over left its log: it stays as it is.
                ::unlink(lockPath.c_str());
                continue;
            }
            m_lockFd = fd.release();
            const std::lock_guard lock(m_mutex);
            m_name = name;
            return true;
        }
        error = errorText(EEXIST);
        return false;
    }

    // Never rewritten in place, so a full disk leaves the text of the last good write. The
    // temporary file is 0600 whatever the umask, and the name goes over to it in one rename.
    bool replaceFile(const std::string& text, std::string& error) const {
        const std::string target = path(m_name + ".log");
        std::string temporary = target + ".XXXXXX";
        const FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
        if (fd.get() < 0) {
            error = errorText(errno);
            return false;
        }
        bool written = ::fchmod(fd.get(), 0600) == 0;
        if (written && isUtf8(m_charset) && isValidUtf8(text)) {
            // The bytes Save writes, without a copy of a log that may be large.
            written = writeAll(fd.get(), text) && writeAll(fd.get(), "\r\n");
        } else if (written) {
            written = writeAll(fd.get(), Encode_Log_File(Log_File_Text(text), m_charset));
        }
        if (!written || !synced(fd.get()) || ::rename(temporary.c_str(), target.c_str()) != 0) {
            const int saved = errno;
            ::unlink(temporary.c_str());
            error = errorText(saved);
            return false;
        }
        // The rename itself on disk too.
        const FileDescriptor folder(
            ::open(m_folderBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0) {
            ::fsync(folder.get());
        }
        return true;
    }

    void removeOldRuns() const {
        const QDir dir(m_folder);
        const QString own = QFile::decodeName(name().c_str());
        // Newest first by the time of the last write: a run that went on all day is newer
        // than one started after it and ended at noon.
        const QFileInfoList logs =
            dir.entryInfoList({QStringLiteral("*") + LogSuffix}, QDir::Files, QDir::Time);
        for (qsizetype i = 0; i < logs.size(); ++i) {
            if (i >= KeptRuns) {
                removeRun(m_folder, logs[i].completeBaseName());
                continue;
            }
            // Logs kept by versions that left them readable to others.
            struct stat info {};
            const QByteArray file = nativeName(logs[i].filePath());
            if (::lstat(file.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
                info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
                ::chmod(file.constData(), 0600);
            }
        }
        // Lock files left without a log by runs that were killed before their first write
        // went through.
        for (const QFileInfo& lock :
             dir.entryInfoList({QStringLiteral("*") + LockSuffix}, QDir::Files)) {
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
        const QString own = QFile::decodeName(name().c_str());
        for (const QString& file :
             dir.entryList({QStringLiteral("*") + LogSuffix + QStringLiteral(".") +
                            QString(TemporaryTail, QLatin1Char('?'))},
                           QDir::Files | QDir::Hidden | QDir::System)) {
            const QString run = file.first(file.size() - TemporaryTail - 1 - LogSuffix.size());
            if (!isRunName(run)) {
                continue; // not ours
            }
            if (run == own || !runIsLive(dir.filePath(run + LockSuffix))) {
                ::unlink(nativeName(dir.filePath(file)).constData());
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
    int m_lockFd = -1;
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
    // A relative value is invalid by the XDG base directory rules and is ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/zeltak");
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
    return m_folder + QLatin1Char('/') + QFile::decodeName(m_writer->name().c_str()) + LogSuffix;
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
    const QString own = QFile::decodeName(m_writer->name().c_str());
    const QFileInfoList logs =
        QDir(m_folder).entryInfoList({QStringLiteral("*") + LogSuffix}, QDir::Files, QDir::Time);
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
