#include "FileRead.h"

#include "Win32.h"

#include <QDir>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace zeltak {

namespace {

bool sameLetters(std::wstring_view a, std::wstring_view b) {
    const auto upper = [](wchar_t c) {
        return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](wchar_t x, wchar_t y) { return upper(x) == upper(y); });
}

// A name of the system's devices rather than of a file: "\\.\pipe\...", "\\.\COM1", or a
// reserved name such as "CON" or "nul.txt" in any folder. Opening one may connect to a pipe
// or wait on a device, so it is turned away before anything is opened.
bool isDeviceName(const std::wstring& path) {
    if (path.size() >= 4 && (path[0] == L'\\' || path[0] == L'/') &&
        (path[1] == L'\\' || path[1] == L'/') && (path[2] == L'.' || path[2] == L'?') &&
        (path[3] == L'\\' || path[3] == L'/')) {
        // "\\?\C:\..." names a file without the system's changes to the path; the rest of
        // that space, and all of "\\.\", is devices.
        const bool drivePath = path[2] == L'?' && path.size() >= 7 && path[5] == L':' &&
                               (path[6] == L'\\' || path[6] == L'/');
        const bool uncPath = path[2] == L'?' && sameLetters(path.substr(4, 4), L"UNC\\");
        return !drivePath && !uncPath;
    }
    const std::size_t slash = path.find_last_of(L"\\/:");
    std::wstring_view name(path);
    name.remove_prefix(slash == std::wstring::npos ? 0 : slash + 1);
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') {
        name.remove_suffix(1);
    }
    for (const wchar_t* reserved : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (sameLetters(name, reserved)) {
            return true;
        }
    }
    return name.size() == 4 &&
           (sameLetters(name.substr(0, 3), L"COM") || sameLetters(name.substr(0, 3), L"LPT")) &&
           name[3] >= L'0' && name[3] <= L'9';
}

// The path as the system takes it; nullopt for a name no file can have.
std::optional<std::wstring> fileName(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(path).toStdWString();
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY || error == ERROR_BAD_NETPATH ||
           error == ERROR_BAD_NET_NAME;
}

// What an open handle is: a file on a disk, or something else (a pipe, a console, a device).
PathKind kindOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) {
        return PathKind::NotAFile;
    }
    return info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::NotAFile
                                                            : PathKind::RegularFile;
}

} // namespace

PathKind pathKind(const QString& path) {
    const std::optional<std::wstring> name = fileName(path);
    if (!name) {
        return PathKind::NoFile;
    }
    if (isDeviceName(*name)) {
        return PathKind::NotAFile;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(name->c_str(), GetFileExInfoStandard, &data)) {
        return isMissing(::GetLastError()) ? PathKind::NoFile : PathKind::Unknown;
    }
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        return PathKind::NotAFile;
    }
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return PathKind::RegularFile;
    }
    // A link: what it leads to.
    const WinHandle file(::CreateFileW(
        name->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.isOpen()) {
        return isMissing(::GetLastError()) ? PathKind::NoFile : PathKind::Unknown;
    }
    return kindOf(file.get());
}

FileBytes readRegularFile(const QString& path, std::size_t limit) {
    FileBytes result;
    if (pathKind(path) != PathKind::RegularFile) {
        return result;
    }
    // Others may go on writing, replacing or removing the file meanwhile, as on Linux.
    const WinHandle file(::CreateFileW(fileName(path)->c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen()) {
        result.status = isMissing(::GetLastError()) ? ReadStatus::NoFile : ReadStatus::Unreadable;
        return result;
    }
    // Should the path have turned into a link to something else after the look.
    if (kindOf(file.get()) != PathKind::RegularFile) {
        return result;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) {
        result.status = ReadStatus::Unreadable;
        return result;
    }
    // The size is only a hint (a file may grow while it is read): the limit is checked on
    // what is read as well.
    if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > limit) {
        result.status = ReadStatus::TooLarge;
        return result;
    }
    std::string& bytes = result.bytes;
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    while (true) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            bytes = std::string();
            result.status = ReadStatus::Unreadable;
            return result;
        }
        if (got == 0) {
            break;
        }
        if (got > limit - bytes.size()) {
            bytes = std::string();
            result.status = ReadStatus::TooLarge;
            return result;
        }
        if (got > bytes.capacity() - bytes.size()) {
            // Doubling, but never past the limit.
            bytes.reserve(std::min(limit, std::max(bytes.size() + got, 2 * bytes.capacity())));
        }
        bytes.append(buffer, got);
    }
    result.status = ReadStatus::Ok;
    return result;
}

} // namespace zeltak
