// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

FileError::FileError(const std::string& action, const std::string& path, int err)
    : std::runtime_error("cannot " + action + " '" + path + "': " + std::strerror(err)),
      code_(err), action_(action), path_(path) {}

namespace {

std::mutex watcherMutex;
DiskStepWatcher watcher; // guarded by watcherMutex; empty but in tests
std::atomic<bool> watching{false};
// Steps are told one at a time, so that a watcher sees them in the order they
// were taken; recursive, for a watcher that takes a step itself.
std::recursive_mutex tellingMutex;

} // namespace

int TellDiskStep(DiskStep::Kind kind, const std::string& path) {
    // Cheap when no one watches: a run tells a few steps per split file.
    if (!watching.load(std::memory_order_acquire)) return 0;
    const std::lock_guard<std::recursive_mutex> telling(tellingMutex);
    DiskStepWatcher current;
    {
        const std::lock_guard<std::mutex> lock(watcherMutex);
        if (!watcher) return 0;
        current = watcher;
    }
    return current(DiskStep{kind, path});
}

DiskStepWatcher WatchDiskSteps(DiskStepWatcher next) {
    const std::lock_guard<std::mutex> lock(watcherMutex);
    std::swap(watcher, next);
    watching.store(static_cast<bool>(watcher), std::memory_order_release);
    return next;
}

static int openOrThrow(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileError("open", path, errno);
    return fd;
}

File File::OpenRead(const std::string& path) {
    File f(openOrThrow(path, O_RDONLY), path);
    struct stat st;
    // Reading a folder "works" on some systems and fails late on others; refuse it here.
    if (::fstat(f.fd_, &st) == 0 && S_ISDIR(st.st_mode)) f.fail("read", EISDIR);
    return f;
}

File File::OpenWrite(const std::string& path) { return File(openOrThrow(path, O_WRONLY | O_CREAT), path); }

File File::OpenExistingRegular(const std::string& path) {
    File f(openOrThrow(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK), path);
    if (!f.IsRegular()) f.fail("open", EINVAL);
    return f;
}

File File::OpenRegularToRead(const std::string& path) {
    File f(openOrThrow(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK), path);
    if (!f.IsRegular()) f.fail("open", EINVAL);
    return f;
}

File File::Duplicate() const {
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) fail("open again", errno);
    return File(fd, path_);
}

void File::Rename(const std::string& to) {
    RenameFile(path_, to);
    path_ = to;
}

File File::OpenToSync(const std::string& path, const std::string& shownAs) {
    return File(openOrThrow(path, O_RDONLY), shownAs);
}

File File::OpenFolder(const std::string& path) { return File(openOrThrow(path, O_RDONLY | O_DIRECTORY), path); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string EntryName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string TemporaryPrefix(const std::string& tag) { return ".kestrova-" + (tag.empty() ? "" : tag + "-"); }

File File::CreateTemporaryBeside(const std::string& path, const std::string& tag,
                                 void (*naming)(const std::string&) noexcept) {
    static const char digits[] = "0123456789abcdef";
    for (int attempt = 0;; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != sizeof random) throw FileError("create a name beside", path, errno);
        std::string name = FolderOf(path) + TemporaryPrefix(tag);
        for (unsigned char r : random) {
            name += digits[r >> 4];
            name += digits[r & 15];
        }
        name += ".tmp";
        if (naming) naming(name);
        int fd;
        do {
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) return File(fd, name);
        // Another file took this name first: try another, a few times.
        if (errno != EEXIST || attempt == 10) throw FileError("create a file beside", path, errno);
    }
}

File File::CreateUnnamedIn(const std::string& folder) {
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return File(fd, folder);
    // EISDIR: a kernel that does not know O_TMPFILE; EOPNOTSUPP: a file system.
    if (errno != EOPNOTSUPP && errno != EISDIR) throw FileError("create a file in", folder, errno);
    File named = CreateTemporaryBeside(folder + "x");
    DeleteFile(named.path());
    return named;
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

// A close error here has nowhere to go: the file is being abandoned on an error
// path already, and Close() is the call that reports.
File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

void File::fail(const char* action, int err) const { throw FileError(action, path_, err); }

std::int64_t File::Length() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail("measure", errno);
    return st.st_size;
}

void File::Seek(std::int64_t offset) {
    if (::lseek(fd_, offset, SEEK_SET) < 0) fail("seek in", errno);
}

// Reads until `n` bytes are in or the file ends, each call through `once(done)`;
// sets `error` and stops when a call fails other than by an interruption.
template <typename Once> static std::size_t readUntilFull(std::size_t n, Once once, int& error) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = once(done);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t File::ReadAt(char* buffer, std::size_t n, std::int64_t offset) const {
    int error = 0;
    const std::size_t done = readUntilFull(n, [&](std::size_t at) {
        return ::pread(fd_, buffer + at, n - at, offset + static_cast<std::int64_t>(at));
    }, error);
    if (error) fail("read", error);
    return done;
}

