#include "RunLock.h"

#include "Win32.h"

// A byte-range lock (LockFileEx) on the open lock file: the system lets go of it with the
// handle, and of every handle when a process ends in any way. The holder's handle lets others
// read the file (to look at the lock) but not remove it: a held lock file cannot go, nor its
// folder, until its run lets go or ends, so it is always still at its name. The holder
// removes it through its own handle; the handles of those who look share removal.
namespace zeltak {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE asHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool lockWithoutWaiting(HANDLE file, DWORD flags) {
    OVERLAPPED at{};
    return ::LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// The same file by its volume and its number there (GetFileInformationByHandle): the C
// library's fstat() gives no device or inode on Windows.
bool isStillAt(HANDLE held, const std::string& path) {
    const WinHandle named(
        ::CreateFileW(toWide(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return named.isOpen() && ::GetFileInformationByHandle(held, &a) &&
           ::GetFileInformationByHandle(named.get(), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

WinHandle openExisting(const std::string& path) {
    return WinHandle(::CreateFileW(toWide(path).c_str(), GENERIC_READ, ShareAll, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Marks the open file for removal; it goes with its last handle.
bool removeOpen(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

} // namespace

RunLock::~RunLock() {
    letGo();
}

RunLock::Claim RunLock::claim(const std::string& path, std::string& error) {
    letGo();
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = privateSecurity(Inheritance::None);
    WinHandle file(::CreateFileW(toWide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 attributes.lpSecurityDescriptor ? &attributes : nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen()) {
        const DWORD failure = ::GetLastError();
        // ERROR_ACCESS_DENIED also for a name whose removal is pending.
        if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS ||
            failure == ERROR_ACCESS_DENIED) {
            return Claim::Taken;
        }
        error = windowsErrorText(failure);
        return Claim::Failed;
    }
    if (!lockWithoutWaiting(file.get(), LOCKFILE_EXCLUSIVE_LOCK) ||
        !zeltak::isStillAt(file.get(), path)) {
        return Claim::Taken; // another run is looking at it, or has just removed it
    }
    m_handle = reinterpret_cast<std::intptr_t>(file.release());
    return Claim::Claimed;
}

bool RunLock::isStillAt(const std::string& path) const {
    return held() && zeltak::isStillAt(asHandle(m_handle), path);
}

void RunLock::letGo() {
    if (held()) {
        ::CloseHandle(asHandle(m_handle));
        m_handle = NoHandle;
    }
}

void RunLock::removeAndLetGo(const std::string& path) {
    if (held()) {
        // By the handle: the name may be another file's by now.
        if (zeltak::isStillAt(asHandle(m_handle), path)) {
            removeOpen(asHandle(m_handle));
        }
        letGo();
    }
}

bool RunLock::isHeld(const std::string& path) {
    // A shared lock: two runs looking at the same time never keep each other out.
    const WinHandle file = openExisting(path);
    return file.isOpen() && !lockWithoutWaiting(file.get(), 0) &&
           ::GetLastError() == ERROR_LOCK_VIOLATION;
}

void RunLock::removeEndedRun(const std::string& lockPath, const std::string& file) {
    const WinHandle lock(::CreateFileW(toWide(lockPath).c_str(), GENERIC_READ | DELETE, ShareAll,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A sharing violation: a live run holds it.
    if (!lock.isOpen()) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
            ::DeleteFileW(toWide(file).c_str());
        }
        return;
    }
    if (lockWithoutWaiting(lock.get(), LOCKFILE_EXCLUSIVE_LOCK)) {
        ::DeleteFileW(toWide(file).c_str());
        removeOpen(lock.get());
    }
}

} // namespace zeltak
