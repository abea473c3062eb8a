#include "InstanceChannel.h"

#include "FileDescriptor.h"
#include "PrivateFiles.h"
#include "UserFolders.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

// Plain AF_UNIX sockets in the user's runtime folder, "zeltak-<uid>-<display>" for slot 0 and
// "...-<slot>" for the others, rather than QLocalServer: Qt Network brings GSSAPI, Kerberos and
// the proxy libraries into every start, about 1 MiB for a socket that carries one word.
namespace zeltak {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int LockTimeoutMs = 5000;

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

} // namespace

struct InstanceChannel::Private {
    struct Client {
        FileDescriptor fd;
        QByteArray pending;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    explicit Private(InstanceChannel& channel) : q(channel) {}

    QString socketPath(int slot) const {
        return slot == 0 ? base : base + QStringLiteral("-%1").arg(slot);
    }
    void findFolder();
    void lockSlots();
    void acceptClients();
    void readLines(Client* client);
    void dropClient(Client* client);

    InstanceChannel& q;
    // The path of slot 0's socket; empty when the channel is not available.
    QString base;
    QString refused;
    // flock(2) rather than QLockFile: the kernel lets go of it when its holder dies, so no
    // stale lock needs detecting, and nothing is written or synced to disk on the way to the
    // first paint. Closing the descriptor releases the lock.
    FileDescriptor slotLock;
    FileDescriptor listener;
    // The socket file as bound, so that only our own is removed at the end.
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    std::unique_ptr<QSocketNotifier> acceptNotifier;
    std::vector<std::unique_ptr<Client>> clients;
};

// The folder for the sockets and their lock: the session's runtime folder, private to the user
// by the XDG rules. Without one a folder of our own in the temp folder, made 0700; one that is
// not a real folder of this user's is refused, as whoever owns it could plant a socket there
// that every start sends "raise" to, or hold the lock.
void InstanceChannel::Private::findFolder() {
    QString folder = UserFolders::runtime();
    if (folder.isEmpty()) {
        const QString own = QDir::tempPath() + QStringLiteral("/zeltak-%1").arg(getuid());
        const PrivateFolder made =
            makePrivateFolder(systemPath(own), MakeParents::No, FollowLink::No);
        if (made.status == PrivateFolder::NotAFolder || made.status == PrivateFolder::OtherUsers) {
            refused = own;
        }
        if (made.status != PrivateFolder::Ready) {
            return;
        }
        folder = own;
    }
    base = folder + QStringLiteral("/zeltak-%1-%2").arg(getuid()).arg(sessionName());
}

void InstanceChannel::Private::lockSlots() {
    slotLock = FileDescriptor(::open(QFile::encodeName(base + QStringLiteral(".lock")).constData(),
                                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    struct stat info {};
    if (slotLock.get() < 0 || ::fstat(slotLock.get(), &info) != 0 || info.st_uid != getuid()) {
        return; // another user's lock is not waited for
    }
    constexpr int StepMs = 10;
    for (int waited = 0; waited < LockTimeoutMs; waited += StepMs) {
        if (::flock(slotLock.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
            return;
        }
        const timespec step{0, StepMs * 1000000L};
        ::nanosleep(&step, nullptr);
    }
}

InstanceChannel::SlotChoice::SlotChoice(InstanceChannel& channel) : m_channel(channel) {
    if (m_channel.isAvailable()) {
        m_channel.d->lockSlots();
    }
}

InstanceChannel::SlotChoice::~SlotChoice() {
    m_channel.d->slotLock.reset();
}

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(*this)) {
    d->findFolder();
}

InstanceChannel::~InstanceChannel() {
    stopListening();
}

bool InstanceChannel::isAvailable() const {
    return !d->base.isEmpty();
}

QString InstanceChannel::refusedPlace() const {
    return d->refused;
}

bool InstanceChannel::reaches(int slot, const QByteArray& line) {
    if (!isAvailable()) {
        return false;
    }
    sockaddr_un address;
    if (!toAddress(QFile::encodeName(d->socketPath(slot)), address)) {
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
        // Only a missing or refusing socket is free.
        return errno != ENOENT && errno != ECONNREFUSED;
    }
    if (!peerIsThisUser(socket.get())) {
        // Not one of our strips: nothing is sent, and the name is free for ours.
        return false;
    }
    if (!line.isEmpty()) {
        const QByteArray bytes = line + '\n';
        // The line fits into any socket buffer; MSG_NOSIGNAL, since a server that has just
        // gone must not end this process with SIGPIPE.
        ::send(socket.get(), bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    }
    return true;
}

bool InstanceChannel::listen(int slot) {
    if (!isAvailable()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(d->socketPath(slot));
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

    stopListening();
    d->listener = std::move(listener);
    d->path = path;
    d->device = info.st_dev;
    d->inode = info.st_ino;
    d->acceptNotifier = std::make_unique<QSocketNotifier>(d->listener.get(), QSocketNotifier::Read);
    connect(d->acceptNotifier.get(), &QSocketNotifier::activated, this,
            [this] { d->acceptClients(); });
    return true;
}

void InstanceChannel::Private::acceptClients() {
    for (;;) {
        FileDescriptor fd(
            ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (fd.get() < 0) {
            // EAGAIN: all taken. Anything else (a client gone before we took it, no free
            // descriptor) leaves the listener as it is for the next one.
            return;
        }
        if (!peerIsThisUser(fd.get())) {
            continue;
        }
        auto client = std::make_unique<Client>();
        client->notifier = std::make_unique<QSocketNotifier>(fd.get(), QSocketNotifier::Read);
        client->fd = std::move(fd);
        Client* raw = client.get();
        connect(raw->notifier.get(), &QSocketNotifier::activated, &q,
                [this, raw] { readLines(raw); });
        clients.push_back(std::move(client));
        readLines(raw);
    }
}

void InstanceChannel::Private::readLines(Client* client) {
    char buffer[MaxLineBytes];
    for (;;) {
        const ssize_t got = ::recv(client->fd.get(), buffer, sizeof buffer, 0);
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
            const QByteArray line = client->pending.first(end);
            client->pending.remove(0, end + 1);
            emit q.lineReceived(line);
        }
        if (client->pending.size() > MaxLineBytes) {
            break;
        }
    }
    dropClient(client);
}

void InstanceChannel::Private::dropClient(Client* client) {
    const auto found = std::find_if(clients.begin(), clients.end(),
                                    [client](const auto& c) { return c.get() == client; });
    if (found == clients.end()) {
        return;
    }
    // Called from the notifier's own signal: it goes once that has returned.
    client->notifier->setEnabled(false);
    client->notifier.release()->deleteLater();
    clients.erase(found);
}

void InstanceChannel::stopListening() {
    d->clients.clear();
    d->acceptNotifier.reset();
    if (!d->listener.isOpen()) {
        return;
    }
    // Only our own socket file: a later instance may have put its own there.
    struct stat info {};
    if (::lstat(d->path.constData(), &info) == 0 && info.st_dev == d->device &&
        info.st_ino == d->inode) {
        ::unlink(d->path.constData());
    }
    d->listener.reset();
}

} // namespace zeltak
