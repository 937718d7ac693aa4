// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a join starts: from the first split file; after the split files that a
// stopped or killed join with delete holds in NAME.partial; at the end, when
// such a join only had the checksum file left to delete; and which split files
// the recovery files rebuild before the join begins.
#include "core/join/join_plan.h"

#include "core/platform/digest.h"
#include "core/platform/page_buffer.h"
#include "core/series/held_split_files.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kestrova {

namespace {

// Lengths that the split files 0 to gone - 1 of a plain list (no record of their
// lengths) may have had: those of a series cut into pieces of one size, as the
// split file after them and `heldBytes`, the unfinished joined file's length,
// suggest. Each is proven or dismissed by the split file's digest.
std::vector<std::int64_t> guessedLengths(const JoinPlan& plan, std::int64_t gone, std::int64_t heldBytes) {
    std::vector<std::int64_t> guesses;
    const auto guess = [&guesses](std::int64_t length) {
        if (length > 0 && std::find(guesses.begin(), guesses.end(), length) == guesses.end())
            guesses.push_back(length);
    };
    if (gone < plan.count - 1) {
        // The last split file may be shorter; a split by count spreads a remainder
        // over the first split files, one byte each.
        try {
            const std::int64_t next = FileLength(plan.fileName(gone));
            guess(next);
            guess(next + 1);
        } catch (const FileError&) {
            // Found a moment ago; the held file's length still gives a guess.
        }
    }
    if (gone > 0) {
        guess(heldBytes / gone);
        guess((heldBytes + gone - 1) / gone);
    }
    return guesses;
}

// How many of the split files 0 to upTo - 1 the file at `path` holds from its
// start, one after the other, each matching its line; their lengths go to
// `lengths`. With `whole`, the file must hold exactly those split files and
// nothing after them, or it holds none.
std::int64_t countHeld(const JoinPlan& plan, const std::string& path, std::int64_t upTo,
                       std::vector<std::int64_t>& lengths, bool whole = false) {
    lengths.clear();
    try {
        const File held = File::OpenRegularToRead(path);
        const std::int64_t size = held.Length();
        const SeriesChecksums& checks = plan.series.checks();
        const auto guesses = checks.record ? std::vector<std::int64_t>{} : guessedLengths(plan, upTo, size);
        lengths = HeldSplitFileLengths(held, checks, upTo, plan.series.kind(), guesses);
        const std::int64_t end = std::accumulate(lengths.begin(), lengths.end(), std::int64_t{0});
        if (whole && (end != size || static_cast<std::int64_t>(lengths.size()) != upTo)) lengths.clear();
    } catch (const FileError&) {
        lengths.clear(); // unreadable or missing: it holds none
    }
    return static_cast<std::int64_t>(lengths.size());
}

} // namespace

// The first split files are gone: a join with delete that was stopped or killed
// holds them in the unfinished joined file, and goes on from there; split files
// gone that it does not hold are rebuilt from the recovery files.
std::optional<std::string> DecideStart(JoinPlan& plan) {
    if (plan.first == 0) return std::nullopt;
    const std::string fileName = plan.series.checkFileName();
    const std::string partial = plan.partialPath();
    const auto& record = plan.series.record();
    const std::int64_t gone = plan.first;
    std::vector<std::int64_t> lengths;
    const std::int64_t held = countHeld(plan, partial, gone, lengths);
    const auto sum = [&lengths] { return std::accumulate(lengths.begin(), lengths.end(), std::int64_t{0}); };
    if (held == gone) {
        plan.joinedBytes = sum();
        return std::nullopt;
    }
    // Killed between the joined file's naming and the checksum file's deletion: every
    // split file is in the joined file already.
    if (record && plan.deleteSplitFiles && gone == plan.count && !NameTaken(partial) &&
        countHeld(plan, plan.outputPath, gone, lengths, true) == gone) {
        plan.joinedBytes = sum();
        plan.joinedAlready = true;
        return std::nullopt;
    }
    if (plan.repair && (held > 0 || !NameTaken(partial))) {
        // Stopped while it copied a split file it had rebuilt, or the first split
        // files are missing and not joined before: rebuilt as any other.
        countHeld(plan, partial, held, lengths);
        plan.first = held;
        plan.joinedBytes = sum();
        return PlanChecksFrom(plan);
    }
    const SeriesNaming& naming = plan.series.naming;
    if (held > 0)
        return SplitFilesAre(naming, 0, held) + " in '" + partial + "', but s" +
               SplitFilesAre(naming, held, gone).substr(1) + " gone, and the series has no recovery files to rebuild " +
               (gone - held == 1 ? "it." : "them.") + kNothingJoined;
    if (!record && !NameTaken(partial)) return "Split file '" + plan.fileName(0) + "' not found." + kNothingJoined;
    if (!record)
        return SplitFilesAre(naming, 0, gone) + " gone, and '" + partial +
               "' does not hold them as far as the lengths of the split files left suggest; the checksum file '" +
               fileName + "' does not record their lengths." + kNothingJoined;
    return SplitFilesAre(naming, 0, gone) + " gone, and '" + partial + "' does not hold them as '" + fileName +
           "' records." + kNothingJoined;
}

std::optional<std::string> RebuildMissing(JoinPlan& plan, const StopAsked& stop, bool& stopped) {
    stopped = false;
    if (!plan.repair || plan.toRebuild.empty()) return std::nullopt;
    // A resumed join reads the split files joined before from the unfinished joined file.
    if (auto why = plan.repair->Rebuild(plan.toRebuild, plan.partialPath(), plan.first, stop, stopped))
        return *why + kNothingJoined;
    return std::nullopt;
}

bool RepeatsSplitFiles(const std::string& path, const JoinPlan& plan) {
    constexpr std::int64_t kPiece = 1 << 20;
    try {
        const File held = File::OpenExistingRegular(path);
        std::int64_t left = held.Length(), offset = 0;
        const PageBuffer a(kPiece), b(kPiece);
        for (std::int64_t i = 0; left > 0 && i < plan.count; ++i) {
            const File split = File::OpenRead(plan.sourceOf(i));
            const std::int64_t length = split.Length();
            for (std::int64_t at = 0; left > 0 && at < length;) {
                const auto n = static_cast<std::size_t>(std::min({left, length - at, kPiece}));
                if (held.ReadAt(a.data(), n, offset) != n || split.ReadAt(b.data(), n, at) != n ||
                    std::memcmp(a.data(), b.data(), n) != 0)
                    return false;
                const auto step = static_cast<std::int64_t>(n);
                offset += step;
                at += step;
                left -= step;
            }
        }
        return left == 0;
    } catch (const FileError&) {
        return false; // a link, not a regular file, or unreadable: not known to repeat them
    }
}

// A join with delete writes into NAME.partial from its start. One that an earlier
// join left holds either only copies of split files that still exist, and is
// replaced, or the only copy of some, and stays.
std::optional<std::string> CheckPartial(JoinPlan& plan) {
    const std::string partial = plan.partialPath();
    if (plan.first > 0 || !plan.deleteSplitFiles || !NameTaken(partial)) return std::nullopt;
    if (RepeatsSplitFiles(partial, plan)) {
        plan.partialFreed = SoleLinkLength(partial);
        return std::nullopt;
    }
    return "'" + partial + "' is in the way: it is not a copy of the first bytes of the split files of '" +
           plan.series.naming.entryBase() +
           "', and may hold the only copy of split files an earlier join took in. Move it elsewhere, then join again." +
           kNothingJoined;
}

} // namespace kestrova
