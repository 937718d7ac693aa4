// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/small_disk.h"

#include <sys/mount.h>

namespace kestrova::testing {

SmallDisk::SmallDisk(std::string folder, std::int64_t bytes) : folder_(std::move(folder)) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    active_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // Detached, so that a file a failed test left open cannot keep it mounted.
    if (active_) ::umount2(folder_.c_str(), MNT_DETACH);
}

} // namespace kestrova::testing
