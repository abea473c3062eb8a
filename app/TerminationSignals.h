#pragma once

#include <QObject>

class QSocketNotifier;

namespace zeltak {

// SIGTERM (logout, shutdown, kill), SIGINT (Ctrl+C) and SIGHUP (the terminal went away) as a Qt
// signal, so that the program ends the way "X" ends it, keeping its log first. The handler only
// writes the signal's number into a pipe that the event loop watches: no Qt call is safe inside
// a signal handler. A second signal before the program is through ends it at once, the default
// way; a signal the parent had set to be ignored (nohup) stays ignored.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    TerminationSignals();
    ~TerminationSignals() override;

    // After the event loop is over: when a signal asked for the end, dies of that signal, so
    // that whoever sent it sees the usual status (128 + its number in a shell). Returns when
    // none came.
    void endAsSignalled();

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    int m_received = 0;
};

} // namespace zeltak
