/*
 * Converts text between UTF-8 and UTF-16, words system errors, builds the descriptors that keep
 * files to the current user, and writes whole buffers to a handle. The user is read from the
 * process token once; its SID feeds the owner check directly and, as text, the security
 * descriptors. Those results are kept in function statics, so a first failure lasts as long as a
 * success would. Failure shows as an empty string, null or false, which callers have to check.
 */
#include "Win32.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <sddl.h>

namespace zeltak {

// Converts in two passes: the first call, given no output buffer, returns the number of UTF-16
// units, the second fills them in. The two bytes of "é" give a length of 1.
std::wstring toWide(std::string_view utf8) {
    // The system call reports a length of zero as an error, so empty text never gets that far.
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string fromWide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    // For CP_UTF8 the last two arguments have to be null; a default character makes the call fail.
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string windowsErrorText(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system makes the buffer and stores its address through the fifth
    // argument, hence the cast of &text. IGNORE_INSERTS leaves placeholders such as %1 as they
    // stand, since no values are passed for them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // A code the system has no message for still gives a text: 12345 would become "error 12345".
    std::wstring words =
        length > 0 && text ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    if (text) {
        ::LocalFree(text);
    }
    // The system's messages end in a line break, which the line they go into has already.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L' ' || words.back() == L'.')) {
        // "Access is denied.\r\n" ends up as "Access is denied", ready to stand inside a longer
        // line.
        words.pop_back();
    }
    const int size = static_cast<int>(words.size());
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, 0, words.data(), size, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, words.data(), size, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

namespace {

// The process's user as the token says; never freed, so that it is still there inside exit()
// after the statics have gone.
const std::vector<unsigned char>* tokenUser() {
    static const std::vector<unsigned char>* const user = [] {
        auto* buffer = new std::vector<unsigned char>();
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return buffer;
        }
        // This first call is expected to fail; it only reports the size needed, as a SID varies in
        // length.
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buffer->resize(size);
        if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer->data(), size, &size)) {
            // An empty buffer is the mark of failure that userSidBytes() looks for.
            buffer->clear();
        }
        ::CloseHandle(token);
        return buffer;
    }();
    return user;
}

// The SID lies in tokenUser()'s buffer, behind the TOKEN_USER that points to it, so it stays valid
// for good and must not be freed.
PSID userSidBytes() {
    const std::vector<unsigned char>* user = tokenUser();
    return user->empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user->data())->User.Sid;
}

} // namespace

const std::wstring& userSid() {
    static const std::wstring* const sid = [] {
        auto* text = new std::wstring();
        wchar_t* converted = nullptr;
        if (PSID bytes = userSidBytes(); bytes && ::ConvertSidToStringSidW(bytes, &converted)) {
            *text = converted;
            ::LocalFree(converted);
        }
        return text;
    }();
    return *sid;
}

bool isOwnerOrAdministration(PSID sid) {
    // Checked first, because EqualSid() is undefined for an invalid SID.
    if (!sid || !::IsValidSid(sid)) {
        return false;
    }
    const PSID user = userSidBytes();
    return (user && ::EqualSid(sid, user)) || ::IsWellKnownSid(sid, WinLocalSystemSid) ||
           ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

namespace {

// Never freed: kept for the life of the process, and still there inside exit().
PSECURITY_DESCRIPTOR madeSecurity(const wchar_t* inheritance) {
    // Without the user's SID a descriptor would shut the user out, so none is made.
    const std::wstring& sid = userSid();
    if (sid.empty()) {
        return nullptr;
    }
    // Protected: nothing the folder above grants comes in.
    const std::wstring ace = std::wstring(L";") + inheritance + L";FA;;;";
    // For "OICI" this reads D:P(A;OICI;FA;;;S-1-5-21-...)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA): full
    // file access for the user, SYSTEM and the Administrators. An empty inheritance leaves that
    // field blank, as in (A;;FA;;;SY).
    const std::wstring sddl = L"D:P(A" + ace + sid + L")(A" + ace + L"SY)(A" + ace + L"BA)";
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &made, nullptr)) {
        return nullptr;
    }
    return made;
}

} // namespace

PSECURITY_DESCRIPTOR privateSecurity(Inheritance inheritance) {
    // OICI: what is made inside a folder inherits the same.
    static const PSECURITY_DESCRIPTOR folder = madeSecurity(L"OICI");
    // The first call makes both descriptors, whichever is asked for. They are shared, so callers
    // must not free them.
    static const PSECURITY_DESCRIPTOR file = madeSecurity(L"");
    return inheritance == Inheritance::ToWhatIsInside ? folder : file;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD, which a larger size would overflow. 2.5 GiB go out as 1, 1
        // and 0.5 GiB.
        constexpr std::size_t Step = 1u << 30;
        const auto size = static_cast<DWORD>(std::min(bytes.size(), Step));
        DWORD written = 0;
        // A success that wrote nothing counts as failure, or the loop would never end.
        if (!::WriteFile(file, bytes.data(), size, &written, nullptr) || written == 0) {
            return false;
        }
        // Advances by what was really written, so a short write goes on from where it stopped.
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace zeltak
