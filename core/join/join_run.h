// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The join run: finds a series of split files from one of its names and copies
// them back into one file, optionally deleting each after its copy.
#pragma once

#include "core/copy/block_copy.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova {

inline constexpr const char* kJoinCompleteMessage = "Join Complete!";
inline constexpr const char* kJoinStoppedMessage = "Join Stopped!";


// True when the file at `path` can be measured (an empty file counts); never throws.
bool PartExists(const std::string& path);

struct JoinOutcome {
    RunResult result = RunResult::Refused;
    std::vector<std::string> undeletedFiles; // split files the delete option could not remove
};

// Joins the series of `firstSplitPath` into outputPath, in the phases of
// join_plan.h: discovers the series (by its check file, or from the first split
// file up to a gap), plans the checks, decides where to start (a join with delete
// that was stopped goes on from NAME.partial; missing or damaged split files are
// rebuilt from the recovery files), checks the joined file's name, asking the host
// before it replaces a file of other bytes, then copies, checks and, with
// `deleteSplitFiles`, deletes each split file once its bytes are on the disk in
// the joined file (copy_check_delete.h), and finishes: the joined file named and on
// the disk before "Join Complete!". Reports progress after each split file and
// honours a stop request before each and within it. A refusal shows why without
// writing or deleting anything; every ending closes the window, and one that
// completed or stopped clears the inputs. A failed copy ends the application.
JoinOutcome RunJoin(const std::string& firstSplitPath, const std::string& outputPath,
                    bool deleteSplitFiles, std::int32_t bufferSize, RunHost& host);

} // namespace kestrova
