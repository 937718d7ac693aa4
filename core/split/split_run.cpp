// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/split/split_run.h"

#include "core/copy/run_guard.h"
#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "core/platform/published_temporary.h"
#include "core/platform/text_helpers.h"
#include "core/recovery/recovery_files.h"
#include "core/recovery/new_recovery_files.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"
#include "core/split/source_digests.h"
#include "core/split/source_watch.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <variant>
#include <vector>

namespace kestrova {

std::string SplitFileName(const std::string& partBaseName, std::int64_t index) {
    return SeriesNaming(partBaseName, Numbering::FourDigits, 0).FileName(index);
}

SeriesNaming PlannedNaming(const SplitPlan& plan) {
    return SeriesNaming(plan.PartBaseName, plan.PartNumbering, plan.PartNumbering == Numbering::ThreeDigits ? 1 : 0);
}

std::string SplitFileName(const SplitPlan& plan, std::int64_t index) { return PlannedNaming(plan).FileName(index); }

std::int64_t PartBoundary(const SplitPlan& plan, std::int64_t index) {
    return RoundHalfEven(plan.PartSize * static_cast<double>(index));
}

std::int64_t PartLength(const SplitPlan& plan, std::int64_t index) {
    const bool last = static_cast<double>(index + 1) >= plan.PartCount;
    const std::int64_t end = last ? RoundHalfEven(plan.SourceLength) : PartBoundary(plan, index + 1);
    return end - PartBoundary(plan, index);
}

namespace {

// The series as planned, before any split file is written.
SeriesRecord plannedRecord(const SplitPlan& plan) {
    SeriesRecord record;
    // The name in the folder, a backslash in it included.
    record.sourceName = EntryName(plan.PartBaseName);
    record.sourceLength = RoundHalfEven(plan.SourceLength);
    record.numbering = plan.PartNumbering;
    record.firstIndex = PlannedNaming(plan).first();
    const auto count = static_cast<std::int64_t>(plan.PartCount);
    for (std::int64_t i = 0; i < count; ++i) record.fileLengths.push_back(PartLength(plan, i));
    return record;
}

// One split run: the copies, the series' checksum file, and the digests that fill it.
// A step that finds the source changed returns the message saying so; any other
// failure ends the application through the guard.
class SplitRun {
public:
    // How the recovery step ended.
    enum class Recovery { None, Written, Stopped, Failed };

    SplitRun(const SplitPlan& plan, std::int32_t bufferSize, int recoveryFiles, RunHost& host)
        : plan_(plan), bufferSize_(bufferSize), recoveryFiles_(recoveryFiles), host_(host),
          record_(plannedRecord(plan)),
          checksumPath_(ChecksumFileName(plan.PartBaseName)), tag_(SeriesTag(plan.PartBaseName)),
          guard_(host, kSplitCopyFailedMessage) {}

    // Takes the series' lock, held until the run ends; why it cannot be had, or nothing.
    std::optional<std::string> lock() {
        return guard_.TakeLock(guard_.lock, plan_.PartBaseName, SeriesInUseMessage(plan_.PartBaseName));
    }

    // Notes the source's state before anything reads it, then writes the checksum
    // file marked incomplete: a series stopped or failed part-way is then known as
    // such. A source gone or shorter than planned fails here, before anything is written.
    std::optional<std::string> begin() {
        std::optional<std::string> why;
        guard_.Run([&] {
            try {
                watch_.emplace(plan_.SourcePath);
            } catch (const FileError& e) {
                if (e.code() != ENOENT) throw;
                why = SourceChangedMessage(plan_.SourcePath, SourceChange::Gone);
                return;
            }
            if (watch_->first().length < record_.sourceLength) {
                why = SourceChangedMessage(plan_.SourcePath, SourceChange::Shorter);
                return;
            }
            // Started first: one that cannot start (no libcrypto) fails the split
            // before anything is written.
            guard_.own.emplace(plan_.SourcePath);
            ReplaceFileWithText(checksumPath_, ChecksumFileText(record_), tag_);
            // Whole split files wait under their temporary names for the disk, a
            // group at a time: a program that must end at once deletes them all.
            PublishTemporaryFolder(FolderOf(plan_.PartBaseName), TemporaryPrefix(tag_));
            // Many small split files wait together, with one wait for their file
            // system: a wait for each would cost more than the copies.
            // The folder is opened before any split file is written: syncfs reports
            // only the write-back errors that came after the handle was opened.
            auto folder = std::make_shared<File>(File::OpenFolder(FolderOf(plan_.PartBaseName)));
            guard_.waits.emplace([folder] { folder->SyncFileSystem(); }, false);
        });
        return why;
    }

