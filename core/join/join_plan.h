// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a join will do, and the phases that work it out before anything is
// written, in the order RunJoin takes them. Each phase returns why the join
// cannot go on (the message to show, ending " Nothing was joined."), or nothing.
#pragma once

#include "core/copy/run_host.h"
#include "core/join/join_repair.h"
#include "core/platform/file_io.h"
#include "core/series/series_description.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

inline constexpr const char* kNothingJoined = " Nothing was joined.";

struct JoinPlan {
    JoinPlan(SeriesNaming naming, std::string output, bool deleteAsked)
        : series{std::move(naming), {}, {}, {}, {}, {}}, outputPath(std::move(output)),
          deleteSplitFiles(deleteAsked) {}

    // What was asked.
    SeriesDescription series;
    std::string outputPath;
    bool deleteSplitFiles = false;

    // The series as found: count split files in all, present[i] for split file i
    // when it is there; files[i] is split file first + i (empty where a missing
    // one is rebuilt).
    std::int64_t count = 0;
    std::vector<std::optional<FileIdentity>> present;
    std::vector<FileIdentity> files;
    // Where the join starts: the first split file to copy, later than 0 when a
    // join with delete is resumed, and the bytes of the joined file already in place.
    std::int64_t first = 0;
    std::int64_t joinedBytes = 0;
    // A join with delete that ended after its joined file took its name, but
    // before the series' checksum file went: only that is left to do.
    bool joinedAlready = false;

    // The rebuilding of split files from the series' recovery files, when it has them.
    std::optional<JoinRepair> repair;
    std::vector<std::int64_t> toRebuild; // missing, or of another length than listed

    std::vector<std::int64_t> lengths; // of split files first..count-1, as planned
    std::int64_t lengthToJoin = 0;     // their sum
    std::int64_t partialFreed = 0;     // what replacing an unfinished joined file gives back
    // With the delete option on the split files' own file system and little room to
    // spare: each split file is deleted before the next is copied, not in groups.
    bool roomForOneFile = false;

    std::string fileName(std::int64_t position) const { return series.naming.FileName(position); }
    // The file to copy split file `index` from: the one rebuilt for it, or the split file.
    std::string sourceOf(std::int64_t index) const {
        return repair ? repair->SourceOf(index) : fileName(index);
    }
    std::string partialPath() const { return PartialJoinedName(outputPath); }
};

// 1. Discover the series: its check file read (DescribeSeries) and the split
//    files it lists, or, without one, those from the first up to a gap.
std::optional<std::string> DiscoverSeries(JoinPlan& plan);

// 2. Plan the checks: the check file's refusals, and each split file from
//    plan.first on present with its listed length, or to be rebuilt from the
//    recovery files (PlanChecksFrom, taken again when the start moves).
std::optional<std::string> PlanChecks(JoinPlan& plan);
std::optional<std::string> PlanChecksFrom(JoinPlan& plan);

// 3. Decide where to start: from the first split file, after those a stopped join
//    with delete holds in NAME.partial, or at the end when it only has the
//    checksum file left to delete (joinedAlready).
std::optional<std::string> DecideStart(JoinPlan& plan);

// 4. The joined file's name: refused when it is a link, a special file, a split
//    file or locked; and a file of other bytes there is replaced only when the
//    host confirms (`declined` set when it does not).
std::optional<std::string> CheckOutput(JoinPlan& plan, RunHost& host, bool& declined);

// 5. Rebuild what is missing or of another length, before anything is joined
//    (`stopped` set for a stop), then check NAME.partial that a new join with
//    delete would replace, and the room and access the join needs.
std::optional<std::string> RebuildMissing(JoinPlan& plan, const StopAsked& stop, bool& stopped);
std::optional<std::string> CheckPartial(JoinPlan& plan);
std::optional<std::string> CheckRoom(JoinPlan& plan);

// True when the file at `path` holds nothing but a copy of the split files'
// first bytes, in order: what a join with delete interrupted before its first
// delete leaves.
bool RepeatsSplitFiles(const std::string& path, const JoinPlan& plan);

} // namespace kestrova
