// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/check/series_repair.h"

#include "core/platform/file_io.h"
#include "core/recovery/recovery_files.h"
#include "core/recovery/new_recovery_files.h"
#include "core/series/check_file.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/held_split_files.h"
#include "core/series/series_description.h"
#include "core/series/series_guard.h"
#include "core/series/series_naming.h"

#include <algorithm>
#include <future>
#include <variant>

namespace kestrova {

namespace {

// The series that the path names: a split file of it, or its .sha256 file.
std::variant<SeriesNaming, std::string> seriesOf(const std::string& path) {
    std::string base;
    if (const auto file = CheckFileNamed(path, base)) {
        if (file->kind != Digest::Kind::Sha256)
            return "'" + path + "' records no recovery files: only the .sha256 file that a split writes does.";
        return SeriesOfCheckFile(*file, base);
    }
    auto recognised = RecogniseSeries(path);
    if (std::holds_alternative<std::string>(recognised))
        return "'" + path +
               "' is neither a series' checksum file (NAME.sha256) nor a split file (NAME.0000 or NAME.001).";
    return std::get<SeriesNaming>(std::move(recognised));
}

// The series described for a repair: its .sha256 file, with a split's complete
// record; or why it cannot be repaired. Recovery files that cannot be used leave
// a series to check, and to give new ones: not a refusal.
std::optional<std::string> describe(const SeriesNaming& naming, SeriesDescription& out) {
    const auto why = DescribeSeries(naming, out);
    const std::string checksumPath = ChecksumFileName(naming.base());
    if (!out.checkFile || out.checkFile->kind != Digest::Kind::Sha256)
        return "The series '" + naming.entryBase() + "' has no checksum file '" + checksumPath + "'.";
    if (why) return why;
    if (!out.record())
        return "The checksum file '" + checksumPath +
               "' was not written by a split: it does not describe the series well enough to repair it.";
    if (!out.record()->complete) return IncompleteSplitMessage(*out.record(), naming);
    return std::nullopt;
}

std::string fileCount(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// One repair of a described series, under its lock: its steps in the order they run.
class Repair {
  public:
    Repair(const SeriesNaming& naming, const SeriesDescription& series, RunHost& host, SeriesRepair& out)
        : naming_(naming), series_(series), record_(*series.record()), host_(host), out_(out) {}

    void Run(std::optional<int> recoveryFiles) {
        findDamage();
        if (!damaged_.empty() && !rebuild()) return;
        if (recoveryFiles)
            writeRecoveryFiles(*recoveryFiles);
        else
            judgeRecoveryFiles();
    }

  private:
    // Reads every split file, and meanwhile every recovery file; takes the
    // split files held in NAME.partial off the damaged ones.
    void findDamage() {
        std::future<RecoveryFilesCheck> recoveryCheck;
        if (series_.recovery)
            recoveryCheck = std::async(std::launch::async,
                                       [this] { return CheckRecoveryFiles(naming_, *series_.recovery); });
        damaged_ = DamagedSplitFiles(naming_, record_, true);
        // Only a missing first split file can have gone into NAME.partial.
        if (!damaged_.empty() && damaged_.front() == 0) {
            held_ = FindHeldSplitFiles(naming_, series_.checks());
            std::erase_if(damaged_, [&](std::int64_t position) { return position < held_.count; });
        }
        if (recoveryCheck.valid()) check_ = recoveryCheck.get();
        out_.held = HeldSplitFilesNote(naming_, held_);
    }

    // Rebuilds the damaged split files and puts them in place; false when the
    // run ends here (failed or stopped).
    bool rebuild() {
        if (!series_.recovery) {
            out_.result = RunResult::Failed;
            out_.message = series_.recoveryProblem;
            if (out_.message.empty())
                out_.message = fileCount(damaged_.size(), "split file") + " of '" + naming_.entryBase() +
                               (damaged_.size() == 1 ? "' is" : "' are") +
                               " missing or damaged, and the series has no recovery files to rebuild " +
                               (damaged_.size() == 1 ? "it" : "them") + " from.";
            return false;
        }
        auto result = RebuildSplitFiles(naming_, record_, *series_.recovery, *check_, damaged_,
                                        SeriesTag(naming_.base()), stop(), progress(), sources());
        if (result.stopped) {
            out_.result = RunResult::Stopped;
            return false;
        }
        if (!result.files) {
            out_.result = RunResult::Failed;
            out_.message = result.refusal;
            return false;
        }
        out_.unusedRecoveryFiles = check_->problems;
        for (const auto& placed : result.files->PutInPlace(naming_))
            out_.rebuilt.push_back({EntryName(naming_.FileName(placed.position)), placed.keptAs});
        return true;
    }

    // Writes `count` recovery files in place of those recorded, then deletes
    // every one of the series above them.
    void writeRecoveryFiles(int count) {
        const auto layout = PlanRecovery(record_.fileLengths, count);
        if (const auto* why = std::get_if<std::string>(&layout)) {
            out_.result = RunResult::Refused;
            out_.message = *why;
            return;
        }
        if (!AddRecoveryFiles(naming_, record_, series_.checkFile->path, count, stop(), progress(), sources())) {
            out_.result = RunResult::Stopped;
            return;
        }
        // Those listed by the replaced checksum file, or left unlisted by an earlier run.
        const auto stale = RemoveRecoveryFilesAbove(naming_, count);
        for (int j = 1; j <= count; ++j)
            out_.written.push_back(EntryName(RecoveryFileName(naming_.base(), j)));
        out_.deleted = stale.deleted;
        if (!stale.failure.empty()) {
            out_.result = RunResult::Failed;
            out_.message = stale.failure;
        }
    }

    // With no new recovery files: whether the series is whole, and what is wrong
    // with its recovery files. Recovery files that cannot be used protect
    // nothing: the series is not whole until they are written again.
    void judgeRecoveryFiles() {
        out_.allIntact = damaged_.empty() && held_.count == 0;
        if (!series_.recoveryProblem.empty()) out_.recoveryProblems.push_back(series_.recoveryProblem);
        // After a rebuild, those it could not use are said already.
        if (check_ && out_.rebuilt.empty())
            out_.recoveryProblems.insert(out_.recoveryProblems.end(), check_->problems.begin(), check_->problems.end());
        if (series_.recoveryProblem.empty() && (!check_ || check_->problems.empty())) return;
        out_.result = RunResult::Failed;
        out_.recoveryFilesToWrite =
            series_.recovery ? series_.recovery->layout.recoveryFiles
                             : std::clamp(static_cast<int>(series_.recoveryFiles.size()), 1, kMaxRecoveryFiles);
    }

    StopAsked stop() const {
        return [this] { return host_.StopRequested(); };
    }
    RecoveryProgress progress() const {
        return [this](std::int64_t done, std::int64_t total) { host_.ReportRecovery(done, total); };
    }
    // The held split files are read from NAME.partial, the others from their own names.
    ShardSources sources() const { return SourcesWithHeld(naming_, held_); }

    const SeriesNaming& naming_;
    const SeriesDescription& series_;
    const SeriesRecord& record_;
    RunHost& host_;
    SeriesRepair& out_;
    std::vector<std::int64_t> damaged_;
    HeldSplitFiles held_;
    std::optional<RecoveryFilesCheck> check_;
};

} // namespace

SeriesRepair RunRepair(const std::string& path, std::optional<int> recoveryFiles, RunHost& host) {
    SeriesRepair out;
    auto named = seriesOf(path);
    if (const auto* why = std::get_if<std::string>(&named)) {
        out.result = RunResult::Refused;
        out.message = *why;
        return out;
    }
    const SeriesNaming naming = std::get<SeriesNaming>(std::move(named));
    out.seriesName = naming.entryBase();
    try {
        std::optional<SeriesLock> lock;
        std::optional<std::string> refusal = TakeRunLock(lock, naming.base(), SeriesInUseMessage(naming.base()));
        SeriesDescription series{naming, {}, {}, {}, {}, {}}; // filled by describe
        if (!refusal) refusal = describe(naming, series);
        if (refusal) {
            out.result = RunResult::Refused;
            out.message = *refusal;
            return out;
        }
        Repair(naming, series, host, out).Run(recoveryFiles);
    } catch (const FileError& e) {
        out.result = RunResult::Failed;
        out.message = std::string("the repair failed: ") + e.what();
    }
    return out;
}

} // namespace kestrova
