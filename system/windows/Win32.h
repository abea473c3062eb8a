#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <windows.h>

// What the Windows services here share: UTF-8 at their edges, UTF-16 to the system, handles
// that close however a scope ends, the system's words for its errors, and the user the
// process runs as. Only plain Win32 calls: all of it also works inside exit().
namespace zeltak {

std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view wide);

// The system's words for a Win32 error code, in the ANSI code page, as the program's other
// lines on stderr are written (QString::toLocal8Bit()).
std::string windowsErrorText(DWORD error);

// Writes all of bytes to the file, in pieces WriteFile takes; false at the first that fails.
bool writeAll(HANDLE file, std::string_view bytes);

// Owns a Win32 handle: INVALID_HANDLE_VALUE and null own nothing.
class WinHandle {
public:
    WinHandle() = default;
    explicit WinHandle(HANDLE handle) : m_handle(handle) {}
    ~WinHandle() { reset(); }
    WinHandle(const WinHandle&) = delete;
    WinHandle& operator=(const WinHandle&) = delete;
    WinHandle(WinHandle&& other) noexcept : m_handle(other.release()) {}
    WinHandle& operator=(WinHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (isOpen()) {
            ::CloseHandle(m_handle);
        }
        m_handle = handle;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// The user this process runs as, as a SID in its string form ("S-1-5-21-..."); empty when the
// system does not say.
const std::wstring& userSid();
// Whether sid is this process's user, SYSTEM or the Administrators group: the ones that may
// read every file of the user's anyway.
bool isOwnerOrAdministration(PSID sid);

// A security descriptor that lets only this user (and SYSTEM and the Administrators, who may
// read every user's files anyway) in; for a folder, what is made inside inherits it. Null when
// none could be made.
enum class Inheritance { None, ToWhatIsInside };
PSECURITY_DESCRIPTOR privateSecurity(Inheritance inheritance);

} // namespace zeltak
