#include "kerfpilot/base/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A holder that exits removes the file while it still holds the lock: whoever opened the old file
// just before then locks a file no longer in the folder, and must open the new one.
bool StillInFolder(int fd, const std::filesystem::path& file) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(file.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

InstanceLock::~InstanceLock() {
    Release();
}

InstanceLock::Result InstanceLock::Take(const std::filesystem::path& file) {
    Release();
    // A few rounds cover stations that start and exit on the folder meanwhile.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = std::error_code(errno, std::generic_category());
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int cause = errno;
            ::close(fd);
            if (cause == EWOULDBLOCK) {
                return Result::HeldElsewhere;
            }
            error_ = std::error_code(cause, std::generic_category());
            return Result::Failed;
        }
        if (StillInFolder(fd, file)) {
            fd_ = fd;
            file_ = file;
            error_.clear();
            return Result::Taken;
        }
        ::close(fd);
    }
    return Result::HeldElsewhere;
}

void InstanceLock::Release() {
    if (fd_ < 0) {
        return;
    }
    ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
}
