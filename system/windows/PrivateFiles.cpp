#include "PrivateFiles.h"

#include "Win32.h"

#include <cerrno>
#include <cstring>

#include <aclapi.h>

// Paths are UTF-8 here and UTF-16 at each system call. Privacy is the folder's and the
// file's access list: what is made here lets in only this user, SYSTEM and the
// Administrators (who may read every user's files anyway), whatever the folder above grants.
namespace zeltak {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

SECURITY_ATTRIBUTES privateAttributes(Inheritance inheritance) {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = privateSecurity(inheritance);
    attributes.bInheritHandle = FALSE;
    return attributes;
}

// false (GetLastError() set) when the folder was not made here.
bool makeFolder(const std::string& folder) {
    SECURITY_ATTRIBUTES attributes = privateAttributes(Inheritance::ToWhatIsInside);
    return ::CreateDirectoryW(toWide(folder).c_str(),
                              attributes.lpSecurityDescriptor ? &attributes : nullptr) != 0;
}

// Six characters of a name no other run picks at the same moment: the process id, the clock
// and a count, mixed.
std::string temporaryTail(unsigned attempt) {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    unsigned long long mixed =
        static_cast<unsigned long long>(now.QuadPart) * 6364136223846793005ULL +
        ::GetCurrentProcessId() * 1442695040888963407ULL + attempt;
    std::string tail(TemporaryNameTail, 'a');
    for (char& c : tail) {
        mixed ^= mixed >> 29;
        mixed *= 0xBF58476D1CE4E5B9ULL;
        c = Letters[mixed % (sizeof Letters - 1)];
    }
    return tail;
}

} // namespace

std::string systemPath(const QString& path) {
    return path.toStdString();
}

QString fromSystemPath(const std::string& path) {
    return QString::fromStdString(path);
}

bool nameIsTaken(const std::string& path) {
    if (::GetFileAttributesW(toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool removeFile(const std::string& path) {
    return ::DeleteFileW(toWide(path).c_str()) != 0;
}

std::string systemErrorText(int error) {
    return std::strerror(error);
}

PrivateFolder makePrivateFolder(const std::string& path, MakeParents parents, FollowLink link) {
    if (parents == MakeParents::Yes) {
        // The drive ("C:") or the share ("//server/share") fail to be made, as they are there.
        for (std::size_t at = 1; at < path.size(); ++at) {
            if (isSeparator(path[at]) && !isSeparator(path[at - 1])) {
                makeFolder(path.substr(0, at));
            }
        }
    }
    if (!makeFolder(path) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return {PrivateFolder::Failed, windowsErrorText(::GetLastError())};
    }
    const std::wstring wide = toWide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {PrivateFolder::Failed, windowsErrorText(::GetLastError())};
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (link == FollowLink::No && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        return {PrivateFolder::NotAFolder, windowsErrorText(ERROR_DIRECTORY)};
    }
    // The owner, by the folder itself (a link is followed to it). A file system without
    // owners (FAT) has no one to keep out.
    const DWORD follow = link == FollowLink::Yes ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    const WinHandle folder(::CreateFileW(
        wide.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | follow, nullptr));
    if (!folder.isOpen()) {
        return {PrivateFolder::Failed, windowsErrorText(::GetLastError())};
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (::GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &security) == ERROR_SUCCESS) {
        const bool ours = !owner || isOwnerOrAdministration(owner);
        ::LocalFree(security);
        if (!ours) {
            return {PrivateFolder::OtherUsers, {}};
        }
    }
    return {PrivateFolder::Ready, {}};
}

bool replacePrivateFile(const std::string& path, std::initializer_list<std::string_view> parts,
                        std::string& error) {
    SECURITY_ATTRIBUTES attributes = privateAttributes(Inheritance::None);
    std::wstring temporary;
    WinHandle file;
    for (unsigned attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        temporary = toWide(path + '.' + temporaryTail(attempt));
        file.reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0,
                                 attributes.lpSecurityDescriptor ? &attributes : nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.isOpen() && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (!file.isOpen()) {
        error = windowsErrorText(::GetLastError());
        return false;
    }
    bool written = true;
    for (const std::string_view part : parts) {
        written = written && writeAll(file.get(), part);
    }
    // A full disk or a quota shows at the flush at the latest.
    written = written && ::FlushFileBuffers(file.get());
    DWORD failure = written ? ERROR_SUCCESS : ::GetLastError();
    file.reset();
    // WRITE_THROUGH: returns once the new name is on the disk too.
    if (written && !::MoveFileExW(temporary.c_str(), toWide(path).c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = false;
        failure = ::GetLastError();
    }
    if (!written) {
        ::DeleteFileW(temporary.c_str());
        error = windowsErrorText(failure);
        return false;
    }
    return true;
}

// The files written here carry their own private access list; no earlier version of the
// program left readable logs on Windows.
void makeFilePrivate(const std::string&) {}

} // namespace zeltak
