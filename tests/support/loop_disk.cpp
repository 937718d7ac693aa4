// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/loop_disk.h"

#include "tests/support/cli_runner.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

namespace kestrova::testing {

namespace {

// Builds a file system in an image file with the system's own tools, mounts it through a loop
// device, and can cut it off and mount it again. The constructor gives up at the first step that
// fails, leaving active_ false and the reason in why_. CutPower and Remount, called in that order,
// show what had reached the image; both return nothing on success and an explanation otherwise.
const std::string kXfsIo = "/usr/sbin/xfs_io";

} // namespace

LoopDisk::LoopDisk(std::string image, std::string folder, const std::string& type, std::int64_t bytes,
                   const std::vector<std::string>& mkfsOptions)
    : image_(std::move(image)), folder_(std::move(folder)) {
    if (::geteuid() != 0) {
        why_ = "mounting a file system needs root";
        return;
    }
    const std::string mkfs = "/usr/sbin/mkfs." + type;
    if (!std::filesystem::exists(mkfs)) {
        why_ = mkfs + " is not installed";
        return;
    }
    const std::string scratch = std::filesystem::path(image_).parent_path().string();
    // The force option is -F for ext4 and -f for the others. The caller's options follow, and the
    // image comes last.
    std::vector<std::string> mkfsArgs{type == "ext4" ? "-F" : "-f", "-q"};
    mkfsArgs.insert(mkfsArgs.end(), mkfsOptions.begin(), mkfsOptions.end());
    mkfsArgs.push_back(image_);
    // truncate gives the image its length without writing its blocks; mkfs runs only if that
    // worked.
    if (RunProgram("/usr/bin/truncate", {"-s", std::to_string(bytes), image_}, scratch).status != 0 ||
        RunProgram(mkfs, mkfsArgs, scratch).status != 0) {
        why_ = "cannot make a " + type + " file system";
        return;
    }
    const CliResult mounted = RunProgram("/usr/bin/mount", {"-o", "loop", image_, folder_}, scratch);
    active_ = mounted.status == 0;
    if (!active_) why_ = "cannot mount a " + type + " image here: " + mounted.err;
}

std::optional<std::string> LoopDisk::CannotCutPower() {
    if (!std::filesystem::exists(kXfsIo)) return kXfsIo + " is not installed";
    return std::nullopt;
}

std::optional<std::string> LoopDisk::CutPower() {
    const std::string scratch = std::filesystem::path(image_).parent_path().string();
    const CliResult cut = RunProgram(kXfsIo, {"-x", "-c", "shutdown", folder_}, scratch);
    // xfs_io may report a failed command with status 0: a file system that was cut
    // off refuses a new file.
    const std::string probe = folder_ + "/.power-cut-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // Saved at once, before later calls can change errno.
    const int err = errno;
    if (fd < 0 && err == EIO) return std::nullopt;
    // The probe was created, so the file system still works; it is removed so that the test does
    // not find it in the folder.
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    return "xfs_io did not shut down " + folder_ + " (status " + std::to_string(cut.status) +
           "): " + cut.err + (fd < 0 ? std::string(std::strerror(err)) : "");
}

std::optional<std::string> LoopDisk::Remount() {
    // Not detached, unlike in the destructor: the old mount must be gone before the image is
    // mounted again. A file still open makes this fail, and active_ then stays true so that the
    // destructor still unmounts.
    if (::umount2(folder_.c_str(), 0) != 0)
        return "cannot unmount " + folder_ + ": " + std::strerror(errno);
    const std::string scratch = std::filesystem::path(image_).parent_path().string();
    const CliResult mounted =
        RunProgram("/usr/bin/mount", {"-o", "loop", image_, folder_}, scratch);
    active_ = mounted.status == 0;
    if (!active_) return "cannot mount " + image_ + " again: " + mounted.err;
    return std::nullopt;
}

LoopDisk::~LoopDisk() {
    // Detached, so that a file a failed test left open cannot keep it mounted; the
    // loop device goes with its last user.
    if (active_) ::umount2(folder_.c_str(), MNT_DETACH);
    // The image may never have been made, and a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove(image_, ignored);
}

} // namespace kestrova::testing
