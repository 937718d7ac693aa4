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

// Joins the series of `firstSplitPath`, from index 0000 up to the first missing
// index, into outputPath, reporting progress after each split file and honouring
// a stop request before each and within it (see StopAsked): the joined file then
// keeps only the split files copied whole. With `deleteSplitFiles` each split
// file is deleted once its bytes are safely on disk in the joined file. Ends by clearing the
// inputs, showing the result and closing the window; a refused join (no file
// 0000, a gap in the series, an output that is one of the split files) shows why
// and closes the window without writing or deleting anything or clearing the
// inputs. A failed copy ends the application inside JoinCopy.
JoinOutcome RunJoin(const std::string& firstSplitPath, const std::string& outputPath,
                    bool deleteSplitFiles, std::int32_t bufferSize, RunHost& host);

} // namespace kestrova
