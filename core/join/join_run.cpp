// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/join/join_run.h"

#include "core/copy/run_guard.h"
#include "core/join/join_repair.h"
#include "core/join/joined_file.h"
#include "core/platform/digest.h"
#include "core/platform/disk_waits.h"
#include "core/platform/file_io.h"
#include "core/platform/page_buffer.h"
#include "core/platform/target_checks.h"
#include "core/recovery/series_recovery.h"
#include "core/series/check_file.h"
#include "core/series/held_split_files.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <sys/stat.h>

namespace kestrova {

bool PartExists(const std::string& path) { return IdentityOf(path).has_value(); }

namespace {

// What a join holds while it runs, the joined file its own.
using JoinGuard = RunGuard<JoinedFile>;

std::string fileNamePart(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

struct Series {
    SeriesNaming naming;
    std::vector<FileIdentity> files; // the split files found, the first one first

    std::string fileName(std::int64_t position) const { return naming.FileName(position); }
};

// The split files from the first one up to the first missing one.
Series discover(const SeriesNaming& naming) {
    Series series{naming, {}};
    for (std::int64_t i = 0; i < kMaxSeriesFiles; ++i) {
        auto identity = IdentityOf(series.fileName(i));
        if (!identity) break;
        series.files.push_back(*identity);
    }
    return series;
}

// What a join will do: which split files it copies, from where, and what it
// checks them against.
struct JoinPlan {
    explicit JoinPlan(SeriesNaming naming) : series{std::move(naming), {}} {}

    Series series;                // files[i] is split file first + i
    Digest::Kind kind = Digest::Kind::Sha256; // of the checksum file's digests
    std::int64_t count = 0;       // split files in the whole series
    std::int64_t first = 0;       // the first split file to copy; later than 0 when resuming
    std::int64_t joinedBytes = 0; // bytes of the joined file already in place when resuming
    std::string checksumPath;     // the series' checksum file, when it has one
    SeriesChecksums checks;
    std::optional<std::int64_t> listedTotal; // the joined file's length, as a .crc file records it
    std::vector<std::int64_t> lengths;       // of split files first..count-1, as planned
    std::int64_t lengthToJoin = 0;           // their sum
    std::int64_t partialFreed = 0;           // what replacing an unfinished joined file gives back
    // With the delete option on the split files' own file system and little room to
    // spare: each split file is deleted before the next is copied, not in groups.
    bool roomForOneFile = false;
    // A join with delete that ended after its joined file took its name, but before
    // the series' checksum file went: only that is left to do.
    bool joinedAlready = false;
    // The rebuilding of split files from the series' recovery files, when it has them.
    std::optional<JoinRepair> repair;
    std::string repairProblem;           // why the recovery files it records cannot be used
    std::vector<std::int64_t> toRebuild; // missing, or of another length than listed
    ListedRecoveryFiles recoveryFiles;   // deleted with the series by the delete option

    std::string sourceOf(std::int64_t index) const {
        return repair ? repair->SourceOf(index) : series.fileName(index);
    }

    bool checked() const { return !checksumPath.empty(); }
    const std::string* hashOf(std::int64_t index) const {
        const auto it = checks.fileHashes.find(index);
        return it == checks.fileHashes.end() ? nullptr : &it->second;
    }
};

const char* const kNothingJoined = " Nothing was joined.";

// Why the series cannot be joined as it stands, or nothing when it can. A join that
// stopped at a gap would lose the files after it, perhaps for good with the delete
// option; one that wrote onto a split file would destroy what it reads.
std::optional<std::string> plainRefusal(const Series& series) {
    if (series.files.empty())
        return "Split file '" + series.fileName(0) + "' not found." + kNothingJoined;
    const auto missing = static_cast<std::int64_t>(series.files.size());
    if (missing < kMaxSeriesFiles && !SplitFilesFrom(series.naming, missing + 1).empty())
        return "Split file '" + series.fileName(static_cast<std::int64_t>(series.files.size())) +
               "' is missing, but later split files exist." + kNothingJoined;
    return std::nullopt;
}

std::optional<std::string> outputRefusal(const JoinPlan& plan, const std::string& outputPath) {
    // The joined file replaces what has its name, and a FIFO, a device or a folder is
    // no file to replace.
    struct stat st {};
    if (::lstat(outputPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return "'" + outputPath + "' is not a regular file. Choose another name to save the joined file as." +
               kNothingJoined;
    if (S_ISREG(st.st_mode) && !Replaceable(outputPath))
        return "'" + outputPath + "' can not be replaced (it is locked against changes, or another user's file in a "
               "shared folder). Choose another name to save the joined file as." +
               kNothingJoined;
    if (const auto output = IdentityOf(outputPath)) {
        for (std::size_t i = 0; i < plan.series.files.size(); ++i) {
            if (plan.series.files[i] == *output)
                return "The joined file '" + outputPath + "' is the split file '" +
                       plan.series.fileName(plan.first + static_cast<std::int64_t>(i)) +
                       "'. Choose another name to save the joined file as.";
        }
    }
    // Written through, a link would send the joined bytes elsewhere; replaced, it
    // would be lost. Neither is what a user who named it asked for.
    if (S_ISLNK(st.st_mode))
        return "'" + outputPath + "' is a link. Choose another name to save the joined file as." + kNothingJoined;
    return std::nullopt;
}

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
            const std::int64_t next = FileLength(plan.series.fileName(gone));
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
        const auto guesses = plan.checks.record ? std::vector<std::int64_t>{} : guessedLengths(plan, upTo, size);
        lengths = HeldSplitFileLengths(held, plan.checks, upTo, plan.kind, guesses);
        const std::int64_t end = std::accumulate(lengths.begin(), lengths.end(), std::int64_t{0});
        if (whole && (end != size || static_cast<std::int64_t>(lengths.size()) != upTo)) lengths.clear();
    } catch (const FileError&) {
        lengths.clear(); // unreadable or missing: it holds none
    }
    return static_cast<std::int64_t>(lengths.size());
}

// Plans a join whose first split files are gone: a join with delete that was
// stopped or killed holds them in the unfinished joined file, and goes on from
// there; split files gone that it does not hold are rebuilt from the recovery
// files. `collect` finds the split files from plan.first on again.
template <typename Collect>
std::optional<std::string> planResume(JoinPlan& plan, const std::string& outputPath, bool deleteSplitFiles,
                                      Collect collect) {
    const std::string fileName = EntryName(plan.checksumPath);
    const std::string partial = PartialJoinedName(outputPath);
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
    if (plan.checks.record && deleteSplitFiles && gone == plan.count && !NameTaken(partial) &&
        countHeld(plan, outputPath, gone, lengths, true) == gone) {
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
        return collect();
    }
    if (held > 0)
        return SplitFilesAre(plan.series.naming, 0, held) + " in '" + partial + "', but s" +
               SplitFilesAre(plan.series.naming, held, gone).substr(1) + " gone, and the series has no recovery files to rebuild " +
               (gone - held == 1 ? "it." : "them.") + kNothingJoined;
    if (!plan.checks.record && !NameTaken(partial))
        return "Split file '" + plan.series.fileName(0) + "' not found." + kNothingJoined;
    if (!plan.checks.record)
        return SplitFilesAre(plan.series.naming, 0, gone) + " gone, and '" + partial +
               "' does not hold them as far as the lengths of the split files left suggest; the checksum file '" +
               fileName + "' does not record their lengths." + kNothingJoined;
    return SplitFilesAre(plan.series.naming, 0, gone) + " gone, and '" + partial + "' does not hold them as '" + fileName +
           "' records." + kNothingJoined;
}

// Plans a join by the series' check file: exactly the split files it lists,
// each present with its listed length, or resumed after the ones a delete removed.
std::optional<std::string> planByChecksums(JoinPlan& plan, const std::string& outputPath, bool deleteSplitFiles) {
    const std::string fileName = EntryName(plan.checksumPath);
    SeriesCheck check;
    if (auto why = ReadCheckFile({plan.checksumPath, plan.kind}, plan.series.naming, check))
        return *why + kNothingJoined;
    plan.checks = std::move(check.checks);
    plan.listedTotal = check.listedTotal;
    const auto& record = plan.checks.record;
    const auto& hashes = plan.checks.fileHashes;

    if (record) {
        plan.count = static_cast<std::int64_t>(record->fileLengths.size());
        if (!record->complete) return IncompleteSplitMessage(*record, plan.series.naming) + kNothingJoined;
    } else if (!hashes.empty()) {
        plan.count = static_cast<std::int64_t>(hashes.size());
        for (std::int64_t i = 0; i < plan.count; ++i)
            if (!hashes.count(i))
                return "The checksum file '" + fileName + "' has no line for split file '" +
                       plan.series.fileName(i) + "', but lines for later ones." + kNothingJoined;
        // Joined without them, the series would lose its end; a plain list has no
        // record to tell them from the leftovers of an older series.
        const auto unlisted = UnlistedSplitFiles(plan.series.naming, plan.checks);
        if (!unlisted.empty()) {
            constexpr std::size_t kNamed = 3;
            std::string names = unlisted.size() == 1 ? "split file " : "split files ";
            for (std::size_t i = 0; i < unlisted.size() && i < kNamed; ++i)
                names += (i ? ", '" : "'") + plan.series.fileName(unlisted[i]) + "'";
            if (unlisted.size() > kNamed) names += " and " + std::to_string(unlisted.size() - kNamed) + " more";
            return "The checksum file '" + fileName + "' has no line for the " + names +
                   " after the ones it lists. Add their lines, or move them away if they are not of this series." +
                   kNothingJoined;
        }
    } else {
        // Only the whole file is listed: the series is found as without a checksum file.
        plan.series = discover(plan.series.naming);
        plan.count = static_cast<std::int64_t>(plan.series.files.size());
        if (auto why = plainRefusal(plan.series)) return why;
        if (!plan.listedTotal) return std::nullopt;
        std::int64_t total = 0;
        for (std::int64_t i = 0; i < plan.count; ++i) total += FileLength(plan.series.fileName(i));
        if (total != *plan.listedTotal)
            return "The split files hold " + std::to_string(total) + " bytes, but the check file '" + fileName +
                   "' records " + std::to_string(*plan.listedTotal) + " for '" + check.wholeName + "'." +
                   kNothingJoined;
        return std::nullopt;
    }

    if (record && plan.kind == Digest::Kind::Sha256) {
        // Read again for its recovery lines only when it has some: most series
        // have none, and a record of thousands of split files is not read twice.
        std::string text;
        try {
            text = ReadSmallFile(plan.checksumPath, kMaxChecksumFileBytes);
        } catch (const FileError&) {
            // Read a moment ago: without it the series has no recovery files to use.
        }
        if (text.find("recovery") != std::string::npos) {
            plan.recoveryFiles = RecoveryFilesListedIn(text, plan.series.naming.base());
            plan.repair = JoinRepair::Of(plan.series.naming, plan.checks, text, fileName, plan.repairProblem);
        }
    }
    const std::string unusable = plan.repairProblem.empty() ? "" : " " + plan.repairProblem;
    std::vector<std::optional<FileIdentity>> found;
    for (std::int64_t i = 0; i < plan.count; ++i) found.push_back(IdentityOf(plan.series.fileName(i)));
    while (plan.first < plan.count && !found[static_cast<std::size_t>(plan.first)]) ++plan.first;
    // Split files that the recovery files rebuild stand in the series as placeholders.
    const auto collect = [&]() -> std::optional<std::string> {
        plan.series.files.clear();
        plan.toRebuild.clear();
        for (std::int64_t i = plan.first; i < plan.count; ++i) {
            const std::string name = plan.series.fileName(i);
            if (!found[static_cast<std::size_t>(i)]) {
                if (!plan.repair) return "Split file '" + name + "' is missing." + unusable + kNothingJoined;
                plan.toRebuild.push_back(i);
                plan.series.files.emplace_back();
                continue;
            }
            plan.series.files.push_back(*found[static_cast<std::size_t>(i)]);
            if (!record) continue;
            const std::int64_t listed = record->fileLengths[static_cast<std::size_t>(i)];
            std::int64_t length = -1;
            try {
                length = FileLength(name);
            } catch (const FileError&) {
                // Found a moment ago: reported as a length that does not match.
            }
            if (length == listed) continue;
            if (!plan.repair)
                return "Split file '" + name + "' has " + std::to_string(length) + " bytes, but the checksum file '" +
                       fileName + "' lists " + std::to_string(listed) + "." + unusable + kNothingJoined;
            plan.toRebuild.push_back(i);
        }
        return std::nullopt;
    };
    if (auto why = collect()) return why;
    if (plan.first == 0) return std::nullopt;
    return planResume(plan, outputPath, deleteSplitFiles, collect);
}

// Why the split files or the joined file's folder cannot take the join, found
// before anything is written: a split file that cannot be read to its end, a
// folder that cannot be written, too little space, a file too large for FAT.
std::optional<std::string> accessRefusal(JoinPlan& plan, const std::string& outputPath,
                                         bool deleteSplitFiles) {
    WritePlan w;
    w.joinedFile = true;
    w.folder = FolderOf(outputPath);
    w.longestName = EntryName(deleteSplitFiles ? PartialJoinedName(outputPath) : outputPath);
    std::int64_t largestSplitFile = 0;
    for (std::int64_t i = plan.first; i < plan.count; ++i) {
        const std::string name = plan.sourceOf(i);
        if (auto why = ReadRefusal("Split file", name)) return *why + kNothingJoined;
        const std::int64_t length = FileLength(name);
        plan.lengths.push_back(length);
        w.bytesWritten += length;
        largestSplitFile = std::max(largestSplitFile, length);
    }
    plan.lengthToJoin = w.bytesWritten;
    w.largestFile = plan.joinedBytes + w.bytesWritten;
    if (!plan.series.files.empty()) w.sourceDevice = plan.series.files.front().device;
    // An older joined file is replaced only at the end, but an unfinished one that
    // repeats the split files is replaced at the start.
    w.bytesFreed = plan.partialFreed;
    // With the delete option each split file goes once its bytes are on the disk,
    // which gives its space back where it shares the joined file's file system.
    const auto facts = FactsOfFolder(w.folder);
    if (deleteSplitFiles && facts && facts->device == w.sourceDevice) {
        w.bytesFreed += w.bytesWritten - largestSplitFile;
        // Deleted in groups, the split files of the group waiting for the disk and
        // of the one gathered meanwhile take their room twice, in the joined file too.
        const std::int64_t grouped = 2 * (DiskWaitGroupingNow().bytes + largestSplitFile);
        plan.roomForOneFile = facts->freeBytes + plan.partialFreed < std::min(grouped, w.bytesWritten) + largestSplitFile;
    }
    if (auto why = FolderRefusal(w)) return *why + kNothingJoined;
    return std::nullopt;
}

// The series' check file and its kind, as FindCheckFile finds it; false when it
// has none.
bool findCheckFile(JoinPlan& plan) {
    const auto found = FindCheckFile(plan.series.naming);
    plan.checksumPath = found ? found->path : "";
    if (found) plan.kind = found->kind;
    return found.has_value();
}

// True when the file holds nothing but a copy of the split files' first bytes, in
// order: what a join with delete interrupted before its first delete leaves.
bool repeatsSplitFiles(const std::string& path, const JoinPlan& plan) {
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
std::optional<std::string> partialRefusal(JoinPlan& plan, const std::string& outputPath, bool deleteSplitFiles) {
    const std::string partial = PartialJoinedName(outputPath);
    if (plan.first > 0 || !deleteSplitFiles || !NameTaken(partial)) return std::nullopt;
    if (repeatsSplitFiles(partial, plan)) {
        plan.partialFreed = SoleLinkLength(partial);
        return std::nullopt;
    }
    return "'" + partial + "' is in the way: it is not a copy of the first bytes of the split files of '" +
           plan.series.naming.entryBase() +
           "', and may hold the only copy of split files an earlier join took in. Move it elsewhere, then join again." +
           kNothingJoined;
}

// Rebuilds the split files that the plan found missing or of another length, before
// anything is joined; why they cannot be, or nothing (`stopped` set for a stop).
std::optional<std::string> rebuildMissing(JoinPlan& plan, const std::string& outputPath, const StopAsked& stop,
                                          bool& stopped) {
    stopped = false;
    if (!plan.repair || plan.toRebuild.empty()) return std::nullopt;
    // A resumed join reads the split files joined before from the unfinished joined file.
    if (auto why = plan.repair->Rebuild(plan.toRebuild, PartialJoinedName(outputPath), plan.first, stop, stopped))
        return *why + kNothingJoined;
    return std::nullopt;
}

// True when a file has the joined file's name and holds other bytes than the join
// writes there: the user's own, replaced only when the user agrees. A file that
// holds exactly the joined bytes already loses nothing.
bool holdsOtherBytes(const JoinPlan& plan, const std::string& outputPath) {
    if (!NameTaken(outputPath)) return false;
    const auto& record = plan.checks.record;
    try {
        std::int64_t total = plan.joinedBytes;
        for (std::int64_t i = plan.first; i < plan.count; ++i)
            total += record ? record->fileLengths[static_cast<std::size_t>(i)] : FileLength(plan.series.fileName(i));
        const File existing = File::OpenExistingRegular(outputPath);
        if (existing.Length() != total) return true;
        // Matching the digest recorded for the whole file, it holds the bytes the
        // join writes, or the join fails its check and replaces nothing.
        const bool recorded = record && record->complete && record->sourceLength == total;
        if (recorded && DigestOfRange(existing, 0, total) == record->sourceHash) return false;
        // The check file's line for the whole file, unless it is the digest just compared.
        const auto& whole = plan.checks.wholeHashes;
        if (!whole.empty()) {
            const bool comparedAlready =
                recorded && plan.kind == Digest::Kind::Sha256 && whole.front() == record->sourceHash;
            if (!comparedAlready && DigestOfRange(existing, 0, total, plan.kind) == whole.front()) return false;
        }
    } catch (const FileError&) {
        return true; // it cannot be read to tell: it may be anything
    }
    return plan.first > 0 || !repeatsSplitFiles(outputPath, plan);
}

std::optional<std::string> planJoin(JoinPlan& plan, const std::string& outputPath, bool deleteSplitFiles,
                                    RunHost& host, bool& stopped, bool& declined) {
    std::optional<std::string> why;
    if (findCheckFile(plan)) {
        why = planByChecksums(plan, outputPath, deleteSplitFiles);
    } else {
        plan.series = discover(plan.series.naming);
        plan.count = static_cast<std::int64_t>(plan.series.files.size());
        why = plainRefusal(plan.series);
    }
    // An interrupted join with delete of a series without a checksum line for each
    // split file: where one ends in the unfinished joined file cannot be checked.
    if (why && plan.series.files.empty() && plan.first == 0 && NameTaken(PartialJoinedName(outputPath)))
        return "Split file '" + plan.series.fileName(0) + "' not found. '" + PartialJoinedName(outputPath) +
               "' holds the split files that an interrupted join with delete moved into it; without a checksum "
               "line for each of them it cannot be checked to go on." +
               kNothingJoined;
    if (why || plan.joinedAlready) return why;
    if (auto refusal = outputRefusal(plan, outputPath)) return refusal;
    if (holdsOtherBytes(plan, outputPath) && !host.ConfirmReplace(outputPath)) {
        declined = true;
        return std::nullopt;
    }
    const StopAsked stop = [&host] { return host.StopRequested(); };
    if (auto refusal = rebuildMissing(plan, outputPath, stop, stopped); refusal || stopped) return refusal;
    if (auto refusal = partialRefusal(plan, outputPath, deleteSplitFiles)) return refusal;
    return accessRefusal(plan, outputPath, deleteSplitFiles);
}

std::string undeletedNote(const std::vector<std::string>& files) {
    constexpr std::size_t kNamed = 3;
    std::string note = " These split files could not be deleted: ";
    for (std::size_t i = 0; i < files.size() && i < kNamed; ++i)
        note += (i ? ", " : "") + fileNamePart(files[i]);
    if (files.size() > kNamed) note += " and " + std::to_string(files.size() - kNamed) + " more";
    return note + ".";
}

// " The recovery files 'a' and 'b' could not be deleted." or "".
std::string undeletedRecoveryNote(const std::vector<std::string>& files) {
    if (files.empty()) return "";
    std::string note = files.size() == 1 ? " The recovery file " : " The recovery files ";
    for (std::size_t i = 0; i < files.size(); ++i)
        note += std::string(i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + "'" + fileNamePart(files[i]) + "'";
    return note + " could not be deleted.";
}

// " Split files 'a' to 'b' are now in 'P'; ..." for the first `count` split files.
// A rerun goes on from P only where the checksum file has a line for each split
// file: without one, where a split file ends in P cannot be checked.
std::string insideNote(const JoinPlan& plan, std::int64_t count, const std::string& path) {
    return " " + SplitFilesAre(plan.series.naming, 0, count) + " now in '" + path + "'; " +
           (plan.checks.record || static_cast<std::int64_t>(plan.checks.fileHashes.size()) == plan.count
                ? "run the same join again to go on."
                               : "add the split files after them to its end to finish it.");
}

// True when checking each split file proves the whole joined file: the series'
// record lists the whole source as the split files' lengths, every split file has
// its line, and the only digest for the whole file is the one the split made
// from those very bytes. A joined file whose every split file matched its line
// then holds the source, and a second pass over it could only agree.
bool wholeProvenByFiles(const JoinPlan& plan) {
    const auto& record = plan.checks.record;
    if (!record || plan.checks.wholeHashes.size() != 1 || plan.checks.wholeHashes[0] != record->sourceHash)
        return false;
    std::int64_t total = 0;
    for (const std::int64_t length : record->fileLengths) total += length;
    if (total != record->sourceLength || plan.count != static_cast<std::int64_t>(record->fileLengths.size()))
        return false;
    for (std::int64_t i = 0; i < plan.count; ++i)
        if (!plan.hashOf(i)) return false;
    return true;
}

constexpr std::int64_t kStartWritebackEvery = 8 << 20;

// Deletes the recovery files that the series' checksum file lists, each only while
// it is the file the split wrote: with the split files gone they rebuild nothing.
// Returns those that could not be deleted.
std::vector<std::string> deleteRecoveryFiles(const JoinPlan& plan) {
    std::vector<std::string> left;
    if (RemoveStaleRecoveryFiles(plan.series.naming, plan.recoveryFiles, 0).failure.empty()) return left;
    for (const auto& [number, hash] : plan.recoveryFiles) {
        const std::string path = RecoveryFileName(plan.series.naming.base(), number);
        if (NameTaken(path)) left.push_back(path);
    }
    return left;
}

// What a check on the thread that waits for the disk throws when a split file's
// bytes in the joined file do not match its line: no step after it is taken.
struct CopyDiffers {
    std::int64_t index;
};

// One join run after its plan: the copies, the checks and the deletes. Each split
// file's check, and with the delete option its delete, wait on their own thread
// for a group of copies to be on the disk, while the next ones are copied.
class JoinRun {
public:
    JoinRun(const JoinPlan& plan, const std::string& outputPath, bool deleteSplitFiles, std::int32_t bufferSize,
            RunHost& host, JoinGuard& guard)
        : plan_(plan), outputPath_(outputPath), deleteSplitFiles_(deleteSplitFiles), bufferSize_(bufferSize),
          host_(host), guard_(guard), position_(plan.joinedBytes + 1), wholeProven_(wholeProvenByFiles(plan)) {}

    // The joined file: the unfinished one a join with delete left, cut back to its
    // checked bytes, or a new one. With the delete option split files go into it for
    // good, so it carries the name that says so from the start.
    void begin() {
        guard_.Run([&] {
            if (plan_.joinedAlready) {
                guard_.own.emplace(JoinedFile::Named(outputPath_));
            } else if (resumed()) {
                guard_.own.emplace(JoinedFile::Resume(outputPath_));
                joined().CutTo(plan_.joinedBytes);
            } else {
                guard_.own.emplace(JoinedFile::Create(outputPath_, SeriesTag(outputPath_)));
                if (deleteSplitFiles_) guard_.own->KeepAsPartial();
            }
            reader_ = std::make_shared<File>(joined().Duplicate());
            startChecks();
        });
    }

    // Goes on from split file n, which a check found damaged and the recovery files
    // rebuilt, once the checks failed: the joined file was cut back before it, and
    // the split files after it are copied and checked again.
    void restartAt(std::int64_t n) {
        const auto at = static_cast<std::size_t>(n - plan_.first);
        const std::int64_t end = starts_[at];
        guard_.Run([&] {
            guard_.waits.reset(); // stops its threads; no step of it is left to take
            startChecks();
            if (guard_.whole) {
                guard_.whole.emplace(joined(), plan_.kind);
                guard_.whole->Add(0, end);
            }
        });
        runDone_ -= position_ - 1 - end;
        position_ = end + 1;
        starts_.resize(at);
        damaged_.reset();
    }

    // The split file that a failed check found damaged itself (not only its copy).
    std::optional<std::int64_t> damaged() const { return damaged_; }
    std::string joinedPath() const { return guard_.own->path(); }

    // Copies split file n, and has it checked and deleted when asked; the message
    // why the join cannot go on, or nothing. A stop asked meanwhile leaves the
    // joined file as it was before split file n and stopped() true.
    std::optional<std::string> joinFile(std::int64_t n) {
        // A rebuilt split file is copied from where it was rebuilt, and never deleted.
        const std::string name = plan_.sourceOf(n);
        const bool rebuilt = plan_.repair && plan_.repair->Rebuilt(n);
        const std::int64_t runDone = runDone_;
        const std::int64_t expectedLength = plan_.lengths[static_cast<std::size_t>(n - plan_.first)];
        std::int64_t length = 0;
        FileStamp copied;
        // Without the delete option a split file's bytes in the joined file are
        // hashed close behind its copy, which leaves little to hash once it ends.
        std::optional<std::size_t> chased;
        guard_.Run([&] {
            if (digests_ && !deleteSplitFiles_ && plan_.hashOf(n)) chased = digests_->Open(position_ - 1);
            std::int64_t reported = 0;
            const auto appended = AppendToJoinedFile(
                name, joined(), position_, bufferSize_, false,
                [&](std::int64_t done) {
                    host_.ReportBytes({done, expectedLength, runDone + done, plan_.lengthToJoin});
                    if (chased) digests_->Grow(*chased, done);
                    // The disk can start on the copy while it goes on, a few megabytes
                    // at a time: a start for each small split file would cost more
                    // than its writing.
                    if ((sinceWriteback_ += done - reported) >= kStartWritebackEvery) {
                        joined().StartWriteback();
                        sinceWriteback_ = 0;
                    }
                    reported = done;
                },
                &copied, [&] { return host_.StopRequested(); });
            // A stopped copy's digest is left open; it goes with the digests.
            if ((stopped_ = !appended)) return;
            length = *appended;
            if (chased) digests_->Close(*chased, length);
            if (plan_.checks.wholeHashes.empty() || wholeProven_) return;
            if (!guard_.whole) {
                guard_.whole.emplace(joined(), plan_.kind);
                guard_.whole->Add(0, plan_.joinedBytes);
            }
            guard_.whole->Add(position_ - 1, length);
        });
        if (stopped_) return std::nullopt;
        const std::int64_t offset = position_ - 1;
        starts_.push_back(offset);
        position_ += length;
        runDone_ += length;
        ++joinedFiles_;
        const std::string* expected = plan_.hashOf(n);
        // A split file checked only through the whole file waits for that check.
        const bool deferred = deleteSplitFiles_ && !expected && !plan_.checks.wholeHashes.empty();
        if (deferred) deferred_.push_back({name, copied});
        const bool deleteNow = deleteSplitFiles_ && !deferred && !rebuilt;
        if (!expected && !deleteNow) return std::nullopt;
        auto ticket = std::make_shared<std::size_t>(0);
        GroupedDiskWaits::Wait hashWhenOnDisk;
        if (expected && digests_) {
            // With the delete option its bytes are hashed only once the wait that
            // covers them returned: what is deleted is checked as it was written to
            // the disk. The waiting thread hands them to the digests' threads and
            // goes on with the next wait, so that two split files are hashed at once.
            if (deleteSplitFiles_)
                hashWhenOnDisk = [digests = digests_, ticket, offset, length](bool) {
                    *ticket = digests->Add(offset, length);
                };
            else
                *ticket = *chased;
        }
        // Small: thousands of these wait at a time. The name and the line are
        // found again from the index.
        GroupedDiskWaits::Step then = [this, n, copied, offset, length, deleteNow, ticket, digests = digests_] {
            const std::string* hash = plan_.hashOf(n);
            if (hash &&
                (digests ? digests->Take(*ticket) : DigestOfRange(*reader_, offset, length, plan_.kind)) != *hash)
                throw CopyDiffers{n};
            if (deleteNow) deleteSplitFile(plan_.sourceOf(n), copied);
        };
        return awaitChecks([&] {
            guard_.waits->Add(length, std::move(hashWhenOnDisk), std::move(then));
            if (plan_.roomForOneFile) guard_.waits->Finish();
        });
    }

    // Ends a join that copied every split file: every check and delete taken, the
    // joined file checked against the digest recorded for the whole file where
    // the split files' checks do not prove it, given its name, and only then the
    // split files that waited for that check deleted. The message why it cannot,
    // or nothing.
    std::optional<std::string> finish() {
        // The disk writes the joined bytes while the checks' threads hash the last
        // of them: the wait costs little more than the longer of the two.
        if (!deleteSplitFiles_) guard_.Run([&] { joined().SyncData(); });
        if (auto why = settle()) return why;
        if (auto why = checkWhole()) return why;
        // Its bytes are on the disk already, but its new name must be too before
        // "Complete" or anything else goes.
        guard_.Run([&] { guard_.own->Finish(); });
        for (const auto& [name, copied] : deferred_) deleteSplitFile(name, copied);
        // The checksum file and the recovery files of a series that is gone describe
        // nothing any more.
        if (deleteSplitFiles_ && plan_.checks.record) {
            // The checksum file stays while it lists recovery files still there.
            undeletedRecovery = deleteRecoveryFiles(plan_);
            if (undeletedRecovery.empty() && !deleteFile(plan_.checksumPath)) undeletedChecksum = plan_.checksumPath;
        }
        return std::nullopt;
    }

    // Takes every check and delete still waiting for the disk: after a stop too,
    // so that the split files copied whole go once their bytes are on the disk.
    // The message when a check failed, or nothing.
    std::optional<std::string> settle() {
        if (!guard_.waits) return std::nullopt;
        return awaitChecks([&] { guard_.waits->Finish(); });
    }

    // What a stopped or failed join leaves: nothing when every split file in the
    // joined file still exists, else the unfinished joined file, named in the note
    // this returns. Call it once settle() returned.
    std::string leave() {
        if (!guard_.own) return "";
        const std::int64_t inside = plan_.first + joinedFiles_;
        if (plan_.first == 0 && deleted_ == 0) {
            guard_.Run([&] { guard_.own->Discard(); });
            return "";
        }
        return insideNote(plan_, inside, guard_.own->path());
    }

    std::vector<std::string> undeleted;
    std::vector<std::string> undeletedRecovery; // recovery files that the delete option could not remove
    std::string undeletedChecksum;              // the checksum file, when it could not be deleted

    bool stopped() const { return stopped_; }

private:
    File& joined() { return guard_.own->file(); }
    bool resumed() const { return plan_.first > 0; }

    // The digests' threads and the waits for the disk, new.
    void startChecks() {
        // Split files are hashed two at a time, on threads of their own.
        if (!plan_.checks.fileHashes.empty()) digests_ = std::make_shared<RangeDigests>(joined(), plan_.kind);
        GroupedDiskWaits::Step groupWait;
        // With the delete option the joined bytes must be on disk before their
        // only other copy goes.
        if (deleteSplitFiles_) groupWait = [synced = reader_] { synced->SyncData(); };
        guard_.waits.emplace(std::move(groupWait));
    }

    // Runs a call on the waits; a check found failing cuts the joined file back to
    // the checked bytes before the split file it failed on, so that a join of a
    // mended series can go on from there, and gives the message why.
    template <typename Call> std::optional<std::string> awaitChecks(Call call) {
        std::optional<std::int64_t> differs;
        guard_.Run([&] {
            try {
                call();
            } catch (const CopyDiffers& d) {
                differs = d.index;
            }
        });
        if (!differs) return std::nullopt;
        const auto at = static_cast<std::size_t>(*differs - plan_.first);
        guard_.Run([&] { joined().CutTo(starts_[at]); });
        joinedFiles_ = *differs - plan_.first;
        return mismatch(*differs);
    }

    std::string kindName() const {
        return plan_.kind == Digest::Kind::Md5 ? "MD5" : plan_.kind == Digest::Kind::Crc32 ? "CRC-32" : "SHA-256";
    }

    // Why the bytes copied into the joined file differ from the line for split file
    // `name`: the split file itself differs from it, or only its copy does (a failing
    // disk or memory), and then the split file is not to blame.
    std::string mismatch(std::int64_t n) {
        const std::string name = plan_.series.fileName(n);
        const std::string& expected = *plan_.hashOf(n);
        std::string own;
        try {
            const File split = File::OpenRead(plan_.sourceOf(n));
            own = DigestOfRange(split, 0, split.Length(), plan_.kind);
        } catch (const FileError&) {
            // Unreadable now: damaged as far as this join can tell.
        }
        const std::string kept = "The join stopped; no split file from '" + fileNamePart(name) + "' on was deleted.";
        if (own == expected)
            return "The copy of split file '" + name + "' into '" + guard_.own->path() +
                   "' does not match it: the disk or the memory may be failing. " + kept;
        damaged_ = n;
        return "Split file '" + name + "' is damaged: its " + kindName() + " does not match the checksum file '" +
               EntryName(plan_.checksumPath) + "'. " + kept;
    }

    // The joined file against the digest recorded for the whole file: the message
    // why they differ, or nothing.
    std::optional<std::string> checkWhole() {
        if (plan_.checks.wholeHashes.empty() || wholeProven_) return std::nullopt;
        std::string actual;
        guard_.Run([&] {
            if (!guard_.whole) {
                // Nothing was copied: an empty series, or every split file was joined before.
                guard_.whole.emplace(joined(), plan_.kind);
                guard_.whole->Add(0, plan_.joinedBytes);
            }
            actual = guard_.whole->Finish();
        });
        for (const std::string& expected : plan_.checks.wholeHashes)
            if (actual != expected)
                return "The joined file '" + outputPath_ + "' does not match the " + kindName() + " that '" +
                       EntryName(plan_.checksumPath) + "' records for it.";
        return std::nullopt;
    }

    // Deletes the split file only while it is still the file that was copied, as
    // it was: one that another program has replaced or written to since holds
    // bytes that are not in the joined file.
    void deleteSplitFile(const std::string& name, const FileStamp& copied) {
        if (StampOf(name) != copied) {
            undeleted.push_back(name);
            return;
        }
        if (deleteFile(name)) ++deleted_;
        else undeleted.push_back(name);
    }

    // False when the file stays; the caller names it as what it is.
    static bool deleteFile(const std::string& name) {
        try {
            DeleteFile(name);
            return true;
        } catch (const FileError&) {
            return false;
        }
    }

    const JoinPlan& plan_;
    const std::string& outputPath_;
    const bool deleteSplitFiles_;
    const std::int32_t bufferSize_;
    RunHost& host_;
    JoinGuard& guard_;
    std::int64_t position_;
    const bool wholeProven_;
    std::int64_t runDone_ = 0;
    std::int64_t joinedFiles_ = 0; // split files copied by this run and not cut off again
    // Changed on the thread that waits for the disk while it takes steps, read only
    // once it took them all (settle).
    std::int64_t deleted_ = 0;     // split files this run deleted
    bool stopped_ = false;         // within a split file's copy
    std::optional<std::int64_t> damaged_; // found so by the last failed check
    std::vector<std::int64_t> starts_; // where each split file copied by this run starts in the joined file
    std::shared_ptr<File> reader_;     // the joined file, for the checks and waits on the other thread
    // The split files' digests; shared with the waits' threads, which may outlive the run's failure.
    std::shared_ptr<RangeDigests> digests_;
    std::int64_t sinceWriteback_ = 0;       // bytes copied since the disk was last asked to start
    std::vector<std::pair<std::string, FileStamp>> deferred_; // to delete once the whole file is checked
};

// Takes the series' lock and the joined file's, where that is another; why they
// cannot be had, or nothing.
std::optional<std::string> takeLocks(JoinGuard& guard, const std::string& partBaseName, const std::string& outputPath) {
    if (auto why = guard.TakeLock(guard.lock, partBaseName, SeriesInUseMessage(partBaseName))) return why;
    if (SameLock(partBaseName, outputPath)) return std::nullopt;
    return guard.TakeLock(guard.outputLock, outputPath, FileInUseMessage(outputPath));
}

} // namespace

JoinOutcome RunJoin(const std::string& firstSplitPath, const std::string& outputPath,
                    bool deleteSplitFiles, std::int32_t bufferSize, RunHost& host) {
    JoinOutcome outcome;
    // The series' tag and its checks need libcrypto.
    if (const auto why = DigestsUnavailable()) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return outcome;
    }
    auto recognised = RecogniseSeries(firstSplitPath);
    if (const auto* why = std::get_if<std::string>(&recognised)) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return outcome;
    }
    JoinPlan plan(std::get<SeriesNaming>(recognised));
    JoinGuard guard(host, kJoinCopyFailedMessage);
    std::optional<std::string> why = takeLocks(guard, plan.series.naming.base(), outputPath);
    // A split file that vanishes or changes while the join is planned fails as its copy would.
    bool stoppedEarly = false; // while rebuilding a split file before the join
    bool declined = false;     // the user keeps the file of the joined file's name
    if (!why) guard.Run([&] { why = planJoin(plan, outputPath, deleteSplitFiles, host, stoppedEarly, declined); });
    if (declined || stoppedEarly || why) guard.LetGo();
    if (declined) {
        // The host has said why, or the user chose so: nothing more to show.
        host.CloseWindow();
        return outcome;
    }
    if (stoppedEarly && !why) {
        outcome.result = RunResult::Stopped;
        host.ClearInputs();
        host.ShowMessage(kJoinStoppedMessage);
        host.CloseWindow();
        return outcome;
    }
    if (why) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return outcome;
    }
    const StopAsked stop = [&host] { return host.StopRequested(); };

