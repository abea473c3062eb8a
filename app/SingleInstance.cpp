#include "SingleInstance.h"

#include "FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace zeltak {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int LockTimeoutMs = 5000;
// More slots than anyone opens strips; past them a start runs without a socket.
constexpr int MaxSlots = 64;
constexpr qsizetype MaxRequestBytes = 64;
const QByteArray RaiseRequest = QByteArrayLiteral("raise");

// The display this process shows its windows on, as part of a file name: one X session of
// a user must not raise the strip of another. ":0" and ":0.0" are the same display.
QString sessionName() {
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    }
    if (display.isEmpty()) {
        display = QStringLiteral("none");
    }
    // By hand: a QRegularExpression here would load and JIT-compile PCRE2 at every start,
    // about 0.4 MiB for two patterns.
    const auto isDigit = [](char32_t c) {
        return c >= U'0' && c <= U'9';
    };
    const auto allDigits = [&isDigit](QStringView text) {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                              [&isDigit](QChar c) { return isDigit(c.unicode()); });
    };
    const qsizetype dot = display.lastIndexOf(u'.');
    const qsizetype colon = dot > 0 ? display.lastIndexOf(u':', dot - 1) : -1;
    if (colon >= 0 && allDigits(QStringView(display).sliced(colon + 1, dot - colon - 1)) &&
        allDigits(QStringView(display).sliced(dot + 1))) {
        display.truncate(dot);
    }
    QString name;
    for (const char32_t c : display.toUcs4()) {
        const bool letter = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
        name += letter || isDigit(c) ? QChar(c) : u'_';
    }
    return name;
}

QString refusedFolderText() {
    return SingleInstance::tr("not this user's folder; not looking for a running strip");
}

// The folder for the socket and its lock: the session's runtime folder, private to the user
// by the XDG rules. Without one (su, cron, some containers) a folder of our own in the temp
// folder, made 0700; one that is not a real folder of this user's is refused, as whoever owns
// it could plant a socket there that every start sends "raise" to, or hold the lock. Empty
// when refused: the program then runs without looking for another strip.
QString runtimeFolder() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
        return dir;
    }
    const QString own = QDir::tempPath() + QStringLiteral("/zeltak-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(own);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QString();
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        return QString();
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        const QByteArray line =
            QStringLiteral("zeltak: %1: %2\n").arg(own, refusedFolderText()).toLocal8Bit();
        std::fputs(line.constData(), stderr);
        return QString();
    }
    if ((info.st_mode & 07777) != S_IRWXU && ::chmod(path.constData(), S_IRWXU) != 0) {
        return QString();
    }
    return own;
}

// The user at the other end of a connected local socket; the kernel's word, not the peer's.
bool peerIsThisUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// false when the path does not fit into a socket address.
bool toAddress(const QByteArray& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

// Holds an exclusive lock on a file for its lifetime: two starts at once must not both find a
// slot free. flock(2) rather than QLockFile: the kernel lets go of it when its holder dies, so
// no stale lock needs detecting, and nothing is written or synced to disk on the way to the
// first paint. A lock that is not had in time is done without, as a hung holder must not keep
// the strip from starting.
class SlotLock {
public:
    explicit SlotLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR)) {
        struct stat info {};
        if (m_fd.get() < 0 || ::fstat(m_fd.get(), &info) != 0 || info.st_uid != getuid()) {
            return; // another user's lock is not waited for
        }
        constexpr int StepMs = 10;
        for (int waited = 0; waited < LockTimeoutMs; waited += StepMs) {
            if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
                return;
            }
            const timespec step{0, StepMs * 1000000L};
            ::nanosleep(&step, nullptr);
        }
    }

private:
    // Closing the descriptor releases the lock.
    FileDescriptor m_fd;
};

} // namespace

struct SingleInstance::Client {
    int fd = -1;
    QByteArray pending;
    std::unique_ptr<QSocketNotifier> notifier;
};

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    const QString folder = runtimeFolder();
    if (!folder.isEmpty()) {
        m_base = folder + QStringLiteral("/zeltak-%1-%2").arg(getuid()).arg(sessionName());
    }
}

SingleInstance::~SingleInstance() {
    stopListening();
}

QString SingleInstance::serverName(int slot) const {
    return slot == 0 ? m_base : m_base + QStringLiteral("-%1").arg(slot);
}

