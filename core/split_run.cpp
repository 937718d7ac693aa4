#include "core/split_run.h"

#include "core/digest.h"
#include "core/file_io.h"
#include "core/series_checksums.h"
#include "core/run_guard.h"
#include "core/series_guard.h"
#include "core/text_helpers.h"

#include <optional>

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

    // The checksum file, marked incomplete, comes first: a series stopped or
    // failed part-way is then known as such.
    void begin() {
        guard_.Run([&] {
            ReplaceFileWithText(checksumPath_, ChecksumFileText(record_), tag_);
            guard_.whole.emplace(plan_.SourcePath);
            guard_.whole->Add(0, record_.sourceLength);
            guard_.parts.emplace(plan_.SourcePath);
        });
    }

    void copyPart(std::int64_t i) {
        const std::string name = SplitFileName(plan_, i);
        const std::int64_t start = PartBoundary(plan_, i);
        const std::int64_t length = record_.fileLengths[static_cast<std::size_t>(i)];
        guard_.Run([&] {
            CopyRangeToFile(plan_.SourcePath, name, start + 1, start + length, bufferSize_,
                            [&](std::int64_t done) {
                                host_.ReportBytes({done, length, start + done, record_.sourceLength});
                            },
                            tag_);
            // Each split file's bytes are digested from the source, which is in
            // memory now, while the next one is copied.
            guard_.parts->Add(start, length);
            guard_.parts->EndPart();
        });
        host_.ReportProgress(ProgressText(i + 1, plan_.PartCount), ProgressPercent(i + 1, plan_.PartCount));
    }

    // Every split file is written: once they are on the disk, the checksum file is
    // replaced by the complete one, and its folder (their names too) flushed.
    void complete() {
        guard_.Run([&] {
            const auto count = static_cast<std::int64_t>(record_.fileLengths.size());
            for (std::int64_t i = 0; i < count; ++i) File::OpenRead(SplitFileName(plan_, i)).SyncData();
            record_.fileHashes = guard_.parts->FinishParts();
            record_.sourceHash = guard_.whole->Finish();
            record_.complete = true;
            ReplaceFileWithText(checksumPath_, ChecksumFileText(record_), tag_);
        });
    }

private:
    const SplitPlan& plan_;
    const std::int32_t bufferSize_;
    RunHost& host_;
    SeriesRecord record_;
    const std::string checksumPath_;
    const std::string tag_;
    RunGuard guard_;
};

} // namespace

RunResult RunSplit(const SplitPlan& plan, std::int32_t bufferSize, RunHost& host) {
    SplitRun run(plan, bufferSize, host);
    if (const auto why = run.lock()) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return RunResult::Refused;
    }
    bool stopped = false;
    std::int64_t i = 0;
    // Files 0 to N-2 may be stopped before; the last one is always written once
    // the one before it was.
    do {
        if (host.StopRequested()) {
            stopped = true;
            break;
        }
        if (i == 0) run.begin();
        run.copyPart(i);
        ++i;
        host.YieldToEvents();
    } while (plan.PartCount - 1 > static_cast<double>(i));

    if (!stopped) {
        run.copyPart(i);
        run.complete();
    }

    host.ClearInputs();
    host.ShowMessage(stopped ? kSplitStoppedMessage : kSplitCompleteMessage);
    host.CloseWindow();
    return stopped ? RunResult::Stopped : RunResult::Completed;
}

} // namespace kestrova
