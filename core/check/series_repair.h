// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Repairing a series in place: its missing and damaged split files rebuilt from
// its recovery files, and, when asked, new recovery files written for it. The
// only place where a repair rebuilds split files into the series (the join
// rebuilds into temporary files of its own, join_repair.h).
#pragma once

#include "core/copy/run_host.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// What a repair did and found, for its caller to show: in the order a run does
// it, the held split files, the recovery files the rebuild could not use, the
// split files rebuilt, the recovery files written and those of an older record
// deleted, then how it ended. Paths are as the caller gave the series' path.
struct SeriesRepair {
    RunResult result = RunResult::Completed;
    // Refused: why nothing more was done; Failed: why the series is not whole
    // (empty when `recoveryProblems` says it).
    std::string message;

    std::string seriesName; // the series' name within its folder, "movie.avi"
    // "Split files 'a' to 'b' are held in 'P'; run the same join again to go
    // on.", when a stopped join with delete holds the first ones; else "".
    std::string held;

    // Each recovery file that could not be used for the rebuild, and why ("'X'
    // is damaged: it fails its SHA-256 check.").
    std::vector<std::string> unusedRecoveryFiles;
    struct RebuiltFile {
        std::string name;   // the split file's name within its folder
        std::string keptAs; // the path of the damaged file it replaced, or "" when it was missing
    };
    std::vector<RebuiltFile> rebuilt;

    std::vector<std::string> written; // the recovery files written, names within their folder
    std::vector<std::string> deleted; // recovery files of the older record deleted, names within their folder

    // With no recovery files asked for: true when every split file is there
    // and intact, none held, so that there was nothing to rebuild.
    bool allIntact = false;
    // With no recovery files asked for: why the series' recovery files cannot
    // be used or are damaged, not said in `unusedRecoveryFiles` already.
    std::vector<std::string> recoveryProblems;
    // When the series' recovery files cannot all be used, so that the series is
    // not protected until new ones are written: how many to write; else 0.
    int recoveryFilesToWrite = 0;
};

// Repairs the series named by `path` (its checksum file NAME.sha256, or one of
// its split files) under the series' lock: rebuilds its missing and damaged
// split files in place from its recovery files, each checked against its
// SHA-256 before it takes its name, a damaged one kept as NAME.NNNN.damaged;
// split files held in NAME.partial by a stopped join are read from there, never
// rebuilt. Then, with `recoveryFiles`, writes that many (1 to 16) new recovery
// files for the series, records them in its checksum file and deletes those of
// the older record above them. `host` is asked whether to stop while split
// files are rebuilt and recovery files written (StopRequested) and told their
// progress (ReportRecovery); nothing else of it is used, and nothing is shown.
// Throws nothing for the files' sake: every problem is in the result.
SeriesRepair RunRepair(const std::string& path, std::optional<int> recoveryFiles, RunHost& host);

} // namespace kestrova
