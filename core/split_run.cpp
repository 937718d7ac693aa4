#include "core/split_run.h"

#include "core/text_helpers.h"

namespace kestrova {

std::string SplitFileName(const std::string& partBaseName, std::int64_t index) {
    return partBaseName + "." + PartIndexText(index);
}

std::int64_t PartBoundary(const SplitPlan& plan, std::int64_t index) {
    return RoundHalfEven(plan.PartSize * static_cast<double>(index));
}

static void copyPart(const SplitPlan& plan, const std::string& sourcePath, std::int64_t i,
                     std::int64_t end, std::int32_t bufferSize, RunHost& host) {
    SplitCopy(sourcePath, SplitFileName(plan.PartBaseName, i), PartBoundary(plan, i) + 1, end,
              bufferSize, host);
    host.ReportProgress(ProgressText(i + 1, plan.PartCount), ProgressPercent(i + 1, plan.PartCount));
}

RunResult RunSplit(const SplitPlan& plan, std::int32_t bufferSize, RunHost& host) {
    const std::string& sourcePath = plan.SourcePath;
    bool stopped = false;
    std::int64_t i = 0;
    // Files 0 to N-2 may be stopped before; the last one is always written once
    // the one before it was.
    do {
        if (host.StopRequested()) {
            stopped = true;
            break;
        }
        copyPart(plan, sourcePath, i, PartBoundary(plan, i + 1), bufferSize, host);
        ++i;
        host.YieldToEvents();
    } while (plan.PartCount - 1 > static_cast<double>(i));

    if (!stopped)
        copyPart(plan, sourcePath, i, RoundHalfEven(plan.SourceLength), bufferSize, host);

    host.ClearInputs();
    host.ShowMessage(stopped ? kSplitStoppedMessage : kSplitCompleteMessage);
    host.CloseWindow();
    return stopped ? RunResult::Stopped : RunResult::Completed;
}

} // namespace kestrova
