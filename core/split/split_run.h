// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The split run: the plan record, the names of split files, and the loop that
// writes them one after another.
#pragma once

#include "core/copy/block_copy.h"
#include "core/series/series_naming.h"
#include "core/split/source_watch.h"

#include <cstdint>
#include <string>

namespace kestrova {

// What a confirmed split will do; filled by PlanSplit, read by RunSplit.
struct SplitPlan {
    double PartCount = 0;    // N, a whole number
    double PartSize = 0;     // bytes in one split file; fractional when split by number
    double SourceLength = 0; // the source's length when the split was planned
    std::string PartBaseName; // the split files' path prefix, before "." and the index
    std::string SourcePath;   // the file the plan was made for
    Numbering PartNumbering = Numbering::FourDigits; // .0000, .0001, ... or .001, .002, ...
};

inline constexpr const char* kSplitCompleteMessage = "Split Complete!";
inline constexpr const char* kSplitStoppedMessage = "Split Stopped!";

// Path of split file `index` (counted from 0): base + "." + its index text.
std::string SplitFileName(const std::string& partBaseName, std::int64_t index);
// The same in the plan's numbering: from .0000, or from .001.
std::string SplitFileName(const SplitPlan& plan, std::int64_t index);
// The plan's split files named as a series.
SeriesNaming PlannedNaming(const SplitPlan& plan);

// First byte position (counted from 0) of split file `index`: PartSize x index,
// rounded half to even.
std::int64_t PartBoundary(const SplitPlan& plan, std::int64_t index);

// Length of split file `index`: to the next boundary, the last one to the
// source's planned length.
std::int64_t PartLength(const SplitPlan& plan, std::int64_t index);

// The message of a split that found its source not as it was when it began.
std::string SourceChangedMessage(const std::string& sourcePath, SourceChange change);

// Writes the plan's split files from its source, reporting progress after each and
// honouring a stop request before each and within it (see StopAsked): a split file
// stopped part-way is not written, the ones before it stay. Each takes its name
// only once it is whole and a wait for the disk that covers its bytes returned
// (see GroupedDiskWaits). With `recoveryFiles` (1 to kMaxRecoveryFiles; 0 for
// none) it then computes that many recovery files from the source (progress by
// ReportRecovery, a stop asked between stripes), names them once they are on
// the disk, and records them in the checksum file as it writes it complete. Ends
// by clearing the inputs, showing "Split Complete!" or "Split Stopped!" and
// closing the window; a complete split first deletes the split files of an
// older, longer series of its name that would follow its own, and the recovery
// files that the checksum file it replaced listed beyond its own (see
// RemoveStaleRecoveryFiles), and says so after "Split Complete!". Returns
// Completed or Stopped. A recovery step that is stopped or fails leaves the
// split files and a complete checksum file without recovery files, says so
// ("Split Stopped! ..." or SplitRecoveryFailedMessage) and returns Stopped or
// Failed. The source is checked when the split begins, after each split file and
// after the digests and the recovery files: found changed, shorter or gone, the
// run shows SourceChangedMessage, closes the window and returns Failed, its
// checksum file still marked incomplete. Any other failure ends the application
// with kSplitCopyFailedMessage. The series' lock is held throughout.
RunResult RunSplit(const SplitPlan& plan, std::int32_t bufferSize, RunHost& host,
                   int recoveryFiles = 0);

// The message of a split whose recovery files could not be written (`why`, a
// sentence), before what it says of older files.
std::string SplitRecoveryFailedMessage(std::string why);

} // namespace kestrova
