#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>

#include <unistd.h>

namespace zeltak {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int LockTimeoutMs = 5000;
// More slots than anyone opens strips; past them a start runs without a socket.
constexpr int MaxSlots = 64;
constexpr qint64 MaxRequestBytes = 64;
const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");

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
    display.replace(QRegularExpression(QStringLiteral("(:\\d+)\\.\\d+$")), QStringLiteral("\\1"));
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return display;
}

QString runtimeFolder() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
        return dir;
    }
    // No runtime folder: the user id in the name keeps users of a shared temp folder apart.
    return QDir::tempPath();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    m_base = runtimeFolder() + QStringLiteral("/zeltak-%1-%2").arg(getuid()).arg(sessionName());
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, socket] { readRequest(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            readRequest(socket);
        }
    });
}

QString SingleInstance::serverName(int slot) const {
    return slot == 0 ? m_base : m_base + QStringLiteral("-%1").arg(slot);
}

bool SingleInstance::reachesRunning(int slot, const QByteArray& message) {
    QLocalSocket socket;
    socket.connectToServer(serverName(slot));
    if (!socket.waitForConnected(ConnectTimeoutMs)) {
        // Only a missing or refusing socket is free: one that does not answer in time may
        // belong to a busy instance, and removing it would leave that instance unreachable.
        const QLocalSocket::LocalSocketError error = socket.error();
        return error != QLocalSocket::ServerNotFoundError &&
               error != QLocalSocket::ConnectionRefusedError;
    }
    if (!message.isEmpty()) {
        socket.write(message);
        socket.waitForBytesWritten(ConnectTimeoutMs);
    }
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listenOn(int slot) {
    // Reached only after a failed connect: whatever socket file is there is left over.
    QLocalServer::removeServer(serverName(slot));
    if (!m_server.listen(serverName(slot))) {
        return false;
    }
    m_slot = slot;
    return true;
}

bool SingleInstance::claimOrRaiseRunning() {
    // Two starts at once must not both find the slot free.
    QLockFile lock(m_base + QStringLiteral(".lock"));
    lock.tryLock(LockTimeoutMs);
    if (reachesRunning(0, RaiseRequest)) {
        return false;
    }
    listenOn(0);
    return true;
}

void SingleInstance::claimFreeSlot() {
    QLockFile lock(m_base + QStringLiteral(".lock"));
    lock.tryLock(LockTimeoutMs);
    for (int slot = 0; slot < MaxSlots; ++slot) {
        if (!reachesRunning(slot, QByteArray()) && listenOn(slot)) {
            return;
        }
    }
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        if (socket->readLine(MaxRequestBytes) == RaiseRequest) {
            emit raiseRequested();
        }
    }
    if (socket->bytesAvailable() > MaxRequestBytes) {
        socket->abort();
    }
}

} // namespace zeltak
