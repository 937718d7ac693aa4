// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Giving a complete series new recovery files: writing them, recording them in
// the series' checksum file, and removing the recovery files of an older series
// of the same name that the new record does not list. A split does the same
// within its run (RunSplit).
#pragma once

#include "core/recovery/recovery_files.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

struct StaleRecoveryRemoval {
    std::vector<std::string> deleted; // the names deleted, within their folder
    std::string failure;              // the sentence for one that could not be, or ""
};
// Deletes the recovery files numbered above `keep` that `listed` lists (what the
// checksum file that was replaced said), each only while it is still a regular
// file with its listed SHA-256 and is not the file at `spare` (a split's source):
// a file this program did not write is never deleted. Stops at the first that
// cannot be deleted. Call it while holding the series' lock. A join with delete
// removes the series' recovery files so.
StaleRecoveryRemoval RemoveStaleRecoveryFiles(const SeriesNaming& naming,
                                              const ListedRecoveryFiles& listed, int keep,
                                              const std::string& spare = "");

// Deletes every recovery file of the series numbered above `keep`, listed or not:
// each file named exactly NAME.recoveryK, K from keep + 1 to kMaxRecoveryFiles,
// that is a regular file with no other name and is not the file at `spare` (a
// split's source). A link, a folder, anything else of such a name stays. A
// split or repair that writes new recovery files calls it, so that those an
// earlier run left unlisted (killed, or its record replaced) go too. Stops at
// the first that cannot be deleted. Call it while holding the series' lock.
StaleRecoveryRemoval RemoveRecoveryFilesAbove(const SeriesNaming& naming, int keep,
                                              const std::string& spare = "");

// " The recovery files 'a' and 'b' of an older split were deleted." and the
// failure, for the end of a run's message; "" when nothing was deleted.
std::string StaleRecoveryNote(const StaleRecoveryRemoval& removal);

// Writes `count` recovery files for the complete series `record` (read from its
// checksum file at `checksumPath`), reading its split files where `sources`
// says (by default the split files themselves), then replaces that file by one
// that records them (a temporary file renamed over it). Returns the record, or
// nothing when `stop` asked to stop (the checksum file is then unchanged).
// Throws FileError. The caller holds the series' lock; `count` is within 1 to
// kMaxRecoveryFiles.
std::optional<RecoveryRecord> AddRecoveryFiles(const SeriesNaming& naming,
                                               const SeriesRecord& record,
                                               const std::string& checksumPath, int count,
                                               const StopAsked& stop = {},
                                               const RecoveryProgress& progress = {},
                                               const ShardSources& sources = {});

} // namespace kestrova
