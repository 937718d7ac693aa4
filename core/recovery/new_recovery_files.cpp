// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/recovery/new_recovery_files.h"

#include "core/platform/file_io.h"
#include "core/platform/target_checks.h"
#include "core/platform/text_helpers.h"
#include "core/series/file_inspection.h"
#include "core/series/series_guard.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <variant>

namespace kestrova {

namespace {

std::string quotedNames(const std::vector<std::string>& names) {
    std::vector<std::string> quoted;
    for (const std::string& name : names) quoted.push_back("'" + name + "'");
    return NamesListed(quoted);
}

// True when `path` is an intact recovery file whose SHA-256 is `hash` (never
// followed through a link). Never throws: a file that cannot be read is not the one.
bool isRecordedFile(const std::string& path, const std::string& hash) {
    return JudgeFile(path, FileRole::RecoveryFile, {std::nullopt, {hash}}).intact();
}


// Deletes the recovery file of an older split at `path` and notes it in
// `removal`; false, with the failure noted, when it cannot.
bool deleteStale(const std::string& path, StaleRecoveryRemoval& removal) {
    try {
        DeleteFile(path);
    } catch (const FileError& e) {
        removal.failure = "'" + EntryName(path) + "', a recovery file of an older split, could not be deleted (" +
                          std::strerror(e.code()) + ").";
        return false;
    }
    removal.deleted.push_back(EntryName(path));
    return true;
}

} // namespace

StaleRecoveryRemoval RemoveStaleRecoveryFiles(const SeriesNaming& naming,
                                              const ListedRecoveryFiles& listed, int keep,
                                              const std::string& spare) {
    StaleRecoveryRemoval removal;
    const auto spared = spare.empty() ? std::nullopt : IdentityOf(spare);
    for (const auto& [number, hash] : listed) {
        if (number <= keep) continue;
        const std::string path = RecoveryFileName(naming.base(), number);
        if ((spared && IdentityOf(path) == spared) || !isRecordedFile(path, hash)) continue;
        if (!deleteStale(path, removal)) break;
    }
    return removal;
}

StaleRecoveryRemoval RemoveRecoveryFilesAbove(const SeriesNaming& naming, int keep, const std::string& spare) {
    StaleRecoveryRemoval removal;
    const auto spared = spare.empty() ? std::nullopt : IdentityOf(spare);
    for (int number = std::max(keep, 0) + 1; number <= kMaxRecoveryFiles; ++number) {
        const std::string path = RecoveryFileName(naming.base(), number);
        struct stat st;
        // A link, a folder or a FIFO of the name is not one this program wrote, nor
        // a file with another name: it may be all that holds another file's bytes.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            (spared && IdentityOf(path) == spared))
            continue;
        if (!deleteStale(path, removal)) break;
    }
    return removal;
}

std::string StaleRecoveryNote(const StaleRecoveryRemoval& removal) {
    std::string text;
    if (!removal.deleted.empty())
        text = std::string(removal.deleted.size() == 1 ? " The recovery file "
                                                       : " The recovery files ") +
               quotedNames(removal.deleted) + " of an older split " +
               (removal.deleted.size() == 1 ? "was" : "were") + " deleted.";
    if (!removal.failure.empty()) text += " " + removal.failure;
    return text;
}

std::optional<RecoveryRecord> AddRecoveryFiles(const SeriesNaming& naming,
                                               const SeriesRecord& record,
                                               const std::string& checksumPath, int count,
                                               const StopAsked& stop,
                                               const RecoveryProgress& progress,
                                               const ShardSources& sources) {
    const auto layout = PlanRecovery(record.fileLengths, count);
    if (const auto* why = std::get_if<std::string>(&layout))
        throw std::invalid_argument(*why); // the callers plan only complete series, with 1 to 16
    const std::string tag = SeriesTag(naming.base());
    auto written = WriteRecoveryFiles(naming, std::get<RecoveryLayout>(layout), record.fileLengths,
                                      sources ? sources : SplitFileSources(naming), tag, stop, progress);
    if (!written) return std::nullopt;
    ReplaceFileWithText(checksumPath,
                        ChecksumFileText(record) + RecoveryRecordText(*written, record.sourceName),
                        tag);
    return written;
}

} // namespace kestrova
