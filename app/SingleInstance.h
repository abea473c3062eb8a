#pragma once

#include "InstanceChannel.h"

#include <QObject>

namespace zeltak {

// One strip per user and display. The first instance listens on the user's instance channel;
// a later start finds it there, asks it to come to the front and ends. A start that wants a
// strip of its own anyway takes the next free slot, so instances can place themselves apart:
// slot 0 is the first instance, 1 the next, and so on.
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
    // The slot taken; 0 also when no channel could be set up (the program runs anyway).
    int slot() const { return m_slot; }

signals:
    // Another start asked this instance to show its strip.
    void raiseRequested();

private:
    void readRequest(const QByteArray& line);

    InstanceChannel m_channel;
    int m_slot = 0;
};

} // namespace zeltak
