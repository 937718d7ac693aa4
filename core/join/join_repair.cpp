// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/join/join_repair.h"

#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "core/series/file_inspection.h"
#include "core/series/series_guard.h"

#include <algorithm>
#include <set>

namespace kestrova {

std::optional<JoinRepair> JoinRepair::Of(const SeriesDescription& series) {
    // Both records are needed: the series record gives each split file's length and hash, the
    // recovery record the groups. The repair is built from the records themselves, so it never has
    // to look at the description again.
    if (!series.record() || !series.recovery) return std::nullopt;
    return JoinRepair(series.naming, *series.record(), *series.recovery);
}

std::string JoinRepair::SourceOf(std::int64_t position) const {
    const auto it = rebuilt_.find(position);
    return it == rebuilt_.end() ? naming_.FileName(position) : it->second.path;
}

std::vector<std::int64_t> JoinRepair::damagedInGroupsOf(const std::vector<std::int64_t>& positions,
                                                        std::int64_t joinedFiles) const {
    const RecoveryLayout& layout = recovery_.layout;
    // A set, so that two positions of one group have its members read only once.
    std::set<std::int64_t> groups;
    for (const std::int64_t position : positions) groups.insert(layout.GroupOf(position));
    std::vector<std::int64_t> damaged;
    for (const std::int64_t group : groups) {
        for (std::int64_t shard = 0; shard < layout.GroupSize(group); ++shard) {
            const std::int64_t position = layout.Member(group, shard);
            // Left out are split files already checked inside the joined file, those rebuilt
            // earlier, and those the caller is already rebuilding. What is returned can therefore
            // be appended to `positions` without a duplicate.
            if (position < joinedFiles || Rebuilt(position) ||
                std::find(positions.begin(), positions.end(), position) != positions.end())
                continue;
            const auto at = static_cast<std::size_t>(position);
            const ListedFile listed{record_.fileLengths[at], {record_.fileHashes[at]}};
            if (!JudgeFile(naming_.FileName(position), FileRole::SplitFile, listed).intact())
                damaged.push_back(position);
        }
    }
    return damaged;
}

std::optional<std::string> JoinRepair::Rebuild(std::vector<std::int64_t> positions,
                                               const std::string& joinedPath, std::int64_t joinedFiles,
                                               const StopAsked& stop, bool& stopped) {
    stopped = false;
    // Kept for later calls, since a join may come back here for each damaged split file it meets;
    // Note also takes its problems from it.
    if (!check_) check_ = CheckRecoveryFiles(naming_, recovery_);
    // Running sums of the recorded lengths: 5, 5 and 3 give 0, 5, 10 and 13, so split file 2
    // starts at byte 10 of the joined file.
    std::vector<std::int64_t> offsets{0};
    for (const std::int64_t length : record_.fileLengths) offsets.push_back(offsets.back() + length);
    const ShardSources sources = [&](std::int64_t position) {
        if (position < joinedFiles) return ShardSource{joinedPath, offsets[static_cast<std::size_t>(position)]};
        // Through SourceOf, so that a split file rebuilt by an earlier call is read in place of
        // the damaged one.
        return ShardSource{SourceOf(position), 0};
    };
    const std::string tag = SeriesTag(naming_.base());
    try {
        auto result = RebuildSplitFiles(naming_, record_, recovery_, *check_, positions, tag, stop, {}, sources);
        if (result.sourceDamaged) {
            // Only reading the others of the group finds which one is damaged too.
            const auto more = damagedInGroupsOf(positions, joinedFiles);
            // One retry only, with the larger list. With nothing more found, the first result
            // stands and its refusal is returned below.
            if (!more.empty()) {
                positions.insert(positions.end(), more.begin(), more.end());
                result = RebuildSplitFiles(naming_, record_, recovery_, *check_, positions, tag, stop, {}, sources);
            }
        }
        if (result.stopped) {
            // The return value is the same as for success, so callers must look at `stopped` too.
            stopped = true;
            return std::nullopt;
        }
        if (!result.files) return result.refusal;
        // Done before the move below, which empties the result. `rebuilt_` holds only paths;
        // `files_` owns the files behind them and must last as long as they are copied from.
        for (const auto& file : result.files->files())
            rebuilt_[file.position] = {file.path, NameTaken(naming_.FileName(file.position))};
        files_.push_back(std::move(*result.files));
        return std::nullopt;
    } catch (const FileError& e) {
        return "The split files could not be rebuilt from the recovery files (" + std::string(e.what()) + ").";
    }
}

std::string JoinRepair::Note() const {
    if (rebuilt_.empty()) return "";
    std::string text = " Rebuilt from the recovery files: ";
    bool first = true;
    // The map is ordered by position, so the names come in series order, whatever order they were
    // rebuilt in.
    for (const auto& [position, done] : rebuilt_) {
        text += (first ? "'" : ", '") + naming_.FileName(position) + "' (" +
                (done.wasThere ? "damaged, kept as it is" : "missing") + ")";
        first = false;
    }
    text += ".";
    if (check_)
        for (const std::string& problem : check_->problems) text += " " + problem + " It was not used.";
    return text;
}

} // namespace kestrova
