#include "TerminationRequests.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

// The signal handler only writes the signal's number into a pipe that the event loop watches:
// no Qt call is safe inside a signal handler.
namespace zeltak {

namespace {

constexpr std::array Handled{SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t pending = 0;

extern "C" void onSignal(int signalNumber) {
    if (pending) {
        // Still not through with the first: the user means it.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    pending = 1;
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationRequests::TerminationRequests() {
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return; // the signals keep their default action
    }
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationRequests::readRequests);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : Handled) {
        struct sigaction old {};
        if (::sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

TerminationRequests::~TerminationRequests() {
    for (const int signalNumber : Handled) {
        struct sigaction old {};
        if (::sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == onSignal) {
            std::signal(signalNumber, SIG_DFL);
        }
    }
}

void TerminationRequests::readRequests() {
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) {
        if (m_received == 0) {
            m_received = byte;
            emit endRequested();
        }
    }
}

void TerminationRequests::endAsRequested() {
    if (m_received == 0) {
        return;
    }
    std::signal(m_received, SIG_DFL);
    std::raise(m_received);
    std::_Exit(128 + m_received); // only should the signal be blocked
}

std::thread startWorkerThread(std::function<void()> run) {
    // A new thread starts with its creator's signal mask: every signal blocked.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread(std::move(run));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

} // namespace zeltak