std::size_t File::ReadFull(char* buffer, std::size_t n) {
    int error = 0;
    const std::size_t done = readUntilFull(n, [&](std::size_t at) { return ::read(fd_, buffer + at, n - at); }, error);
    if (error) fail("read", error);
    return done;
}

void File::WriteAll(const char* buffer, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t put = ::write(fd_, buffer + done, n - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            fail("write", errno);
        }
        if (put == 0) fail("write", ENOSPC);
        done += static_cast<std::size_t>(put);
    }
}

std::size_t File::CopyTo(File& out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::copy_file_range(fd_, nullptr, out.fd_, nullptr, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Not possible for this pair of files (another file system, an old
            // kernel, a special file): not a failure, the caller reads and writes.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF)
                return done;
            // A full disk or a file too large is the written file's failure.
            if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) out.fail("write", errno);
            fail("copy from", errno);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void File::CutTo(std::int64_t length) {
    // A file no longer than `length` is left alone, not truncated to its own size:
    // ext4 flushes a file truncated to nothing as it is closed, which would cost
    // every new split file a write to disk while the split runs.
    if (Length() <= length) return;
    int rc;
    do {
        rc = ::ftruncate(fd_, length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) fail("truncate", errno);
}

void File::SyncData() {
    struct stat st;
    const bool folder = ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode);
    if (!folder) TellDiskStep(DiskStep::Kind::SyncBegun, path_);
    int err = ::fdatasync(fd_) == 0 ? 0 : errno;
    if (const int injected = TellDiskStep(folder ? DiskStep::Kind::SyncFolder : DiskStep::Kind::SyncData, path_))
        err = injected;
    // EINVAL: a file system that has nothing to wait for.
    if (err != 0 && err != EINVAL) fail("write to disk", err);
}

void File::SyncFileSystem() {
    TellDiskStep(DiskStep::Kind::SyncBegun, path_);
    int err = ::syncfs(fd_) == 0 ? 0 : errno;
    if (const int injected = TellDiskStep(DiskStep::Kind::SyncFolder, path_)) err = injected;
    if (err != 0) fail("write to disk", err);
}

// Only a hint, as SyncData waits for the data later: a file system that cannot
// start early costs time, never correctness.
void File::StartWriteback() { (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

static FileStamp stampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileStamp File::Stamp() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail("measure", errno);
    return stampOf(st);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stampOf(st);
}

// Only a hint: a kernel that ignores it costs speed, never correctness.
void File::AdviseSequential() { (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

bool File::SameFileAs(const File& other) const {
    struct stat a, b;
    if (::fstat(fd_, &a) != 0) fail("measure", errno);
    if (::fstat(other.fd_, &b) != 0) other.fail("measure", errno);
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool File::IsRegular() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) fail("measure", errno);
    return S_ISREG(st.st_mode);
}

void File::Close() {
    int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close reports EINTR: never retry.
    if (::close(fd) != 0 && errno != EINTR) fail("close", errno);
}

std::int64_t FileLength(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw FileError("measure", path, errno);
    if (S_ISDIR(st.st_mode)) throw FileError("measure", path, EISDIR);
    return st.st_size;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::int64_t SoleLinkLength(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return 0;
    return st.st_size;
}

bool Replaceable(const std::string& path) {
    struct stat st, folder;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    const uid_t me = ::geteuid();
    if (me != 0 && st.st_uid != me && ::stat(FolderOf(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
        folder.st_uid != me)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true; // unreadable, but a rename does not need to read it
    int flags = 0;
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
    ::close(fd);
    return !locked;
}

bool NameTaken(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void SyncFolderOf(const std::string& path) {
    File dir = File::OpenFolder(FolderOf(path));
    dir.SyncData();
    dir.Close();
}

void DeleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) throw FileError("delete", path, errno);
    TellDiskStep(DiskStep::Kind::Delete, path);
}

void RenameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) throw FileError("rename to '" + to + "'", from, errno);
    TellDiskStep(DiskStep::Kind::Rename, to);
}

void ReplaceFileWithText(const std::string& path, const std::string& text, const std::string& tag) {
    File temporary = File::CreateTemporaryBeside(path, tag);
    const std::string name = temporary.path();
    try {
        temporary.WriteAll(text.data(), text.size());
        temporary.SyncData();
        temporary.Close();
        RenameFile(name, path);
    } catch (...) {
        // The temporary file is ours alone and holds nothing of value.
        ::unlink(name.c_str());
        throw;
    }
    SyncFolderOf(path);
}

std::string ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    File file = File::OpenRead(path);
    if (!file.IsRegular()) throw FileError("read", path, EINVAL);
    const std::int64_t length = file.Length();
    if (length > static_cast<std::int64_t>(maxBytes)) throw FileError("read", path, EFBIG);
    // One byte more than measured, to see a file that grew meanwhile.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(file.ReadFull(text.data(), text.size()));
    if (text.size() > static_cast<std::size_t>(length)) throw FileError("read", path, EFBIG);
    file.Close();
    return text;
}

} // namespace kestrova
