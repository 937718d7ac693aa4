// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The recovery files of a series as its checksum file records them: comment
// lines with their number, their code, their layout and their shard size, then
// one ordinary sha256sum line each, after the split files' lines:
//
//     # recovery files: 2
//     # recovery code: reed-solomon cauchy gf256
//     # recovery groups: 1
//     # recovery shard size: 1048576
//     0123...cdef  movie.avi.recovery1
//     4567...89ab  movie.avi.recovery2
//
// A reader that does not know them skips the comments, and `sha256sum -c` checks
// the recovery files with the split files.
#pragma once

#include "core/series/recovery_layout.h"
#include "core/series/series_checksums.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// The name of recovery file `number` (1 to N) of the split files named
// `partBaseName` + "." + index: "movie.avi.recovery1". Neither a join nor `cat
// movie.avi.0*` takes it for a split file.
std::string RecoveryFileName(const std::string& partBaseName, int number);

struct RecoveryRecord {
    RecoveryLayout layout;
    std::vector<std::string> fileHashes; // SHA-256 of recovery files 1 to N, in lower-case hex
};

// The lines that record the recovery files of the series whose source was named
// `sourceName`, for the end of its checksum file.
std::string RecoveryRecordText(const RecoveryRecord& record, const std::string& sourceName);

// Reads the recovery record from a checksum file's `text`, which `series` (what
// ReadSeriesChecksums read from the same text) describes. Everything in it is
// outside input: `out` is left empty when the text records no recovery files
// (or is not a split's checksum file); else the record must be whole and agree
// with the series' record, or the message why it cannot be used is returned,
// naming `fileName`.
std::optional<std::string> ReadRecoveryRecord(const std::string& text,
                                              const SeriesChecksums& series,
                                              const std::string& fileName,
                                              std::optional<RecoveryRecord>& out);

// The number K of the recovery file "BASE.recoveryK" that `name` names for the
// series whose split files are named `baseName` + "." + index (K written without
// a leading zero), or nothing when it names none.
std::optional<std::int64_t> RecoveryFileNumber(const std::string& name, const std::string& baseName);

// The recovery files that a checksum file's `text` lists for the split files
// named `partBaseName` + "." + index: the SHA-256 of each by its number, 1 to
// kMaxRecoveryFiles. Read from the sha256sum lines alone, so that a record whose
// header cannot be used still tells which files it wrote.
using ListedRecoveryFiles = std::map<int, std::string>;
ListedRecoveryFiles RecoveryFilesListedIn(const std::string& text, const std::string& partBaseName);

} // namespace kestrova
