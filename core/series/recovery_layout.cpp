// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/recovery_layout.h"


#include <algorithm>
#include <limits>

namespace kestrova {

// Computes how a series is divided into recovery groups and how large its shards are. PlanRecovery
// validates its input before calling RecoveryGroups, which checks nothing itself and relies on a
// recovery count that leaves room for split files in a group. The division rounds up: 240 split
// files with 16 recovery files leave 239 places a group, and (240 + 238) / 239 gives 2 groups.
std::int64_t RecoveryGroups(std::int64_t splitFiles, int recoveryFiles) {
    const std::int64_t perGroup = kMaxGroupShards - recoveryFiles;
    return (splitFiles + perGroup - 1) / perGroup;
}

std::variant<RecoveryLayout, std::string> PlanRecovery(const std::vector<std::int64_t>& lengths,
                                                       int recoveryFiles) {
    if (recoveryFiles < 1 || recoveryFiles > kMaxRecoveryFiles)
        return "The number of recovery files must be from 1 to " +
               std::to_string(kMaxRecoveryFiles) + ".";
    if (lengths.empty()) return std::string("A series without split files has nothing to recover.");
    if (*std::min_element(lengths.begin(), lengths.end()) < 0)
        return std::string("A split file's length can not be negative.");
    RecoveryLayout layout;
    layout.splitFiles = static_cast<std::int64_t>(lengths.size());
    layout.recoveryFiles = recoveryFiles;
    layout.groups = RecoveryGroups(layout.splitFiles, recoveryFiles);
    layout.shardSize = *std::max_element(lengths.begin(), lengths.end());
    // Dividing the limit keeps the test itself from overflowing; past it, groups * shardSize fits
    // in 64 bits.
    if (layout.shardSize > std::numeric_limits<std::int64_t>::max() / layout.groups)
        return std::string("The recovery files would be too large.");
    return layout;
}

} // namespace kestrova
