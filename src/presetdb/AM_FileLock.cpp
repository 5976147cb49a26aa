// The database lock file.
#include "presetdb/AM_FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool AM_FileLock::tryOnce() {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool AM_FileLock::lock() {
    if (held()) return false;
    if (path_.empty()) return heldInMemory_ = true;
    // The last holder deletes the file: a lock taken on a file that was deleted (or replaced)
    // meanwhile protects nothing, so it is checked against the path and tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!tryOnce()) return false;
        struct stat locked {
        }, named{};
        if (::fstat(fd_, &locked) == 0 && ::stat(path_.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
            return true;
        ::close(fd_);
        fd_ = -1;
    }
    return false;
}

void AM_FileLock::unlock() {
    heldInMemory_ = false;
    if (fd_ < 0) return;
    // Deleted while still locked, so nobody can lock the old file and find the path naming it.
    ::unlink(path_.c_str());
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}
