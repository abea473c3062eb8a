#pragma once

#include <QObject>

#include <functional>
#include <thread>

class QSocketNotifier;

namespace zeltak {

// Requests from outside to end the program, as a Qt signal on the GUI thread, so that the
// program ends the way "X" ends it, keeping its log first: here SIGTERM (logout, shutdown,
// kill), SIGINT (Ctrl+C) and SIGHUP (the terminal went away). A second request before the
// program is through ends it at once, the system's default way; a request the parent had set
// to be ignored (nohup) stays ignored. One object at a time.
class TerminationRequests : public QObject {
    Q_OBJECT

public:
    TerminationRequests();
    ~TerminationRequests() override;

    // After the event loop is over: when a request asked for the end, ends as the system ends
    // a program that does not handle it, so that whoever asked sees the usual status (128 + the
    // signal's number in a shell). Returns when none came.
    void endAsRequested();

signals:
    void endRequested();

private:
    void readRequests();

    QSocketNotifier* m_notifier = nullptr;
    int m_received = 0;
};

// Starts a thread that the requests above never go to: they reach the GUI thread, whose
// handler ends the program the usual way.
std::thread startWorkerThread(std::function<void()> run);

} // namespace zeltak
