#include "FileReplace.h"

#include "Win32.h"

#include <QDir>

namespace zeltak {

namespace {

// Where the folder refuses a new file but the file itself may be written (a shared folder):
// the file is rewritten in place, as editors do.
bool rewriteInPlace(const std::wstring& path, std::string_view bytes) {
    const WinHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.isOpen() && writeAll(file.get(), bytes) && ::SetEndOfFile(file.get()) &&
           ::FlushFileBuffers(file.get());
}

} // namespace

bool replaceFile(const QString& path, std::string_view bytes) {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        return false;
    }
    const std::wstring target = QDir::toNativeSeparators(path).toStdWString();
    // Beside the file, so that the move below stays on its volume and is one step.
    std::wstring temporary;
    WinHandle file;
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        temporary = target + L'.' + std::to_wstring(::GetCurrentProcessId()) + L'-' +
                    std::to_wstring(::GetTickCount64() + static_cast<unsigned>(attempt)) + L".new";
        file.reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.isOpen() && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (!file.isOpen()) {
        return ::GetLastError() == ERROR_ACCESS_DENIED &&
               ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
               rewriteInPlace(target, bytes);
    }
    // A full disk or a quota shows at the flush at the latest.
    bool done = writeAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
    file.reset();
    // WRITE_THROUGH: returns once the new name is on the disk too.
    done = done && ::MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!done) {
        ::DeleteFileW(temporary.c_str());
    }
    return done;
}

} // namespace zeltak
