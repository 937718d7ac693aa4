// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Checking a series of split files against its check file, without joining it.
#pragma once

#include "core/copy/run_host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// What the check found for one file.
enum class VerifyState {
    Ok,          // its digest matches
    Failed,      // its digest differs
    Missing,     // the split file is not there
    WrongLength, // its length differs from the listed one; not hashed
    Unreadable,  // it could not be read (detail says why), or is not a regular file
    NotListed,   // a split file that exists, between listed ones or after them, without a line
    Held,        // a split file gone from the folder, held whole in NAME.partial (detail names it)
    Link,        // a recovery file that is a link: never followed, never used
};

struct VerifiedFile {
    std::string name; // the file's name within its folder
    // For the series' split files read one after another as a join joins them (when
    // the check file lists only the whole file): how many; `name` is the series'.
    std::int64_t joinedFiles = 0;
    VerifyState state = VerifyState::Ok;
    std::int64_t length = -1;       // for WrongLength: its length
    std::int64_t listedLength = -1; // for WrongLength: the check file's
    std::string detail;             // for Unreadable: the system's reason; for Held: where
};

// Whether the recovery files can rebuild a damaged or missing split file.
struct RebuildVerdict {
    std::string name; // the split file's name within its folder
    bool rebuildable = false;
    std::int64_t damagedInGroup = 0; // split files damaged among those that share its recovery data
    int usableRecoveryFiles = 0;     // recovery files found intact
    std::int64_t groups = 1;         // how many groups share the recovery files
};

struct SeriesVerification {
    // Why the check file cannot be used, or why nothing could be checked (a split
    // or join at work on the series, holding its lock, included); files is then empty.
    std::optional<std::string> problem;
    // Set when the checksum file says the split did not complete; files is then empty.
    std::optional<std::string> incomplete;
    // The split files in index order, those after the last listed one that exist
    // without a line (NotListed) included; or, when the check file lists only the
    // whole file, the split files joined; then the whole file when it is there.
    std::vector<VerifiedFile> files;
    std::vector<std::string> notChecked; // "line N: NAME" for lines that name other files; never opened
    // When the checksum file records recovery files: each one checked against its
    // line and the length its record gives it, in number order; and for each
    // split file in `files` that is damaged or missing, whether they can rebuild it.
    std::vector<VerifiedFile> recoveryFiles;
    std::vector<RebuildVerdict> rebuilds;
    // Why the recovery files that the checksum file records cannot be used; their
    // lines are then among notChecked.
    std::optional<std::string> recoveryProblem;

    // Set when the run was asked to stop (RunVerify): the lists hold what was
    // checked so far.
    bool stopped = false;

    // When split files are Held: "Split files 'a' to 'b' are held in 'P'; run the
    // same join again to go on."
    std::optional<std::string> held;

    // True when at least one file was checked, the run was not stopped, and every
    // file, recovery files included, is intact or held whole in NAME.partial.
    bool Intact() const;
};

// Checks the series named by `path`: by its check file (NAME.sha256, NAME.md5 or
// NAME.crc) or by one of its split files (NAME.0003, NAME.001), from which the
// series and its check file are found as a join finds them. Opens only the split
// files of the series, its recovery files (never through a link), and the whole
// file NAME and the unfinished joined file NAME.partial beside them, never a name
// read from the check file. The first split files, when gone, are looked for in
// NAME.partial, where a join with delete moved them, by the lengths and digests
// of a split's record. Never throws for the files' sake: every problem is in the result.
SeriesVerification VerifySeries(const std::string& path);

// VerifySeries as a run: `host` is told how many of the split files are checked
// (ReportProgress, "k/N" after each) and asked between two files
// whether to stop (StopRequested); stopped, the result says so. Shows nothing:
// the caller shows the result.
SeriesVerification RunVerify(const std::string& path, RunHost& host);

} // namespace kestrova