    // Writes split file i; the message when the source changed, or nothing. A stop
    // asked meanwhile leaves the file unwritten and stopped() true.
    std::optional<std::string> copyPart(std::int64_t i) {
        const std::string name = SplitFileName(plan_, i);
        const std::int64_t start = PartBoundary(plan_, i);
        const std::int64_t length = record_.fileLengths[static_cast<std::size_t>(i)];
        std::optional<std::string> why;
        guard_.Run([&] {
            std::optional<PendingSplitFile> written;
            try {
                written = CopyRangeToTemporary(
                    plan_.SourcePath, name, start + 1, start + length, bufferSize_,
                    [&](std::int64_t done) {
                        host_.ReportBytes({done, length, start + done, record_.sourceLength});
                    },
                    tag_, [&] { return host_.StopRequested(); });
                if ((stopped_ = !written)) return;
            } catch (const FileError&) {
                // A source cut shorter or taken away fails its copy: the change is the reason.
                if ((why = sourceChange())) return;
                throw;
            }
            // It takes its name once a wait for the disk that covers its bytes
            // returned; until then a failure deletes it.
            auto pending = std::make_shared<PendingSplitFile>(std::move(*written));
            guard_.waits->Add(
                length, [pending](bool covered) { covered ? pending->Synced() : pending->SyncData(); },
                [pending] { pending->Place(); });
            if ((why = sourceChange())) return;
            // Each split file's bytes are digested from the source, which is in
            // memory now, while the next one is copied.
            guard_.own->AddPart(length);
        });
        if (!why && !stopped_)
            host_.ReportProgress(ProgressText(i + 1, plan_.PartCount),
                                 ProgressPercent(i + 1, plan_.PartCount));
        return why;
    }

    // Every split file is written: the recovery files are computed while the
    // disk takes the split files and the digests are finished. Once the split
    // files are on the disk, and the source is still as it was when the first
    // copy began, the recovery files take their names and the checksum file is
    // replaced by the complete one, which records them, and its folder (their
    // names too) flushed.
    std::optional<std::string> complete() {
        std::optional<std::string> why;
        if (recoveryFiles_ > 0 && (why = computeRecovery())) {
            settle();
            return why;
        }
        settle();
        guard_.Run([&] {
            try {
                auto digests = guard_.own->Finish();
                record_.fileHashes = std::move(digests.parts);
                record_.sourceHash = std::move(digests.whole);
            } catch (const FileError&) {
                if ((why = sourceChange())) return;
                throw;
            }
            // The digests read the source after the copies: both read the bytes that
            // were there at the start only if it is still the same file, unchanged.
            if ((why = sourceChange())) return;
            record_.complete = true;
            std::string text = ChecksumFileText(record_);
            if (pendingRecovery_) {
                try {
                    pendingRecovery_->Place(PlannedNaming(plan_));
                    text += RecoveryRecordText(pendingRecovery_->record(), record_.sourceName);
                    recovery_ = Recovery::Written;
                } catch (const FileError& e) {
                    // The split files are whole: they are recorded without recovery files.
                    recoveryFailed(e.what());
                }
                pendingRecovery_.reset();
            }
            ReplaceFileWithText(checksumPath_, text, tag_);
        });
        return why;
    }

    // Deletes the recovery files of an older series of the name beyond those the
    // split wrote, whether the replaced checksum file listed them or not: a
    // split killed after it replaced that file leaves them listed nowhere. What
    // it did.
    StaleRecoveryRemoval removeStaleRecoveryFiles() const {
        return RemoveRecoveryFilesAbove(PlannedNaming(plan_),
                                        recovery_ == Recovery::Written ? recoveryFiles_ : 0,
                                        plan_.SourcePath);
    }

