#include "InstanceChannel.h"

#include "Win32.h"

#include <QWinEventNotifier>

#include <algorithm>
#include <vector>

#include <sddl.h>

// Named pipes, "\\.\pipe\zeltak-<user's SID>-<session>" for slot 0 and "...-<slot>" for the
// others, whose access list lets in this user alone; the lock for picking a slot is a named
// mutex of the session's. A pipe goes with the last handle of the process that made it, so a
// crashed run leaves nothing behind to take over. Overlapped I/O, watched by the event loop
// through QWinEventNotifier, rather than QLocalServer: the program carries no Qt Network.
namespace zeltak {

namespace {

constexpr DWORD ConnectTimeoutMs = 1000;
constexpr DWORD LockTimeoutMs = 5000;
constexpr DWORD PipeBufferBytes = 4096;

// The Windows session this process runs in: one login of a user must not raise the strip of
// another (a second login through Remote Desktop, say).
std::wstring sessionName() {
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return std::to_wstring(session);
}

// Whether the process at the other end runs as this user; the system's word, not the peer's.
bool processIsThisUser(DWORD processId) {
    const WinHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE token = nullptr;
    if (!process.isOpen() || !::OpenProcessToken(process.get(), TOKEN_QUERY, &token)) {
        return false;
    }
    const WinHandle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return false;
    }
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    PSID ours = nullptr;
    if (!::ConvertStringSidToSidW(userSid().c_str(), &ours)) {
        return false;
    }
    const bool same = ::EqualSid(sid, ours) != 0;
    ::LocalFree(ours);
    return same;
}

// An access list for this user alone: not even the Administrators may listen or send here.
struct UserOnly {
    UserOnly() {
        const std::wstring sddl = L"D:P(A;;GA;;;" + userSid() + L")";
        attributes.nLength = sizeof attributes;
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                sddl.c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr)) {
            made = true;
        }
    }
    ~UserOnly() { ::LocalFree(attributes.lpSecurityDescriptor); }
    UserOnly(const UserOnly&) = delete;
    UserOnly& operator=(const UserOnly&) = delete;

    SECURITY_ATTRIBUTES attributes{};
    bool made = false;
};

// One pipe with one overlapped operation (a connect or a read) under way at a time.
struct Pipe {
    Pipe() {
        event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        overlapped.hEvent = event.get();
    }
    ~Pipe() { close(); }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // The operation's buffers must live until the system is done with them.
    void close() {
        notifier.reset();
        if (handle.isOpen()) {
            if (busy) {
                DWORD done = 0;
                ::CancelIoEx(handle.get(), &overlapped);
                ::GetOverlappedResult(handle.get(), &overlapped, &done, TRUE);
                busy = false;
            }
            ::DisconnectNamedPipe(handle.get());
            handle.reset();
        }
    }

    WinHandle handle;
    WinHandle event;
    OVERLAPPED overlapped{};
    bool busy = false;
    std::unique_ptr<QWinEventNotifier> notifier;
    char buffer[InstanceChannel::MaxLineBytes];
    QByteArray pending;
};

} // namespace

struct InstanceChannel::Private {
    explicit Private(InstanceChannel& channel) : q(channel) {}

    std::wstring pipeName(int slot) const {
        return slot == 0 ? base : base + L'-' + std::to_wstring(slot);
    }
    bool makeListener(bool first);
    void waitForClient();
    void acceptClient();
    void readLines(Pipe* client);
    void dropClient(Pipe* client);

    InstanceChannel& q;
    // The name of slot 0's pipe; empty when the channel is not available.
    std::wstring base;
    WinHandle slotLock;
    bool slotLockHeld = false;
    std::wstring listening;
    std::unique_ptr<Pipe> listener;
    std::vector<std::unique_ptr<Pipe>> clients;
};

// first: the pipe is made anew, and fails where someone has a pipe of that name already.
bool InstanceChannel::Private::makeListener(bool first) {
    const UserOnly security;
    if (!security.made) {
        return false;
    }
    auto pipe = std::make_unique<Pipe>();
    pipe->handle.reset(::CreateNamedPipeW(
        listening.c_str(),
        PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, 0, PipeBufferBytes, 0,
        const_cast<SECURITY_ATTRIBUTES*>(&security.attributes)));
    if (!pipe->handle.isOpen() || !pipe->event.isOpen()) {
        return false;
    }
    listener = std::move(pipe);
    waitForClient();
    return true;
}

void InstanceChannel::Private::waitForClient() {
    Pipe& pipe = *listener;
    if (::ConnectNamedPipe(pipe.handle.get(), &pipe.overlapped)) {
        pipe.busy = true;
    } else {
        const DWORD error = ::GetLastError();
        pipe.busy = error == ERROR_IO_PENDING;
        if (!pipe.busy) {
            // ERROR_PIPE_CONNECTED: a client came between making the pipe and waiting for
            // one. Anything else (a client that came and went) is found out by the read.
            ::SetEvent(pipe.event.get());
        }
    }
    pipe.notifier = std::make_unique<QWinEventNotifier>(pipe.event.get());
    QObject::connect(pipe.notifier.get(), &QWinEventNotifier::activated, &q,
                     [this] { acceptClient(); });
}

