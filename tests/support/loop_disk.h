// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A real file system of a given kind (xfs, btrfs, ext4) in an image file,
// loop-mounted on a folder for as long as the object lives. Needs root and the
// kind's mkfs; elsewhere the object is inactive and the test should skip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::testing {

class LoopDisk {
public:
    // Makes a file system of `type` and `bytes` in `image` and mounts it on
    // `folder`, which must exist. `mkfsOptions` go to the kind's mkfs (such as
    // {"-m", "50"}: half of an ext4 kept back for root).
    LoopDisk(std::string image, std::string folder, const std::string& type, std::int64_t bytes,
             const std::vector<std::string>& mkfsOptions = {});
    ~LoopDisk();
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool active() const { return active_; }
    // Why it is inactive, for the skip message.
    const std::string& why() const { return why_; }

    // Why CutPower cannot work on this machine (xfs_io missing), or nothing.
    static std::optional<std::string> CannotCutPower();
    // Cuts the file system off from its disk as a power cut would: what is not on
    // the disk yet, its log included, is lost, and every later call on the mount
    // fails. xfs_io's shutdown, whose ioctl ext4 obeys too. Why it did not, or
    // nothing.
    std::optional<std::string> CutPower();
    // Unmounts the file system and mounts the image again, as after a restart:
    // the folder then holds what the disk held. Why it could not, or nothing; the
    // object is inactive when the image did not mount again.
    std::optional<std::string> Remount();

private:
    std::string image_;
    std::string folder_;
    bool active_ = false;
    std::string why_;
};

} // namespace kestrova::testing
