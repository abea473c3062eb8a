#include "RunLock.h"

#include "FileDescriptor.h"
#include "PrivateFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// flock(2): the kernel drops the lock with the last descriptor of the open file, so a process
// that ends in any way lets go of it.
namespace zeltak {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isStillAt(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(held, named);
}

FileDescriptor openExisting(const std::string& path) {
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
}

} // namespace

RunLock::~RunLock() {
    letGo();
}

RunLock::Claim RunLock::claim(const std::string& path, std::string& error) {
    letGo();
    FileDescriptor fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST) {
            return Claim::Taken;
        }
        error = systemErrorText(errno);
        return Claim::Failed;
    }
    if (::fchmod(fd.get(), 0600) != 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
        !zeltak::isStillAt(fd.get(), path)) {
        return Claim::Taken; // another run is looking at it, or has just removed it
    }
    m_handle = fd.release();
    return Claim::Claimed;
}

bool RunLock::isStillAt(const std::string& path) const {
    return held() && zeltak::isStillAt(static_cast<int>(m_handle), path);
}

void RunLock::letGo() {
    if (held()) {
        ::close(static_cast<int>(m_handle));
        m_handle = NoHandle;
    }
}

void RunLock::removeAndLetGo(const std::string& path) {
    if (held()) {
        ::unlink(path.c_str());
        letGo();
    }
}

bool RunLock::isHeld(const std::string& path) {
    // A shared lock: two runs looking at the same time never keep each other out.
    const FileDescriptor fd = openExisting(path);
    return fd.get() >= 0 && ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

void RunLock::removeEndedRun(const std::string& lockPath, const std::string& file) {
    const FileDescriptor fd = openExisting(lockPath);
    if (fd.get() < 0) {
        ::unlink(file.c_str());
        return;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        ::unlink(file.c_str());
        ::unlink(lockPath.c_str());
    }
}

} // namespace zeltak
