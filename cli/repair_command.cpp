// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kestrova-cli repair: rebuilds the missing and damaged split files of a series
// in place from its recovery files, and, asked to, writes recovery files for a
// series whose split files are all intact. Split files that a join with delete
// moved into NAME.partial are held, not lost: read from there, never rebuilt. A
// recovery file that is damaged, missing or a link is named, with the way to
// write them again.
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "cli/signals.h"
#include "cli/split_options.h"
#include "core/platform/file_io.h"
#include "core/recovery/recovery_files.h"
#include "core/series/formats/recovery_record.h"
#include "core/recovery/series_recovery.h"
#include "core/series/check_file.h"
#include "core/series/held_split_files.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"
#include "core/series/series_naming.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <variant>

namespace kestrova {

namespace {

// The series that the typed path names: a split file of it, or its .sha256 file.
std::variant<SeriesNaming, std::string> seriesOf(const std::string& path) {
    std::string base;
    if (const auto file = CheckFileNamed(path, base)) {
        if (file->kind != Digest::Kind::Sha256)
            return "'" + path +
                   "' records no recovery files: only the .sha256 file that a split writes does.";
        return SeriesOfCheckFile(*file, base);
    }
    auto recognised = RecogniseSeries(path);
    if (std::holds_alternative<std::string>(recognised))
        return "'" + path +
               "' is neither a series' checksum file (NAME.sha256) nor a split file (NAME.0000 or "
               "NAME.001).";
    return std::get<SeriesNaming>(std::move(recognised));
}

// The series' records read from its checksum file, or why they cannot be used.
struct Records {
    std::string checksumPath;
    SeriesChecksums checks; // its lines, and the series' record
    SeriesRecord series;
    std::optional<RecoveryRecord> recovery;
    std::string recoveryProblem; // why the recovery files it records cannot be used, if so
    ListedRecoveryFiles listed;  // the recovery files it lists, usable or not
};
std::variant<Records, std::string> readRecords(const SeriesNaming& naming) {
    Records out;
    out.checksumPath = ChecksumFileName(naming.base());
    const std::string fileName = EntryName(out.checksumPath);
    std::string text;
    try {
        text = ReadSmallFile(out.checksumPath, kMaxChecksumFileBytes);
    } catch (const FileError& e) {
        if (e.code() == ENOENT)
            return "The series '" + naming.entryBase() + "' has no checksum file '" +
                   out.checksumPath + "'.";
        return "The checksum file '" + out.checksumPath + "' can not be read (" +
               std::strerror(e.code()) + ").";
    }
    SeriesChecksums checks;
    if (auto why = ReadSeriesChecksums(text, naming, fileName, checks)) return *why;
    if (!checks.record)
        return "The checksum file '" + out.checksumPath +
               "' was not written by a split: it does not describe the series well enough to "
               "repair it.";
    if (!checks.record->complete) return IncompleteSplitMessage(*checks.record, naming);
    // Recovery files that cannot be used leave a series to check, and to give new ones.
    if (auto why = ReadRecoveryRecord(text, checks, fileName, out.recovery))
        out.recoveryProblem = *why;
    out.series = *checks.record;
    out.checks = std::move(checks);
    out.listed = RecoveryFilesListedIn(text, naming.base());
    return out;
}

std::string fileCount(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The split files held in NAME.partial, which are not damage: taken off `damaged`.
HeldSplitFiles takeHeld(const SeriesNaming& naming, const Records& records,
                        std::vector<std::int64_t>& damaged) {
    // Only a missing first split file can have gone into NAME.partial.
    if (damaged.empty() || damaged.front() != 0) return {};
    HeldSplitFiles held = FindHeldSplitFiles(naming, records.checks);
    std::erase_if(damaged, [&](std::int64_t position) { return position < held.count; });
    return held;
}

// How many recovery files to write again in place of those recorded now.
int recoveryFilesToWrite(const Records& records) {
    if (records.recovery) return records.recovery->layout.recoveryFiles;
    const auto listed = static_cast<int>(records.listed.size());
    return std::clamp(listed, 1, kMaxRecoveryFiles);
}

// The end of a repair that wrote no recovery files: whether the series is whole,
// and what is wrong with its recovery files (`check`, unless `said` already, and
// a record that cannot be used), with how to write them again. Recovery files
// that cannot be used protect nothing: the series is not whole until they are
// written again. Returns the exit status.
int sayRecoveryFiles(const Records& records, const std::optional<RecoveryFilesCheck>& check, bool said,
                     bool allIntact, const SeriesNaming& naming, const std::string& typed) {
    const bool typedDotSlash = typed.starts_with("./");
    std::vector<std::string> problems;
    if (!records.recoveryProblem.empty()) problems.push_back(records.recoveryProblem);
    if (check && !said) problems.insert(problems.end(), check->problems.begin(), check->problems.end());
    const bool damaged = !records.recoveryProblem.empty() || (check && !check->problems.empty());
    if (allIntact)
        Print(Stream::Out, "Every split file of '" + naming.entryBase() + "' is intact" +
                               (damaged ? ".\n" : ": nothing to repair.\n"));
    for (const std::string& problem : problems)
        PrintDiagnostic(typed, AsTyped(problem, typedDotSlash));
    if (!damaged) return kExitDone;
    PrintDiagnostic(typed, "Write the recovery files again with kestrova-cli repair --recovery " +
                               std::to_string(recoveryFilesToWrite(records)) + ".");
    return kExitFailed;
}

} // namespace

int RepairCommand(const CommandLine& line) {
    const std::string& typed = line.positional[0];
    if (typed.empty())
        return Refuse("", "Enter the name of the series' checksum file or of a split file.");
    const bool typedDotSlash = typed.starts_with("./");
    const auto refuse = [&](const std::string& message) {
        return Refuse(typed, AsTyped(message, typedDotSlash));
    };
    const auto shown = [&](const std::string& path) {
        return AsTyped("'" + path + "'", typedDotSlash);
    };

    std::optional<int> recoveryFiles;
    if (line.has("recovery")) {
        const auto read = ReadRecoveryOption(line.value("recovery", ""));
        if (const auto* why = std::get_if<std::string>(&read)) return UsageError(*why);
        recoveryFiles = std::get<int>(read);
    }

    auto series = seriesOf(WithFolder(typed));
    if (const auto* why = std::get_if<std::string>(&series)) return refuse(*why);
    const SeriesNaming naming = std::get<SeriesNaming>(std::move(series));
    try {
        std::optional<SeriesLock> lock;
        if (auto why = TakeRunLock(lock, naming.base(), SeriesInUseMessage(naming.base()))) return refuse(*why);
        auto read = readRecords(naming);
        if (const auto* why = std::get_if<std::string>(&read)) return refuse(*why);
        const Records& records = std::get<Records>(read);
        CatchStopSignals();
        const std::string tag = SeriesTag(naming.base());

        // The recovery files are read and checked while the split files are.
        std::future<RecoveryFilesCheck> recoveryCheck;
        if (records.recovery)
            recoveryCheck = std::async(std::launch::async, [&] { return CheckRecoveryFiles(naming, *records.recovery); });
        auto damaged = DamagedSplitFiles(naming, records.series, true);
        const HeldSplitFiles held = takeHeld(naming, records, damaged);
        std::optional<RecoveryFilesCheck> check;
        if (recoveryCheck.valid()) check = recoveryCheck.get();
        if (held.count > 0)
            Print(Stream::Out, AsTyped(HeldSplitFilesNote(naming, held), typedDotSlash) + "\n");
        // The recovery files' problems, once said.
        bool recoveryProblemsSaid = false;
        if (!damaged.empty()) {
            if (!records.recovery) {
                std::string why = records.recoveryProblem;
                if (why.empty())
                    why = fileCount(damaged.size(), "split file") + " of '" + naming.entryBase() +
                          (damaged.size() == 1 ? "' is" : "' are") +
                          " missing or damaged, and the series has no recovery files to rebuild " +
                          (damaged.size() == 1 ? "it" : "them") + " from.";
                PrintDiagnostic(typed, AsTyped(why, typedDotSlash));
                return kExitFailed;
            }
            auto result = RebuildSplitFiles(naming, records.series, *records.recovery, *check,
                                            damaged, tag, StopSignalled, {},
                                            SourcesWithHeld(naming, held));
            if (result.stopped) {
                PrintDiagnostic("", "Repair Stopped!");
                return kExitStopped;
            }
            if (!result.files) {
                PrintDiagnostic(typed, AsTyped(result.refusal, typedDotSlash));
                return kExitFailed;
            }
            for (const std::string& problem : check->problems)
                PrintDiagnostic(typed, AsTyped(problem + " It was not used.", typedDotSlash));
            recoveryProblemsSaid = true;
            for (const auto& placed : result.files->PutInPlace(naming)) {
                std::string text = EscapedLineName(EntryName(naming.FileName(placed.position)));
                text += ": rebuilt";
                if (!placed.keptAs.empty())
                    text += ", the damaged file kept as " + shown(placed.keptAs);
                Print(Stream::Out, text + "\n");
            }
        }

        if (recoveryFiles) {
            const auto layout = PlanRecovery(records.series.fileLengths, *recoveryFiles);
            if (const auto* why = std::get_if<std::string>(&layout)) return refuse(*why);
            if (!AddRecoveryFiles(naming, records.series, records.checksumPath, *recoveryFiles,
                                  StopSignalled, {}, SourcesWithHeld(naming, held))) {
                PrintDiagnostic("", "Repair Stopped!");
                return kExitStopped;
            }
            // Every recovery file of the series beyond the new ones, listed by the
            // replaced checksum file or left unlisted by an earlier run.
            const auto stale = RemoveRecoveryFilesAbove(naming, *recoveryFiles);
            for (int j = 1; j <= *recoveryFiles; ++j)
                Print(Stream::Out, EscapedLineName(EntryName(RecoveryFileName(naming.base(), j))) +
                                       ": written\n");
            for (const std::string& name : stale.deleted)
                Print(Stream::Out,
                      EscapedLineName(name) + ": deleted, a recovery file of the older record\n");
            if (!stale.failure.empty()) {
                PrintDiagnostic(typed, AsTyped(stale.failure, typedDotSlash));
                return kExitFailed;
            }
            return kExitDone;
        }

        return sayRecoveryFiles(records, check, recoveryProblemsSaid, damaged.empty() && held.count == 0,
                                naming, typed);
    } catch (const FileError& e) {
        PrintDiagnostic(typed,
                        AsTyped(std::string("the repair failed: ") + e.what(), typedDotSlash));
        return kExitFailed;
    }
}

} // namespace kestrova
