// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the split files of a series share its recovery files.
//
// A series of k split files with N recovery files (NAME.recovery1 to
// NAME.recoveryN) is cut into G groups, G = ceil(k / (255 - N)), the fewest for
// which each group's code stays within the 255 shards that ISA-L allows: split
// file i (counted from 0) belongs to group i mod G, as its (i div G)-th data
// shard. Each group is a Reed-Solomon code of its own (see ErasureCode) with N
// recovery shards: recovery shard j of group g is stored in recovery file j + 1
// from offset g x S, S being the shard size, the length of the longest split file
// (shorter ones count as zero-padded to it). A recovery file is thus G x S bytes:
// as large as the largest split file for series of up to 255 - N split files
// (one group), G times as large for longer ones.
//
// What it guarantees: in every group, any N of its split files that are missing
// or damaged can be rebuilt, as long as no recovery file is damaged too (each
// recovery file that is lost or damaged takes one from every group). For a
// series of at most 255 - N split files that is any N split files at all. For a
// longer one it is any N split files, and also any run of up to N x G
// consecutive split files, since consecutive split files fall in different
// groups; but N + 1 damaged split files of one group are beyond it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kestrova {

// The most recovery files a series has.
inline constexpr int kMaxRecoveryFiles = 16;

// The most split files and recovery files one group's code takes: what ISA-L's
// tables allow.
inline constexpr int kMaxGroupShards = 255;

struct RecoveryLayout {
    std::int64_t splitFiles = 0;
    int recoveryFiles = 0;
    std::int64_t groups = 0;
    std::int64_t shardSize = 0; // the longest split file's length

    std::int64_t GroupOf(std::int64_t position) const { return position % groups; }
    // The data shard that split file `position` is in its group's code.
    std::int64_t ShardOf(std::int64_t position) const { return position / groups; }
    // The position of the split file that is data shard `shard` of group `group`.
    std::int64_t Member(std::int64_t group, std::int64_t shard) const {
        return shard * groups + group;
    }
    std::int64_t GroupSize(std::int64_t group) const {
        return (splitFiles - group + groups - 1) / groups;
    }
    // Where group `group`'s recovery shard starts in each recovery file.
    std::int64_t StripeOffset(std::int64_t group) const { return group * shardSize; }
    std::int64_t RecoveryFileLength() const { return groups * shardSize; }

    bool operator==(const RecoveryLayout&) const = default;
};

// The number of groups for `splitFiles` split files and `recoveryFiles` recovery
// files (both at least 1, recoveryFiles at most kMaxRecoveryFiles).
std::int64_t RecoveryGroups(std::int64_t splitFiles, int recoveryFiles);

// The layout for split files of these lengths with `recoveryFiles` recovery
// files, or the message why there can be none: no split file, a count of
// recovery files outside 1 to kMaxRecoveryFiles, a negative length, or recovery
// files too large to address.
std::variant<RecoveryLayout, std::string> PlanRecovery(const std::vector<std::int64_t>& lengths,
                                                       int recoveryFiles);

} // namespace kestrova