    JoinRun run(plan, outputPath, deleteSplitFiles, bufferSize, host, guard);
    run.begin();
    std::optional<std::string> failure;
    for (std::int64_t n = plan.first;;) {
        outcome.result = RunResult::Completed;
        for (; n < plan.count; ++n) {
            if (host.StopRequested()) {
                outcome.result = RunResult::Stopped;
                break;
            }
            if ((failure = run.joinFile(n))) break;
            if (run.stopped()) {
                outcome.result = RunResult::Stopped;
                break;
            }
            host.ReportProgress(ProgressText(n + 1, static_cast<double>(plan.count)),
                                ProgressPercent(n + 1, static_cast<double>(plan.count)));
            host.YieldToEvents();
        }
        if (!failure && outcome.result == RunResult::Completed) failure = run.finish();
        else if (!failure) failure = run.settle();
        // A split file found damaged is rebuilt from the recovery files, and the join
        // goes on from it; the split files before it are joined and checked already.
        const auto damaged = run.damaged();
        if (!failure || !damaged || !plan.repair || outcome.result == RunResult::Stopped) break;
        bool stopped = false;
        std::optional<std::string> refusal;
        guard.Run([&] { refusal = plan.repair->Rebuild({*damaged}, run.joinedPath(), *damaged, stop, stopped); });
        if (refusal) {
            *failure += " " + *refusal;
            break;
        }
        if (stopped) {
            failure.reset();
            outcome.result = RunResult::Stopped;
            break;
        }
        failure.reset();
        run.restartAt(*damaged);
        n = *damaged;
    }
    std::string note = failure || outcome.result == RunResult::Stopped ? run.leave() : "";
    if (plan.repair) note = plan.repair->Note() + note;
    outcome.undeletedFiles = run.undeleted;
    if (!outcome.undeletedFiles.empty()) note += undeletedNote(outcome.undeletedFiles);
    note += undeletedRecoveryNote(run.undeletedRecovery);
    outcome.undeletedFiles.insert(outcome.undeletedFiles.end(), run.undeletedRecovery.begin(),
                                  run.undeletedRecovery.end());
    if (!run.undeletedChecksum.empty()) {
        note += " The checksum file '" + fileNamePart(run.undeletedChecksum) + "' could not be deleted.";
        outcome.undeletedFiles.push_back(run.undeletedChecksum);
    }
    guard.LetGo();

    if (failure) {
        outcome.result = RunResult::Failed;
        host.ShowMessage(*failure + note);
        host.CloseWindow();
        return outcome;
    }
    host.ClearInputs();
    host.ShowMessage((outcome.result == RunResult::Completed ? kJoinCompleteMessage : kJoinStoppedMessage) + note);
    host.CloseWindow();
    return outcome;
}

} // namespace kestrova
