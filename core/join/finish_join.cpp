// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The end of a join: the finish of one that copied every split file, what a
// stopped or failed one leaves, and the notes its last message carries.
#include "core/join/copy_check_delete.h"

#include "core/platform/text_helpers.h"
#include "core/recovery/new_recovery_files.h"

namespace kestrova {

namespace {

// Deletes the recovery files that the series' checksum file lists, each only while
// it is the file the split wrote: with the split files gone they rebuild nothing.
// Returns those that could not be deleted.
std::vector<std::string> deleteRecoveryFiles(const JoinPlan& plan) {
    std::vector<std::string> left;
    const SeriesNaming& naming = plan.series.naming;
    if (RemoveStaleRecoveryFiles(naming, plan.series.recoveryFiles, 0).failure.empty()) return left;
    for (const auto& [number, hash] : plan.series.recoveryFiles) {
        const std::string path = RecoveryFileName(naming.base(), number);
        if (NameTaken(path)) left.push_back(path);
    }
    return left;
}

// The names within their folder, quoted or not, for a sentence.
std::vector<std::string> entryNames(const std::vector<std::string>& paths, bool quoted) {
    std::vector<std::string> names;
    for (const std::string& path : paths) names.push_back(quoted ? "'" + EntryName(path) + "'" : EntryName(path));
    return names;
}

} // namespace

std::optional<std::string> CopyCheckDelete::finish() {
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
    if (deleteSplitFiles_ && plan_.series.record()) {
        // The checksum file stays while it lists recovery files still there.
        undeletedRecovery = deleteRecoveryFiles(plan_);
        const std::string checksumPath = plan_.series.checkFile->path;
        if (undeletedRecovery.empty() && !DeleteIfPossible(checksumPath)) undeletedChecksum = checksumPath;
    }
    return std::nullopt;
}

// The joined file against the digest recorded for the whole file: the message
// why they differ, or nothing.
std::optional<std::string> CopyCheckDelete::checkWhole() {
    const auto& wholeHashes = plan_.series.checks().wholeHashes;
    if (wholeHashes.empty() || wholeProven_) return std::nullopt;
    std::string actual;
    guard_.Run([&] {
        if (!guard_.whole) {
            // Nothing was copied: an empty series, or every split file was joined before.
            guard_.whole.emplace(joined(), plan_.series.kind());
            guard_.whole->Add(0, plan_.joinedBytes);
        }
        actual = guard_.whole->Finish();
    });
    for (const std::string& expected : wholeHashes)
        if (actual != expected)
            return "The joined file '" + outputPath_ + "' does not match the " + Digest::Name(plan_.series.kind()) +
                   " that '" + plan_.series.checkFileName() + "' records for it.";
    return std::nullopt;
}

std::string CopyCheckDelete::leave() {
    if (!guard_.own) return "";
    if (plan_.first == 0 && deleted_ == 0) {
        guard_.Run([&] { guard_.own->Discard(); });
        return "";
    }
    // A rerun goes on from the unfinished joined file only where the checksum file
    // has a line for each split file: without one, where a split file ends in it
    // cannot be checked.
    const SeriesChecksums& checks = plan_.series.checks();
    const bool goesOn = checks.record || static_cast<std::int64_t>(checks.fileHashes.size()) == plan_.count;
    return " " + SplitFilesAre(plan_.series.naming, 0, plan_.first + joinedFiles_) + " now in '" +
           guard_.own->path() + "'; " +
           (goesOn ? "run the same join again to go on." : "add the split files after them to its end to finish it.");
}

// The series' record lists the whole source as the split files' lengths, every
// split file has its line, and the only digest for the whole file is the one the
// split made from those very bytes. A joined file whose every split file matched
// its line then holds the source, and a second pass over it could only agree.
bool WholeProvenByFiles(const JoinPlan& plan) {
    const auto& record = plan.series.record();
    const auto& wholeHashes = plan.series.checks().wholeHashes;
    if (!record || wholeHashes.size() != 1 || wholeHashes[0] != record->sourceHash) return false;
    std::int64_t total = 0;
    for (const std::int64_t length : record->fileLengths) total += length;
    if (total != record->sourceLength || plan.count != static_cast<std::int64_t>(record->fileLengths.size()))
        return false;
    for (std::int64_t i = 0; i < plan.count; ++i)
        if (!plan.series.HashOf(i)) return false;
    return true;
}

bool DeleteIfPossible(const std::string& path) {
    try {
        DeleteFile(path);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

std::string EndingNote(const JoinPlan& plan, const CopyCheckDelete& run, const std::string& left) {
    std::string note = (plan.repair ? plan.repair->Note() : "") + left;
    if (!run.undeleted.empty())
        note += " These split files could not be deleted: " + NamesListed(entryNames(run.undeleted, false), 3) + ".";
    if (!run.undeletedRecovery.empty())
        note += (run.undeletedRecovery.size() == 1 ? " The recovery file " : " The recovery files ") +
                NamesListed(entryNames(run.undeletedRecovery, true)) + " could not be deleted.";
    if (!run.undeletedChecksum.empty())
        note += " The checksum file '" + EntryName(run.undeletedChecksum) + "' could not be deleted.";
    return note;
}

} // namespace kestrova
