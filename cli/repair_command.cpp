// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kestrova-cli repair: rebuilds the missing and damaged split files of a series
// in place from its recovery files, and, asked to, writes recovery files for a
// series whose split files are all intact.
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "cli/signals.h"
#include "cli/split_options.h"
#include "core/check_file.h"
#include "core/file_io.h"
#include "core/recovery_files.h"
#include "core/recovery_record.h"
#include "core/series_checksums.h"
#include "core/series_guard.h"
#include "core/series_naming.h"
#include "core/series_recovery.h"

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
    out.listed = RecoveryFilesListedIn(text, naming.base());
    return out;
}

std::string fileCount(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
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
        SeriesLock lock(naming.base());
        if (!lock.held()) return refuse(lock.Refusal(SeriesInUseMessage(naming.base())));
        RemoveLeftoverTemporaries(naming.base());
        auto read = readRecords(naming);
        if (const auto* why = std::get_if<std::string>(&read)) return refuse(*why);
        const Records& records = std::get<Records>(read);
        CatchStopSignals();
        const std::string tag = SeriesTag(naming.base());

        // The recovery files are read and checked while the split files are.
        std::future<RecoveryFilesCheck> recoveryCheck;
        if (records.recovery)
            recoveryCheck = std::async(std::launch::async, [&] { return CheckRecoveryFiles(naming, *records.recovery); });
        const auto damaged = DamagedSplitFiles(naming, records.series, true);
        if (recoveryCheck.valid()) recoveryCheck.wait();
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
            const RecoveryFilesCheck check = recoveryCheck.get();
            auto result = RebuildSplitFiles(naming, records.series, *records.recovery, check,
                                            damaged, tag, StopSignalled);
            if (result.stopped) {
                PrintDiagnostic("", "Repair Stopped!");
                return kExitStopped;
            }
            if (!result.files) {
                PrintDiagnostic(typed, AsTyped(result.refusal, typedDotSlash));
                return kExitFailed;
            }
            for (const std::string& problem : check.problems)
                PrintDiagnostic(typed, AsTyped(problem + " It was not used.", typedDotSlash));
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
                                  StopSignalled)) {
                PrintDiagnostic("", "Repair Stopped!");
                return kExitStopped;
            }
            // The recovery files the replaced checksum file listed beyond the new ones.
            const auto stale = RemoveStaleRecoveryFiles(naming, records.listed, *recoveryFiles);
            for (int j = 1; j <= *recoveryFiles; ++j)
                Print(Stream::Out, EscapedLineName(EntryName(RecoveryFileName(naming.base(), j))) +
                                       ": written\n");
            for (const std::string& name : stale.deleted)
                Print(Stream::Out, EscapedLineName(name) + ": deleted, a recovery file of the older record\n");
            if (!stale.failure.empty()) {
                PrintDiagnostic(typed, AsTyped(stale.failure, typedDotSlash));
                return kExitFailed;
            }
        } else if (damaged.empty()) {
            if (!records.recoveryProblem.empty())
                PrintDiagnostic(typed, AsTyped(records.recoveryProblem, typedDotSlash));
            Print(Stream::Out, "Every split file of '" + naming.entryBase() +
                                   "' is intact: nothing to repair.\n");
        }
        return kExitDone;
    } catch (const FileError& e) {
        PrintDiagnostic(typed,
                        AsTyped(std::string("the repair failed: ") + e.what(), typedDotSlash));
        return kExitFailed;
    }
}

} // namespace kestrova
