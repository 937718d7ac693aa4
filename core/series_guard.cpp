#include "core/series_guard.h"

#include "core/digest.h"
#include "core/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

std::string SeriesTag(const std::string& partBaseName) {
    Digest digest;
    const std::string name = EntryName(partBaseName);
    digest.Update(name.data(), name.size());
    return digest.Hex().substr(0, 16);
}

SeriesLock::SeriesLock(const std::string& partBaseName)
    : path_(FolderOf(partBaseName) + TemporaryPrefix(SeriesTag(partBaseName)) + "lock") {
    // The lock file is deleted when the run ends, so a run may lock a file that
    // the last holder has just deleted: it tries again until the file it locked
    // is the one under the name.
    for (;;) {
        do {
            fd_ = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            if (errno == EROFS || errno == EACCES || errno == EPERM) {
                held_ = true;
                return;
            }
            throw FileError("create the lock", path_, errno);
        }
        int rc;
        do {
            rc = ::flock(fd_, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            if (err == EWOULDBLOCK) return;
            throw FileError("lock", path_, err);
        }
        struct stat locked, named;
        if (::fstat(fd_, &locked) == 0 && ::lstat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            held_ = true;
            return;
        }
        ::close(fd_);
    }
}

SeriesLock::~SeriesLock() {
    if (fd_ < 0) return;
    // Deleted while still locked, so that no run can lock it in between. A lock
    // file that stays (a folder that lost its write permission) does no harm.
    (void)::unlink(path_.c_str());
    ::close(fd_);
}

std::string SeriesInUseMessage(const std::string& partBaseName) {
    return "The split files of '" + EntryName(partBaseName) +
           "' are in use by another split or join. Wait until it has ended, then try again.";
}

void RemoveLeftoverTemporaries(const std::string& partBaseName) {
    const std::string prefix = TemporaryPrefix(SeriesTag(partBaseName));
    std::error_code error;
    for (std::filesystem::directory_iterator it(FolderOf(partBaseName), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        std::error_code ignored;
        // Only regular files: a link or folder of that name is not ours.
        if (it->symlink_status(ignored).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace kestrova