void InstanceChannel::Private::acceptClient() {
    std::unique_ptr<Pipe> client = std::move(listener);
    DWORD done = 0;
    const bool connected =
        !client->busy ||
        ::GetOverlappedResult(client->handle.get(), &client->overlapped, &done, FALSE);
    client->busy = false;
    // From within its own signal: it goes later, and hears nothing more meanwhile.
    client->notifier->setEnabled(false);
    client->notifier.release()->deleteLater();
    // The next one may come while this one is read.
    if (!makeListener(false)) {
        listener.reset();
    }
    if (!connected) {
        return; // gone before it was taken
    }
    client->notifier = std::make_unique<QWinEventNotifier>(client->event.get());
    Pipe* raw = client.get();
    QObject::connect(raw->notifier.get(), &QWinEventNotifier::activated, &q,
                     [this, raw] { readLines(raw); });
    clients.push_back(std::move(client));
    // The first read is started as if one had just ended with nothing.
    readLines(raw);
}

void InstanceChannel::Private::readLines(Pipe* client) {
    DWORD got = 0;
    if (client->busy) {
        client->busy = false;
        if (!::GetOverlappedResult(client->handle.get(), &client->overlapped, &got, FALSE)) {
            dropClient(client); // the sender hung up
            return;
        }
    }
    client->pending.append(client->buffer, got);
    qsizetype end;
    while ((end = client->pending.indexOf('\n')) >= 0) {
        const QByteArray line = client->pending.first(end);
        client->pending.remove(0, end + 1);
        emit q.lineReceived(line);
    }
    if (client->pending.size() > MaxLineBytes) {
        dropClient(client);
        return;
    }
    // Whether it ends now or later, the event tells.
    if (!::ReadFile(client->handle.get(), client->buffer, sizeof client->buffer, nullptr,
                    &client->overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        dropClient(client);
        return;
    }
    client->busy = true;
}

void InstanceChannel::Private::dropClient(Pipe* client) {
    const auto found = std::find_if(clients.begin(), clients.end(),
                                    [client](const auto& c) { return c.get() == client; });
    if (found == clients.end()) {
        return;
    }
    // Called from the notifier's own signal: it goes once that has returned.
    client->notifier->setEnabled(false);
    client->notifier.release()->deleteLater();
    clients.erase(found);
}

InstanceChannel::SlotChoice::SlotChoice(InstanceChannel& channel) : m_channel(channel) {
    if (!m_channel.isAvailable()) {
        return;
    }
    Private& d = *m_channel.d;
    const UserOnly security;
    // A mutex of another user's by that name is refused: it is not waited for.
    d.slotLock.reset(::CreateMutexW(
        security.made ? const_cast<SECURITY_ATTRIBUTES*>(&security.attributes) : nullptr, FALSE,
        (L"Local\\zeltak-" + userSid() + L"-slots").c_str()));
    if (!d.slotLock.isOpen()) {
        return;
    }
    // WAIT_ABANDONED: its holder ended without letting go, and it is ours now.
    const DWORD waited = ::WaitForSingleObject(d.slotLock.get(), LockTimeoutMs);
    d.slotLockHeld = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

InstanceChannel::SlotChoice::~SlotChoice() {
    Private& d = *m_channel.d;
    if (d.slotLockHeld) {
        ::ReleaseMutex(d.slotLock.get());
        d.slotLockHeld = false;
    }
    d.slotLock.reset();
}

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(*this)) {
    if (!userSid().empty()) {
        d->base = L"\\\\.\\pipe\\zeltak-" + userSid() + L'-' + sessionName();
    }
}

InstanceChannel::~InstanceChannel() {
    stopListening();
}

bool InstanceChannel::isAvailable() const {
    return !d->base.empty();
}

QString InstanceChannel::refusedPlace() const {
    return {};
}

bool InstanceChannel::reaches(int slot, const QByteArray& line) {
    if (!isAvailable()) {
        return false;
    }
    const std::wstring name = d->pipeName(slot);
    WinHandle pipe;
    const ULONGLONG deadline = ::GetTickCount64() + ConnectTimeoutMs;
    for (;;) {
        // SECURITY_IDENTIFICATION: whoever listens may learn who sends, not act as them.
        pipe.reset(::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                 nullptr));
        if (pipe.isOpen()) {
            break;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return false; // no one listens there
        }
        if (error == ERROR_ACCESS_DENIED) {
            return false; // another user's: not one of our strips
        }
        const ULONGLONG now = ::GetTickCount64();
        if (error != ERROR_PIPE_BUSY || now >= deadline) {
            // Busy for longer than we wait: it may be an instance too busy to take the
            // connection, and taking its slot would leave it unreachable.
            return true;
        }
        ::WaitNamedPipeW(name.c_str(), static_cast<DWORD>(deadline - now));
    }
    ULONG server = 0;
    if (!::GetNamedPipeServerProcessId(pipe.get(), &server) || !processIsThisUser(server)) {
        return false;
    }
    if (!line.isEmpty()) {
        // The instance cannot come to the front by itself: Windows lets only the process in
        // front, or one it allows, bring a window there.
        ::AllowSetForegroundWindow(server);
        const QByteArray bytes = line + '\n';
        DWORD written = 0;
        ::WriteFile(pipe.get(), bytes.constData(), static_cast<DWORD>(bytes.size()), &written,
                    nullptr);
    }
    return true;
}

bool InstanceChannel::listen(int slot) {
    if (!isAvailable()) {
        return false;
    }
    stopListening();
    d->listening = d->pipeName(slot);
    if (!d->makeListener(true)) {
        d->listening.clear();
        return false;
    }
    return true;
}

void InstanceChannel::stopListening() {
    d->clients.clear();
    d->listener.reset();
    d->listening.clear();
}

} // namespace zeltak
