#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace zeltak {

// Where one user's starts of the program find each other within a session: numbered places
// ("slots") an instance listens at, which only the same user can reach, and a lock a start
// holds while it picks its slot. A line sent to a listening instance comes out there as
// lineReceived(); a connection that sends more than MaxLineBytes without a line end is cut off,
// as whoever sends that is not one of the program's starts.
class InstanceChannel final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype MaxLineBytes = 64;

    explicit InstanceChannel(QObject* parent = nullptr);
    // Stops listening.
    ~InstanceChannel() override;

    // false when there is no place private to this user for the channel: the program then runs
    // without looking for another instance.
    bool isAvailable() const;
    // The place that was refused as not this user's own (someone else could listen there, or
    // hold the lock); empty when none was.
    QString refusedPlace() const;

    // Held while a start picks its slot, so that two starts at once never both find one free.
    // A lock that is not had in time is done without: a hung holder must not keep the program
    // from starting.
    class SlotChoice {
    public:
        explicit SlotChoice(InstanceChannel& channel);
        ~SlotChoice();
        SlotChoice(const SlotChoice&) = delete;
        SlotChoice& operator=(const SlotChoice&) = delete;

    private:
        InstanceChannel& m_channel;
    };

    // Whether an instance of this user's listens at slot; sends it line (without its line end)
    // unless that is empty. One that does not answer in time counts as there: it may be busy,
    // and taking its slot would leave it unreachable. What a crashed run left behind, or a
    // listener of another user's, is not there.
    bool reaches(int slot, const QByteArray& line);
    // Listens at slot, taking over what a crashed run left there; false when that fails.
    bool listen(int slot);
    // Stops listening and hangs up on every connection; the slot is free for the next.
    void stopListening();

signals:
    void lineReceived(const QByteArray& line);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zeltak
