// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/loop_disk.h"

#include "tests/support/cli_runner.h"

#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

namespace kestrova::testing {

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
    std::vector<std::string> mkfsArgs{type == "ext4" ? "-F" : "-f", "-q"};
    mkfsArgs.insert(mkfsArgs.end(), mkfsOptions.begin(), mkfsOptions.end());
    mkfsArgs.push_back(image_);
    if (RunProgram("/usr/bin/truncate", {"-s", std::to_string(bytes), image_}, scratch).status != 0 ||
        RunProgram(mkfs, mkfsArgs, scratch).status != 0) {
        why_ = "cannot make a " + type + " file system";
        return;
    }
    const CliResult mounted = RunProgram("/usr/bin/mount", {"-o", "loop", image_, folder_}, scratch);
    active_ = mounted.status == 0;
    if (!active_) why_ = "cannot mount a " + type + " image here: " + mounted.err;
}

LoopDisk::~LoopDisk() {
    // Detached, so that a file a failed test left open cannot keep it mounted; the
    // loop device goes with its last user.
    if (active_) ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove(image_, ignored);
}

} // namespace kestrova::testing
