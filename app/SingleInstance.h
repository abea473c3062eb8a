#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace zeltak {

// One strip per user and display. The first instance listens on a local socket in the user's
// runtime folder; a later start finds it there, asks it to come to the front and ends. A start
// that wants a strip of its own anyway takes the next free slot, so instances can place
// themselves apart: slot 0 is the first instance, 1 the next, and so on.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);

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
    QString serverName(int slot) const;
    // Connects to the slot's server; when it answers, optionally sends a message. false when
    // nobody listens there (no socket, or one a crashed run left behind).
    bool reachesRunning(int slot, const QByteArray& message);
    bool listenOn(int slot);
    void readRequest(QLocalSocket* socket);

    QString m_base;
    QLocalServer m_server;
    int m_slot = 0;
};

} // namespace zeltak
