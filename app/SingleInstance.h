#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace zeltak {

// One strip per user and display. The first instance listens on a local socket in the user's
// runtime folder; a later start finds it there, asks it to come to the front and ends. A start
// that wants a strip of its own anyway takes the next free slot, so instances can place
// themselves apart: slot 0 is the first instance, 1 the next, and so on.
//
// Plain AF_UNIX sockets rather than QLocalServer: Qt Network brings GSSAPI, Kerberos and the
// proxy libraries into every start, about 1 MiB for a socket that carries one word.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes slot 0 and returns true; when a running instance holds it, asks that one to come
    // to the front and returns false.
    bool claimOrRaiseRunning();
    // Takes the lowest free slot.
    void claimFreeSlot();
    // The slot taken; 0 also when no socket could be set up (the program runs anyway).
    int slot() const { return m_slot; }

signals:
    // Another start asked this instance to show its strip.
    void raiseRequested();

private:
    struct Client;

    QString serverName(int slot) const;
    // Connects to the slot's server; when it answers, optionally sends a message. false when
    // nobody listens there (no socket, or one a crashed run left behind).
    bool reachesRunning(int slot, const QByteArray& message);
    bool listenOn(int slot);
    void acceptClients();
    void readRequest(Client* client);
    void dropClient(Client* client);
    void stopListening();

    QString m_base;
    int m_slot = 0;
    int m_listener = -1;
    // The socket file as bound, so that only our own is removed at the end.
    QByteArray m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_acceptNotifier;
    std::vector<std::unique_ptr<Client>> m_clients;
};

} // namespace zeltak
