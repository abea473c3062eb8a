#include "TerminationRequests.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <mutex>

#include <windows.h>

// Two ways a request comes on Windows: the session ends (WM_ENDSESSION, sent to each top-level
// window, the GUI thread's; once it returns the process may be killed without another word,
// so endRequested() is emitted while it is handled), and, for a start from a console, Ctrl+C,
// Ctrl+Break or the console window closed (on a thread the system makes for it).
// WM_QUERYENDSESSION is left to Qt, which asks to commit data (QSessionManager) on it.
namespace zeltak {

namespace {

enum Request { None = 0, SessionEnd = 1, Console = 2 };

// The object live now, for the console's thread; guarded by liveMutex.
std::mutex liveMutex;
QPointer<TerminationRequests> live;
std::atomic<bool> consoleAsked{false};
// Set once the program is through: a closed console window ends the process as soon as the
// handler returns, so the handler waits for it.
HANDLE throughEvent = nullptr;

BOOL WINAPI onConsoleEvent(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    if (consoleAsked.exchange(true)) {
        // Still not through with the first: the user means it, and the system's own handler
        // ends the process.
        return FALSE;
    }
    {
        const std::lock_guard lock(liveMutex);
        if (!live) {
            return FALSE;
        }
        QMetaObject::invokeMethod(
            live.data(),
            [requests = live] {
                if (requests) {
                    emit requests->endRequested();
                }
            },
            Qt::QueuedConnection);
    }
    if (type == CTRL_CLOSE_EVENT && throughEvent) {
        // The system ends the process after some seconds anyway.
        ::WaitForSingleObject(throughEvent, INFINITE);
    }
    return TRUE;
}

class SessionEndFilter final : public QAbstractNativeEventFilter {
public:
    explicit SessionEndFilter(TerminationRequests& requests, int& received)
        : m_requests(requests), m_received(received) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const auto* msg = static_cast<const MSG*>(message);
        // wParam FALSE: the end of the session was called off.
        if (msg->message == WM_ENDSESSION && msg->wParam && m_received == None) {
            // Every top-level window has this message: one request.
            m_received = SessionEnd;
            emit m_requests.endRequested();
        }
        return false; // Qt goes on to its own handling (aboutToQuit)
    }

private:
    TerminationRequests& m_requests;
    int& m_received;
};

SessionEndFilter* filter = nullptr;

} // namespace

TerminationRequests::TerminationRequests() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        filter = new SessionEndFilter(*this, m_received);
        app->installNativeEventFilter(filter);
    }
    consoleAsked = false;
    if (!throughEvent) {
        throughEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ::ResetEvent(throughEvent);
    {
        const std::lock_guard lock(liveMutex);
        live = this;
    }
    // The console's requests reach the GUI thread as a queued call, which sets m_received.
    connect(this, &TerminationRequests::endRequested, this, [this] {
        if (m_received == None) {
            m_received = Console;
        }
    });
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

TerminationRequests::~TerminationRequests() {
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    {
        const std::lock_guard lock(liveMutex);
        live = nullptr;
    }
    if (filter) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(filter);
        }
        delete filter;
        filter = nullptr;
    }
    ::SetEvent(throughEvent);
}

void TerminationRequests::readRequests() {}

void TerminationRequests::endAsRequested() {
    if (m_received == Console) {
        // As the system's own handler ends a console program.
        ::SetEvent(throughEvent);
        ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
    // At the end of the session the system ends the process itself, if it is still there.
}

std::thread startWorkerThread(std::function<void()> run) {
    // Neither request goes to other threads: window messages reach the thread of the window,
    // and the console's the thread the system makes for them.
    return std::thread(std::move(run));
}

} // namespace zeltak
