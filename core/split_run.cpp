// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/split_run.h"

#include "core/digest.h"
#include "core/file_io.h"
#include "core/published_temporary.h"
#include "core/series_checksums.h"
#include "core/run_guard.h"
#include "core/series_guard.h"
#include "core/source_watch.h"
#include "core/text_helpers.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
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
    SplitRun(const SplitPlan& plan, std::int32_t bufferSize, RunHost& host)
        : plan_(plan), bufferSize_(bufferSize), host_(host), record_(plannedRecord(plan)),
          checksumPath_(ChecksumFileName(plan.PartBaseName)), tag_(SeriesTag(plan.PartBaseName)),
          guard_(host, kSplitCopyFailedMessage) {}

    // Takes the series' lock, held until the run ends; why it cannot be had, or nothing.
    std::optional<std::string> lock() {
        guard_.Run([&] { guard_.lock.emplace(plan_.PartBaseName); });
        if (!guard_.lock->held()) return guard_.lock->Refusal(SeriesInUseMessage(plan_.PartBaseName));
        RemoveLeftoverTemporaries(plan_.PartBaseName);
        return std::nullopt;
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
            guard_.source.emplace(plan_.SourcePath);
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
            guard_.source->AddPart(length);
        });
        if (!why && !stopped_)
            host_.ReportProgress(ProgressText(i + 1, plan_.PartCount),
                                 ProgressPercent(i + 1, plan_.PartCount));
        return why;
    }

    // Every split file is written: once they are on the disk, and the source is
    // still as it was when the first copy began, the checksum file is replaced by
    // the complete one, and its folder (their names too) flushed.
    std::optional<std::string> complete() {
        std::optional<std::string> why;
        settle();
        guard_.Run([&] {
            try {
                auto digests = guard_.source->Finish();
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
            ReplaceFileWithText(checksumPath_, ChecksumFileText(record_), tag_);
        });
        return why;
    }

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
    RunHost& host_;
    SeriesRecord record_;
    const std::string checksumPath_;
    const std::string tag_;
    std::optional<SourceWatch> watch_;
    bool stopped_ = false;
    RunGuard guard_;
};

} // namespace

std::string SourceChangedMessage(const std::string& sourcePath, SourceChange change) {
    const char* what = change == SourceChange::Gone      ? "was moved or deleted"
                       : change == SourceChange::Shorter ? "became shorter"
                                                         : "changed";
    return "File '" + sourcePath + "' " + what +
           " while it was being split; the split did not complete. Split it again when nothing "
           "writes to the file.";
}

RunResult RunSplit(const SplitPlan& plan, std::int32_t bufferSize, RunHost& host) {
    // The series' tag and its digests need libcrypto.
    if (const auto why = DigestsUnavailable()) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return RunResult::Refused;
    }
    SplitRun run(plan, bufferSize, host);
    if (const auto why = run.lock()) {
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
        host.ShowMessage(*failure);
        host.CloseWindow();
        return RunResult::Failed;
    }

    const std::string message = stopped ? std::string(kSplitStoppedMessage)
                                        : kSplitCompleteMessage + run.removeOlderFiles();
    host.ClearInputs();
    host.ShowMessage(message);
    host.CloseWindow();
    return stopped ? RunResult::Stopped : RunResult::Completed;
}

} // namespace kestrova
