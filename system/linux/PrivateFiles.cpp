/*
 * Creates and checks folders and files that only their owner may open, and converts paths between
 * Qt strings and the kernel's bytes. Failures come back as a status or as false, with the errno
 * text where one is kept. A folder is made first and examined afterwards, so one that already
 * existed passes the same checks as a new one. File contents go to a temporary file that takes the
 * final name only once complete.
 */
#include "PrivateFiles.h"

#include "FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltak {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take only part: 4 of 10 bytes leaves 6 for the next turn.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// false (errno set) when the folder was not made here.
bool makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) {
        return false;
    }
    ::chmod(folder.c_str(), 0700); // the umask may have taken bits away
    return true;
}

} // namespace

// The file name's bytes in the locale's encoding, as the kernel keeps them.
std::string systemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString fromSystemPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Errors other than ENOENT count as taken, and so does a dangling symlink, since lstat does not
// follow it.
bool nameIsTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::string systemErrorText(int error) {
    return std::strerror(error);
}

PrivateFolder makePrivateFolder(const std::string& path, MakeParents parents, FollowLink link) {
    if (parents == MakeParents::Yes) {
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            // For "/a/b/c" this makes "/a" and "/a/b"; results are ignored because existing
            // parents are normal.
            makeFolder(path.substr(0, slash));
        }
    }
    if (!makeFolder(path) && errno != EEXIST) {
        return {PrivateFolder::Failed, systemErrorText(errno)};
    }
    struct stat info {};
    // Without following, a symlink is seen as itself and ends as NotAFolder.
    const int looked =
        link == FollowLink::Yes ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (looked != 0) {
        return {PrivateFolder::Failed, systemErrorText(errno)};
    }
    if (!S_ISDIR(info.st_mode)) {
        return {PrivateFolder::NotAFolder, systemErrorText(ENOTDIR)};
    }
    if (info.st_uid != ::geteuid()) {
        return {PrivateFolder::OtherUsers, {}};
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
        return {PrivateFolder::Failed, systemErrorText(errno)};
    }
    return {PrivateFolder::Ready, {}};
}

bool replacePrivateFile(const std::string& path, std::initializer_list<std::string_view> parts,
                        std::string& error) {
    // Beside the target, so that the rename stays within one file system.
    std::string temporary = path + '.' + std::string(TemporaryNameTail, 'X');
    const FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        error = systemErrorText(errno);
        return false;
    }
    // mkostemp's 0600 is what the umask leaves of it.
    bool written = ::fchmod(fd.get(), 0600) == 0;
    for (const std::string_view part : parts) {
        written = written && writeAll(fd.get(), part);
    }
    if (!written || !synced(fd.get()) || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved because unlink may overwrite errno.
        const int saved = errno;
        ::unlink(temporary.c_str());
        error = systemErrorText(saved);
        return false;
    }
    // The rename itself on disk too.
    const std::size_t slash = path.rfind('/');
    // "notes" gives ".", "/notes" gives "/", "/a/notes" gives "/a".
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place, so failing to open the folder is no error.
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
    return true;
}

void makeFilePrivate(const std::string& path) {
    struct stat info {};
    // Mode 0640 becomes 0600, while 0400 stays; symlinks and other users' files are left alone.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0) {
        ::chmod(path.c_str(), 0600);
    }
}

} // namespace zeltak
