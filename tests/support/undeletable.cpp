/*
 * Protects a file in one of two ways, chosen by the effective user when the object is made; the
 * destructor undoes that same way, and only if it took effect.
 */
#include "tests/support/undeletable.h"

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::testing {

static bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that only the immutable one changes; if they can't be
    // read, nothing is set.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

static std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

Undeletable::Undeletable(std::string path) : path_(std::move(path)) {
    if (::geteuid() == 0) {
        immutable_ = active_ = setImmutable(path_, true);
    } else {
        active_ = ::chmod(folderOf(path_).c_str(), 0555) == 0;
    }
}

Undeletable::~Undeletable() {
    if (!active_) return;
    if (immutable_) setImmutable(path_, false);
    else ::chmod(folderOf(path_).c_str(), 0755);
}

} // namespace kestrova::testing
