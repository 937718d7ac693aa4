// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A tiny file system of its own (tmpfs), mounted on a folder for as long as the
// object lives, so that a test can fill a disk without touching the real one.
// Mounting needs root; elsewhere the object is inactive and the test should skip.
#pragma once

#include <cstdint>
#include <string>

namespace kestrova::testing {

class SmallDisk {
public:
    // Mounts `bytes` of space on `folder`, which must exist.
    SmallDisk(std::string folder, std::int64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool active() const { return active_; }

private:
    std::string folder_;
    bool active_ = false;
};

} // namespace kestrova::testing