    Recovery recovery() const { return recovery_; }
    const std::string& recoveryFailure() const { return recoveryFailure_; }

    // Before the run's ending message: see RunGuard::LetGo.
    void letGo() noexcept { guard_.LetGo(); }

    // After a complete split: deletes the split files of an older, longer series of
    // the same name, which would follow the new ones in `cat NAME.*` or in a join
    // of copies made without the checksum file. Only regular files of the series'
    // next names, each its own file (not the source by another name), up to the
    // first that is missing or is not. Returns the note for the result, or "".
    std::string removeOlderFiles() {
        const SeriesNaming naming = PlannedNaming(plan_);
        const auto source = IdentityOf(plan_.SourcePath);
        std::vector<std::string> deleted;
        std::string failure;
        for (auto i = static_cast<std::int64_t>(record_.fileLengths.size());; ++i) {
            const std::string name = naming.FileName(i);
            struct stat st;
            if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                IdentityOf(name) == source)
                break;
            try {
                DeleteFile(name);
            } catch (const FileError& e) {
                failure = " '" + EntryName(name) +
                          "', a split file of an older split, could not be deleted (" +
                          std::strerror(e.code()) +
                          "); delete it before you join copies of these split files.";
                break;
            }
            deleted.push_back(EntryName(name));
        }
        return olderFilesNote(deleted) + failure;
    }

    // Waits until every whole split file is on the disk under its name; those not
    // yet covered by a wait are waited for now, after a stop or a failure too.
    void settle() {
        guard_.Run([&] {
            if (guard_.waits) guard_.waits->Finish();
        });
        WithdrawTemporaryFolder();
    }

    bool stopped() const { return stopped_; }

private:
    // Computes the recovery files from the source into temporary files; the
    // message when the source changed meanwhile, or nothing. A stop or another
    // failure only leaves the split without them.
    std::optional<std::string> computeRecovery() {
        const auto planned = PlanRecovery(record_.fileLengths, recoveryFiles_);
        if (const auto* why = std::get_if<std::string>(&planned)) {
            recoveryFailed(*why);
            return std::nullopt;
        }
        // The source holds the split files' bytes, and stays in memory after
        // their copies; the split files may still wait for the disk unnamed.
        const ShardSources fromSource = [this](std::int64_t position) {
            return ShardSource{plan_.SourcePath, PartBoundary(plan_, position)};
        };
        try {
            pendingRecovery_ = EncodeRecoveryFiles(
                PlannedNaming(plan_), std::get<RecoveryLayout>(planned), record_.fileLengths,
                fromSource, tag_, [this] { return host_.StopRequested(); },
                [this](std::int64_t done, std::int64_t total) { host_.ReportRecovery(done, total); });
            if (!pendingRecovery_) recovery_ = Recovery::Stopped;
        } catch (const std::exception& e) {
            // A source cut shorter or taken away fails the read: the change is the reason.
            if (auto why = sourceChange()) return why;
            recoveryFailed(e.what());
        }
        return std::nullopt;
    }

    void recoveryFailed(std::string why) {
        recovery_ = Recovery::Failed;
        recoveryFailure_ = std::move(why);
    }

    // The message when the source is no longer as it was at the start, else nothing.
    std::optional<std::string> sourceChange() const {
        const SourceChange change = watch_->Check();
        if (change == SourceChange::None) return std::nullopt;
        return SourceChangedMessage(plan_.SourcePath, change);
    }

    static std::string olderFilesNote(const std::vector<std::string>& deleted) {
        if (deleted.empty()) return "";
        if (deleted.size() == 1)
            return " 1 split file of an older split, '" + deleted[0] + "', was deleted.";
        return " " + std::to_string(deleted.size()) + " split files of an older split, '" +
               deleted.front() + "' to '" + deleted.back() + "', were deleted.";
    }

