// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/locked.h"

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
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Without root: a file is locked through its folder (against deleting) and its
// own mode (against writing); a folder through its mode.
static bool setReadOnly(const std::string& path, bool on) {
    const std::filesystem::path p(path);
    const bool folder = std::filesystem::is_directory(p);
    const std::string dir = folder ? path : p.parent_path().string();
    bool done = ::chmod(dir.c_str(), on ? 0555 : 0755) == 0;
    if (!folder) done = ::chmod(path.c_str(), on ? 0444 : 0644) == 0 && done;
    return done;
}

Locked::Locked(std::string path) : path_(std::move(path)), asRoot_(::geteuid() == 0) {
    active_ = asRoot_ ? setImmutable(path_, true) : setReadOnly(path_, true);
}

Locked::~Locked() {
    if (!active_) return;
    if (asRoot_) setImmutable(path_, false);
    else setReadOnly(path_, false);
}

} // namespace kestrova::testing
