#include "LogKeeper.h"

#include "LogFileText.h"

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
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltak {

namespace {

// A timer may come due a hair before the clock says a second has passed.
constexpr double Slack = 1e-6;

const QString LogSuffix = QStringLiteral(".log");
const QString LockSuffix = QStringLiteral(".lock");

QByteArray nativeName(const QString& path) {
    return QFile::encodeName(path);
}

// True while the run that owns this lock file holds its lock. The test takes a shared lock, so
// two runs looking at the same time never mistake each other for the owner.
bool runIsLive(const QString& lockPath) {
    const int fd = ::open(nativeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool live = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return live;
}

// Removes the files of a run that is over; a live run, or one another run is looking at just
// now, is left alone.
void removeRun(const QString& folder, const QString& name) {
    const QByteArray log = nativeName(folder + QLatin1Char('/') + name + LogSuffix);
    const QByteArray lock = nativeName(folder + QLatin1Char('/') + name + LockSuffix);
    const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(log.constData());
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Unlinked while held: a run that opened this lock file a moment ago finds the name
        // gone once it gets the lock, and makes a new one (takeLock()).
        ::unlink(log.constData());
        ::unlink(lock.constData());
    }
    ::close(fd);
}

// The log as it was, from the file's text: Save added one CR LF.
std::string keptText(std::string fileText) {
    if (fileText.size() >= 2 && fileText.compare(fileText.size() - 2, 2, "\r\n") == 0) {
        fileText.resize(fileText.size() - 2);
    }
    return fileText;
}

} // namespace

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
    // The process id keeps two programs started in the same second apart; the count, two
    // keepers in one process (tests).
    static std::atomic<int> made{0};
    const int count = ++made;
    m_name = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HHmmss")) +
             QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
    if (count > 1) {
        m_name += QLatin1Char('-') + QString::number(count);
    }

    timer = new QTimer(this);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early, which would write twice within a second.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &LogKeeper::keepDue);

#if QT_CONFIG(sessionmanager)
    // The session is ending: it may kill the program without another word.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { keepNow(); });
    }
#endif
}

LogKeeper::~LogKeeper() {
    keepNow();
    if (m_lockFd >= 0) {
        // Removed while still held, so no other run can take a lock file that is going.
        ::unlink(nativeName(m_folder + QLatin1Char('/') + m_name + LockSuffix).constData());
        ::close(m_lockFd);
    }
}

QString LogKeeper::filePath() const {
    return m_folder + QLatin1Char('/') + m_name + LogSuffix;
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

void LogKeeper::keepDue() {
    timer->stop();
    if (m_lastWrite && m_clock.Read_Clock() < *m_lastWrite + Spacing - Slack) {
        schedule();
        return;
    }
    if (m_log.strLogSave() != m_kept) {
        write();
    }
}

void LogKeeper::keepNow() {
    timer->stop();
    if (m_log.strLogSave() != m_kept) {
        write();
    }
}

void LogKeeper::write() {
    ++m_writes;
    m_lastWrite = m_clock.Read_Clock();
    const std::string text(m_log.strLogSave());

    // The state folder is private: it holds what the user did all day.
    QDir().mkpath(QFileInfo(m_folder).absolutePath());
    if (::mkdir(nativeName(m_folder).constData(), 0700) != 0 && errno != EEXIST) {
        report(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (!takeLock()) {
        report(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Never rewritten in place, so a full disk leaves the text of the last good write.
    const std::string bytes = Encode_Log_File(Log_File_Text(text), Log_File_Charset());
    QString error;
    if (!Replace_File(filePath(), bytes, InPlace::Never, &error)) {
        report(error);
        return;
    }
    m_kept = text;
    if (!m_tidied) {
        m_tidied = true;
        removeOldRuns();
    }
}

bool LogKeeper::takeLock() {
    if (m_lockFd >= 0) {
        return true;
    }
    const QByteArray path = nativeName(m_folder + QLatin1Char('/') + m_name + LockSuffix);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        // Others take this lock only for a moment (runIsLive(), removeRun()), so waiting is
        // short. Should one have removed the file meanwhile, the lock guards a name no longer
        // there: try again with a new file.
        struct stat held {};
        struct stat named {};
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0 && ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_lockFd = fd;
            return true;
        }
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    errno = EAGAIN;
    return false;
}

void LogKeeper::removeOldRuns() const {
    const QDir dir(m_folder);
    // Newest first by the time of the last write: a run that went on all day is newer than
    // one started after it and ended at noon.
    const QFileInfoList logs =
        dir.entryInfoList({QStringLiteral("*") + LogSuffix}, QDir::Files, QDir::Time);
    for (qsizetype i = KeptRuns; i < logs.size(); ++i) {
        removeRun(m_folder, logs[i].completeBaseName());
    }
    // Lock files left without a log by runs that were killed before their first write went
    // through.
    for (const QFileInfo& lock :
         dir.entryInfoList({QStringLiteral("*") + LockSuffix}, QDir::Files)) {
        const QString name = lock.completeBaseName();
        if (name != m_name && !dir.exists(name + LogSuffix)) {
            removeRun(m_folder, name);
        }
    }
}

LogFileRead LogKeeper::previousLog() const {
    const QFileInfoList logs =
        QDir(m_folder).entryInfoList({QStringLiteral("*") + LogSuffix}, QDir::Files, QDir::Time);
    for (const QFileInfo& info : logs) {
        const QString name = info.completeBaseName();
        if (name == m_name || runIsLive(m_folder + QLatin1Char('/') + name + LockSuffix)) {
            continue;
        }
        LogFileRead kept = Read_Log_File(info.filePath());
        if (kept.status == ReadStatus::NoFile) {
            continue; // removed since the listing
        }
        kept.text = keptText(std::move(kept.text));
        return kept;
    }
    return {};
}

void LogKeeper::report(const QString& error) {
    // Once per run: a full disk would otherwise fill the terminal, one line a second.
    if (m_reported) {
        return;
    }
    m_reported = true;
    const QByteArray line = (tr("zeltak: cannot keep the history log in %1: %2")
                                 .arg(QDir::toNativeSeparators(m_folder), error) +
                             u'\n')
                                .toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

} // namespace zeltak
