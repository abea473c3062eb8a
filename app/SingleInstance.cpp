/*
 * Decides at start-up whether this process goes on or leaves the work to a running one, asking
 * over m_channel whether a slot answers before listening on it. Requests from later starts arrive
 * on the same channel and become raiseRequested.
 */
#include "SingleInstance.h"

#include <QDir>

#include <cstdio>

namespace zeltak {

namespace {

// More slots than anyone opens strips; past them a start runs without a channel.
constexpr int MaxSlots = 64;
const QByteArray RaiseRequest = QByteArrayLiteral("raise");

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    if (const QString refused = m_channel.refusedPlace(); !refused.isEmpty()) {
        const QByteArray line =
            QStringLiteral("zeltak: %1: %2\n")
                .arg(QDir::toNativeSeparators(refused),
                     tr("not this user's folder; not looking for a running strip"))
                .toLocal8Bit();
        std::fputs(line.constData(), stderr);
    }
    connect(&m_channel, &InstanceChannel::lineReceived, this, &SingleInstance::readRequest);
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::readRequest(const QByteArray& line) {
    if (line == RaiseRequest) {
        emit raiseRequested();
    }
}

bool SingleInstance::claimOrRaiseRunning() {
    if (!m_channel.isAvailable()) {
        return true;
    }
    // Lives until the return, so asking slot 0 and listening on it happen under one choice.
    const InstanceChannel::SlotChoice choosing(m_channel);
    if (m_channel.reaches(0, RaiseRequest)) {
        return false;
    }
    if (m_channel.listen(0)) {
        m_slot = 0;
    }
    // Also reached when listen fails; m_slot is then still 0.
    return true;
}

void SingleInstance::claimFreeSlot() {
    if (!m_channel.isAvailable()) {
        return;
    }
    const InstanceChannel::SlotChoice choosing(m_channel);
    for (int slot = 0; slot < MaxSlots; ++slot) {
        // If slots 0 and 1 answer and listen(2) succeeds, m_slot becomes 2. A failed listen moves
        // on to the next slot; after 64 without success m_slot stays 0.
        if (!m_channel.reaches(slot, QByteArray()) && m_channel.listen(slot)) {
            m_slot = slot;
            return;
        }
    }
}

} // namespace zeltak
