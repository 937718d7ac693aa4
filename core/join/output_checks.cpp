// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the joined file's name and folder must allow before anything is written:
// no link, special file or split file at the name, a file of other bytes
// replaced only when the user agrees, and room for the join.
#include "core/join/join_plan.h"

#include "core/platform/digest.h"
#include "core/platform/disk_waits.h"
#include "core/platform/target_checks.h"

#include <algorithm>
#include <sys/stat.h>

namespace kestrova {

namespace {

std::optional<std::string> outputRefusal(const JoinPlan& plan) {
    const std::string& outputPath = plan.outputPath;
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
        for (std::size_t i = 0; i < plan.files.size(); ++i) {
            if (plan.files[i] == *output)
                return "The joined file '" + outputPath + "' is the split file '" +
                       plan.fileName(plan.first + static_cast<std::int64_t>(i)) +
                       "'. Choose another name to save the joined file as.";
        }
    }
    // Written through, a link would send the joined bytes elsewhere; replaced, it
    // would be lost. Neither is what a user who named it asked for.
    if (S_ISLNK(st.st_mode))
        return "'" + outputPath + "' is a link. Choose another name to save the joined file as." + kNothingJoined;
    return std::nullopt;
}

// True when a file has the joined file's name and holds other bytes than the join
// writes there: the user's own, replaced only when the user agrees. A file that
// holds exactly the joined bytes already loses nothing.
bool holdsOtherBytes(const JoinPlan& plan) {
    if (!NameTaken(plan.outputPath)) return false;
    const auto& record = plan.series.record();
    const Digest::Kind kind = plan.series.kind();
    try {
        std::int64_t total = plan.joinedBytes;
        for (std::int64_t i = plan.first; i < plan.count; ++i)
            total += record ? record->fileLengths[static_cast<std::size_t>(i)] : FileLength(plan.fileName(i));
        const File existing = File::OpenExistingRegular(plan.outputPath);
        if (existing.Length() != total) return true;
        // Matching the digest recorded for the whole file, it holds the bytes the
        // join writes, or the join fails its check and replaces nothing.
        const bool recorded = record && record->complete && record->sourceLength == total;
        if (recorded && DigestOfRange(existing, 0, total) == record->sourceHash) return false;
        // The check file's line for the whole file, unless it is the digest just compared.
        const auto& whole = plan.series.checks().wholeHashes;
        if (!whole.empty()) {
            const bool comparedAlready = recorded && kind == Digest::Kind::Sha256 && whole.front() == record->sourceHash;
            if (!comparedAlready && DigestOfRange(existing, 0, total, kind) == whole.front()) return false;
        }
    } catch (const FileError&) {
        return true; // it cannot be read to tell: it may be anything
    }
    return plan.first > 0 || !RepeatsSplitFiles(plan.outputPath, plan);
}

} // namespace

std::optional<std::string> CheckOutput(JoinPlan& plan, RunHost& host, bool& declined) {
    declined = false;
    if (auto refusal = outputRefusal(plan)) return refusal;
    declined = holdsOtherBytes(plan) && !host.ConfirmReplace(plan.outputPath);
    return std::nullopt;
}

// Why the split files or the joined file's folder cannot take the join: a split
// file that cannot be read to its end, a folder that cannot be written, too
// little space, a file too large for FAT.
std::optional<std::string> CheckRoom(JoinPlan& plan) {
    WritePlan w;
    w.joinedFile = true;
    w.folder = FolderOf(plan.outputPath);
    w.longestName = EntryName(plan.deleteSplitFiles ? plan.partialPath() : plan.outputPath);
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
    if (!plan.files.empty()) w.sourceDevice = plan.files.front().device;
    // An older joined file is replaced only at the end, but an unfinished one that
    // repeats the split files is replaced at the start.
    w.bytesFreed = plan.partialFreed;
    // With the delete option each split file goes once its bytes are on the disk,
    // which gives its space back where it shares the joined file's file system.
    const auto facts = FactsOfFolder(w.folder);
    if (plan.deleteSplitFiles && facts && facts->device == w.sourceDevice) {
        w.bytesFreed += w.bytesWritten - largestSplitFile;
        // Deleted in groups, the split files of the group waiting for the disk and
        // of the one gathered meanwhile take their room twice, in the joined file too.
        const std::int64_t grouped = 2 * (DiskWaitGroupingNow().bytes + largestSplitFile);
        plan.roomForOneFile =
            facts->freeBytes + plan.partialFreed < std::min(grouped, w.bytesWritten) + largestSplitFile;
    }
    if (auto why = FolderRefusal(w)) return *why + kNothingJoined;
    return std::nullopt;
}

} // namespace kestrova
