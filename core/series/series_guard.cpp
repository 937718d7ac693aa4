// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/series_guard.h"

#include "core/platform/digest.h"
#include "core/platform/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

std::string SeriesTag(const std::string& name) {
    Digest digest;
    const std::string entry = EntryName(name);
    digest.Update(entry.data(), entry.size());
    return digest.Hex().substr(0, 16);
}

namespace {

std::string lockPath(const std::string& name) { return FolderOf(name) + TemporaryPrefix(SeriesTag(name)) + "lock"; }

// Opens the lock file, never through a link and never waiting on a FIFO; creates it
// when missing. An existing file that this user may open but not create over (a
// sticky folder's protection of another user's file) is opened as it is.
int openLock(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || (errno != EACCES && errno != EPERM)) return fd;
    const int createError = errno;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Missing after all: creating it was what failed.
    if (fd < 0 && errno == ENOENT) errno = createError;
    return fd;
}

bool folderWritable(const std::string& path) {
    return ::faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

SeriesLock::SeriesLock(const std::string& name) : path_(lockPath(name)) {
    // The lock file is deleted when the run ends, so a run may lock a file that
    // the last holder has just deleted: it tries again until the file it locked
    // is the one under the name.
    for (;;) {
        fd_ = openLock(path_);
        if (fd_ < 0) {
            const int err = errno;
            // No folder, or one this user cannot write: no run of ours can write
            // there, and the run's own checks say so where it matters.
            if (err == ENOENT || err == ENOTDIR || err == EROFS ||
                ((err == EACCES || err == EPERM) && !folderWritable(path_))) {
                state_ = State::Held;
                return;
            }
            // A link (ELOOP), a folder (EISDIR), another user's file we may not open, or
            // one another program holds a lease on (EWOULDBLOCK).
            if (err == ELOOP || err == EISDIR || err == EACCES || err == EPERM || err == ENXIO || err == EWOULDBLOCK)
                return;
            throw FileError("create the lock", path_, err);
        }
        TellDiskStep(DiskStep::Kind::OpenLock, path_);
        struct stat locked;
        if (::fstat(fd_, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        int rc;
        do {
            rc = ::flock(fd_, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            if (err == EWOULDBLOCK) {
                state_ = State::InUse;
                return;
            }
            // A file system without locks: a run without it could lose data.
            return;
        }
        struct stat named;
        if (::lstat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            state_ = State::Held;
            return;
        }
        ::close(fd_);
    }
}

SeriesLock::~SeriesLock() {
    if (fd_ < 0) return;
    // Deleted while still locked, so that no run can lock it in between. A lock
    // file that stays (a folder that lost its write permission, another user's
    // file in a sticky folder) does no harm.
    (void)::unlink(path_.c_str());
    ::close(fd_);
}

std::string SeriesLock::Refusal(const std::string& inUse) const {
    if (state_ == State::InUse) return inUse;
    return "The lock file '" + path_ +
           "' cannot be used: a link, a FIFO, a folder or another user's file has its name. Remove it, then try again.";
}

bool LockedByARun(const std::string& name) {
    int fd;
    do {
        fd = ::open(lockPath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false; // no lock file: no run holds it
    int rc;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    // Closing lets go of the shared lock at once; a run that tried for its own in
    // these microseconds found it taken, as if another run had held it.
    ::close(fd);
    return held;
}

bool SameLock(const std::string& a, const std::string& b) {
    if (SeriesTag(a) != SeriesTag(b)) return false;
    struct stat x, y;
    return ::stat(FolderOf(a).c_str(), &x) == 0 && ::stat(FolderOf(b).c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

std::string SeriesInUseMessage(const std::string& partBaseName) {
    return "The split files of '" + EntryName(partBaseName) +
           "' are in use by another split or join. Wait until it has ended, then try again.";
}

std::string FileInUseMessage(const std::string& path) {
    return "'" + path + "' is in use by another split or join. Wait until it has ended, then try again.";
}

void RemoveLeftoverTemporaries(const std::string& name) {
    const std::string prefix = TemporaryPrefix(SeriesTag(name));
    std::error_code error;
    for (std::filesystem::directory_iterator it(FolderOf(name), error), end; !error && it != end;
         it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) continue;
        std::error_code ignored;
        // Only regular files: a link or folder of that name is not ours.
        if (it->symlink_status(ignored).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(it->path(), ignored);
    }
}

std::optional<std::string> TakeRunLock(std::optional<SeriesLock>& lock, const std::string& name,
                                       const std::string& inUse) {
    lock.emplace(name);
    if (!lock->held()) return lock->Refusal(inUse);
    RemoveLeftoverTemporaries(name);
    return std::nullopt;
}

} // namespace kestrova