bool SingleInstance::reachesRunning(int slot, const QByteArray& message) {
    if (m_base.isEmpty()) {
        return false;
    }
    sockaddr_un address;
    if (!toAddress(QFile::encodeName(serverName(slot)), address)) {
        return false;
    }
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return false;
    }
    // A local connect only waits when the server's backlog is full; the send timeout bounds
    // that wait, after which connect fails with EAGAIN.
    const timeval timeout{ConnectTimeoutMs / 1000, (ConnectTimeoutMs % 1000) * 1000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int result;
    do {
        result =
            ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // Only a missing or refusing socket is free: one that does not answer in time may
        // belong to a busy instance, and removing it would leave that instance unreachable.
        return errno != ENOENT && errno != ECONNREFUSED;
    }
    if (!peerIsThisUser(socket.get())) {
        // Not one of our strips: nothing is sent, and the name is free for ours.
        return false;
    }
    if (!message.isEmpty()) {
        const QByteArray line = message + '\n';
        // The line fits into any socket buffer; MSG_NOSIGNAL, since a server that has just
        // gone must not end this process with SIGPIPE.
        ::send(socket.get(), line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL);
    }
    return true;
}

bool SingleInstance::listenOn(int slot) {
    if (m_base.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(serverName(slot));
    sockaddr_un address;
    if (!toAddress(path, address)) {
        return false;
    }
    // Reached only after a failed connect: whatever socket file is there is left over.
    ::unlink(path.constData());

    // The socket file is made private before the socket listens: until then a connect is
    // refused, so no one else can reach it in between.
    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.get() < 0 ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    struct stat info {};
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener.get(), 16) != 0 ||
        ::lstat(path.constData(), &info) != 0) {
        ::unlink(path.constData());
        return false;
    }

    m_listener = listener.release();
    m_path = path;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_slot = slot;
    m_acceptNotifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_acceptNotifier.get(), &QSocketNotifier::activated, this,
            &SingleInstance::acceptClients);
    return true;
}

void SingleInstance::acceptClients() {
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // EAGAIN: all taken. Anything else (a client gone before we took it, no free
            // descriptor) leaves the listener as it is for the next one.
            return;
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Client* raw = client.get();
        connect(raw->notifier.get(), &QSocketNotifier::activated, this,
                [this, raw] { readRequest(raw); });
        m_clients.push_back(std::move(client));
        readRequest(raw);
    }
}

void SingleInstance::readRequest(Client* client) {
    char buffer[MaxRequestBytes];
    for (;;) {
        const ssize_t got = ::recv(client->fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (got <= 0) {
            break;
        }
        client->pending.append(buffer, got);
        qsizetype end;
        while ((end = client->pending.indexOf('\n')) >= 0) {
            if (client->pending.first(end) == RaiseRequest) {
                emit raiseRequested();
            }
            client->pending.remove(0, end + 1);
        }
        // Nothing we understand is that long: whoever sends it is not one of our starts.
        if (client->pending.size() > MaxRequestBytes) {
            break;
        }
    }
    dropClient(client);
}

void SingleInstance::dropClient(Client* client) {
    const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const auto& c) { return c.get() == client; });
    if (found == m_clients.end()) {
        return;
    }
    // Called from the notifier's own signal: it goes once that has returned.
    client->notifier->setEnabled(false);
    client->notifier.release()->deleteLater();
    ::close(client->fd);
    m_clients.erase(found);
}

void SingleInstance::stopListening() {
    for (const auto& client : m_clients) {
        ::close(client->fd);
    }
    m_clients.clear();
    m_acceptNotifier.reset();
    if (m_listener < 0) {
        return;
    }
    // Only our own socket file: a later instance may have put its own there.
    struct stat info {};
    if (::lstat(m_path.constData(), &info) == 0 && info.st_dev == m_device &&
        info.st_ino == m_inode) {
        ::unlink(m_path.constData());
    }
    ::close(m_listener);
    m_listener = -1;
}

bool SingleInstance::claimOrRaiseRunning() {
    if (m_base.isEmpty()) {
        return true;
    }
    const SlotLock lock(m_base + QStringLiteral(".lock"));
    if (reachesRunning(0, RaiseRequest)) {
        return false;
    }
    listenOn(0);
    return true;
}

void SingleInstance::claimFreeSlot() {
    if (m_base.isEmpty()) {
        return;
    }
    const SlotLock lock(m_base + QStringLiteral(".lock"));
    for (int slot = 0; slot < MaxSlots; ++slot) {
        if (!reachesRunning(slot, QByteArray()) && listenOn(slot)) {
            return;
        }
    }
}

} // namespace zeltak