    const SplitPlan& plan_;
    const std::int32_t bufferSize_;
    const int recoveryFiles_;
    RunHost& host_;
    SeriesRecord record_;
    const std::string checksumPath_;
    const std::string tag_;
    std::optional<SourceWatch> watch_;
    bool stopped_ = false;
    std::optional<PendingRecoveryFiles> pendingRecovery_; // computed, not yet named
    Recovery recovery_ = Recovery::None;
    std::string recoveryFailure_;
    RunGuard<SourceDigests> guard_;
};

// What a split whose recovery step did not complete says of its series.
constexpr const char* kWithoutRecoveryFiles =
    " The split files are whole and their checksum file lists them, without recovery files.";

// " 2 recovery files written: 'a.recovery1' to 'a.recovery2'."
std::string recoveryWrittenNote(const SplitPlan& plan, int count) {
    const auto name = [&](int number) { return EntryName(RecoveryFileName(plan.PartBaseName, number)); };
    if (count == 1) return " 1 recovery file written: '" + name(1) + "'.";
    return " " + std::to_string(count) + " recovery files written: '" + name(1) + "' to '" +
           name(count) + "'.";
}

} // namespace

std::string SourceChangedMessage(const std::string& sourcePath, SourceChange change) {
    const char* what = change == SourceChange::Gone      ? "was moved or deleted"
                       : change == SourceChange::Shorter ? "became shorter"
                                                         : "changed";
    return "File '" + sourcePath + "' " + what +
           " while it was being split; the split did not complete. Split it again when nothing "
           "writes to the file.";
}

std::string SplitRecoveryFailedMessage(std::string why) {
    if (why.ends_with('.')) why.pop_back();
    return "The recovery files could not be written (" + why + ")." + kWithoutRecoveryFiles;
}

RunResult RunSplit(const SplitPlan& plan, std::int32_t bufferSize, RunHost& host, int recoveryFiles) {
    // The series' tag and its digests need libcrypto.
    if (const auto why = DigestsUnavailable()) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return RunResult::Refused;
    }
    SplitRun run(plan, bufferSize, recoveryFiles, host);
    if (const auto why = run.lock()) {
        run.letGo();
        host.ShowMessage(*why);
        host.CloseWindow();
        return RunResult::Refused;
    }
    bool stopped = false;
    std::optional<std::string> failure;
    const auto count = static_cast<std::int64_t>(plan.PartCount);
    // A stop is taken before each split file and within it, the last one included.
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0) host.YieldToEvents();
        if ((stopped = host.StopRequested())) break;
        if (i == 0 && (failure = run.begin())) break;
        if ((failure = run.copyPart(i)) || (stopped = run.stopped())) break;
    }

    if (!stopped && !failure) failure = run.complete();
    else run.settle();
    if (failure) {
        // The checksum file still says the split did not complete: no join takes it.
        run.letGo();
        host.ShowMessage(*failure);
        host.CloseWindow();
        return RunResult::Failed;
    }

    if (stopped) {
        run.letGo();
        host.ClearInputs();
        host.ShowMessage(kSplitStoppedMessage);
        host.CloseWindow();
        return RunResult::Stopped;
    }
    // The older series' files go whatever became of the recovery step: the
    // checksum file that listed them is replaced.
    const std::string older = run.removeOlderFiles();
    const std::string stale = StaleRecoveryNote(run.removeStaleRecoveryFiles());
    std::string message;
    RunResult result = RunResult::Completed;
    switch (run.recovery()) {
    case SplitRun::Recovery::None:
        message = kSplitCompleteMessage + older + stale;
        break;
    case SplitRun::Recovery::Written:
        message = kSplitCompleteMessage + older + recoveryWrittenNote(plan, recoveryFiles) + stale;
        break;
    case SplitRun::Recovery::Stopped:
        message = kSplitStoppedMessage + std::string(kWithoutRecoveryFiles) + older + stale;
        result = RunResult::Stopped;
        break;
    case SplitRun::Recovery::Failed:
        message = SplitRecoveryFailedMessage(run.recoveryFailure()) + older + stale;
        result = RunResult::Failed;
        break;
    }
    run.letGo();
    host.ClearInputs();
    host.ShowMessage(message);
    host.CloseWindow();
    return result;
}

} // namespace kestrova
