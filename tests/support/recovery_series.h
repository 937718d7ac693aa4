// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A series on disk with recovery files, as a split with --recovery leaves it:
// split files of random bytes, their recovery files read from them, and the
// checksum file that records both.
#pragma once

#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::testing {

struct RecoverySeries {
    std::vector<std::string> contents; // of each split file
    std::string whole;                 // the source: every split file in order
    SeriesRecord record;               // as read back from the checksum file
    RecoveryRecord recovery;           // as read back from the checksum file
};

// Writes the split files of `naming` with these lengths, `n` recovery files and
// the checksum file NAME.sha256, then reads the records back as a join would.
// Throws std::runtime_error (or FileError) when any step does not work.
RecoverySeries MakeRecoverySeries(const SeriesNaming& naming, const std::vector<std::size_t>& lengths,
                                  int n);

// The ways a copy of a split file goes wrong.
enum class Damage { Missing, Flipped, Shorter, Longer };
const char* DamageName(Damage damage);

// Every choice of `count` of the numbers 0 to n - 1.
std::vector<std::vector<std::int64_t>> Choices(std::int64_t n, int count);

} // namespace kestrova::testing
