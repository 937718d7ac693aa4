// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/join/join_run.h"

#include "core/join/copy_check_delete.h"
#include "core/join/join_plan.h"
#include "core/platform/digest.h"
#include "core/series/series_guard.h"

namespace kestrova {

bool PartExists(const std::string& path) { return IdentityOf(path).has_value(); }

namespace {

// Takes the series' lock and the joined file's, where that is another; why they
// cannot be had, or nothing.
std::optional<std::string> takeLocks(JoinGuard& guard, const JoinPlan& plan) {
    const std::string base = plan.series.naming.base();
    if (auto why = guard.TakeLock(guard.lock, base, SeriesInUseMessage(base))) return why;
    if (SameLock(base, plan.outputPath)) return std::nullopt;
    return guard.TakeLock(guard.outputLock, plan.outputPath, FileInUseMessage(plan.outputPath));
}

// Everything a join works out before it writes, phase by phase; the first that
// refuses ends it. `declined` when the user keeps the file of the joined file's
// name, `stopped` for a stop while split files were rebuilt.
std::optional<std::string> planJoin(JoinPlan& plan, RunHost& host, bool& declined, bool& stopped) {
    if (auto why = DiscoverSeries(plan)) return why;
    if (auto why = PlanChecks(plan)) return why;
    if (auto why = DecideStart(plan)) return why;
    if (plan.joinedAlready) return std::nullopt;
    if (auto why = CheckOutput(plan, host, declined); why || declined) return why;
    if (auto why = RebuildMissing(plan, [&host] { return host.StopRequested(); }, stopped); why || stopped)
        return why;
    if (auto why = CheckPartial(plan)) return why;
    return CheckRoom(plan);
}

// Copies, checks and deletes the split files from plan.first on, and finishes
// the join once each is copied. A split file found damaged is rebuilt from the
// recovery files and the join goes on from it; the split files before it are
// joined and checked already. The message why the join failed, or nothing.
std::optional<std::string> copyAll(JoinPlan& plan, CopyCheckDelete& run, JoinGuard& guard, RunHost& host,
                                   RunResult& result) {
    std::optional<std::string> failure;
    for (std::int64_t n = plan.first;;) {
        result = RunResult::Completed;
        for (; n < plan.count; ++n) {
            if (host.StopRequested()) {
                result = RunResult::Stopped;
                break;
            }
            if ((failure = run.joinFile(n))) break;
            if (run.stopped()) {
                result = RunResult::Stopped;
                break;
            }
            host.ReportProgress(ProgressText(n + 1, static_cast<double>(plan.count)),
                                ProgressPercent(n + 1, static_cast<double>(plan.count)));
            host.YieldToEvents();
        }
        if (!failure && result == RunResult::Completed) failure = run.finish();
        else if (!failure) failure = run.settle();
        const auto damaged = run.damaged();
        if (!failure || !damaged || !plan.repair || result == RunResult::Stopped) return failure;
        bool stopped = false;
        std::optional<std::string> refusal;
        guard.Run([&] {
            refusal = plan.repair->Rebuild({*damaged}, run.joinedPath(), *damaged,
                                           [&host] { return host.StopRequested(); }, stopped);
        });
        if (refusal) return *failure + " " + *refusal;
        if (stopped) {
            result = RunResult::Stopped;
            return std::nullopt;
        }
        run.restartAt(*damaged);
        n = *damaged;
    }
}

// Shows the run's last message and closes the window: the locks are let go
// first, so that nothing of a run that has ended outlives its message.
void end(JoinGuard& guard, RunHost& host, const std::string& message, bool clearInputs) {
    guard.LetGo();
    if (clearInputs) host.ClearInputs();
    host.ShowMessage(message);
    host.CloseWindow();
}

} // namespace

JoinOutcome RunJoin(const std::string& firstSplitPath, const std::string& outputPath,
                    bool deleteSplitFiles, std::int32_t bufferSize, RunHost& host) {
    JoinOutcome outcome;
    // The series' tag and its checks need libcrypto.
    if (const auto why = DigestsUnavailable()) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return outcome;
    }
    auto recognised = RecogniseSeries(firstSplitPath);
    if (const auto* why = std::get_if<std::string>(&recognised)) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return outcome;
    }
    JoinPlan plan(std::get<SeriesNaming>(recognised), outputPath, deleteSplitFiles);
    JoinGuard guard(host, kJoinCopyFailedMessage);
    std::optional<std::string> why = takeLocks(guard, plan);
    bool declined = false; // the user keeps the file of the joined file's name
    bool stopped = false;  // while rebuilding split files before the join
    // A split file that vanishes or changes while the join is planned fails as its copy would.
    if (!why) guard.Run([&] { why = planJoin(plan, host, declined, stopped); });
    if (declined) {
        // The host has said why, or the user chose so: nothing more to show.
        guard.LetGo();
        host.CloseWindow();
        return outcome;
    }
    if (why || stopped) {
        if (!why) outcome.result = RunResult::Stopped;
        end(guard, host, why ? *why : kJoinStoppedMessage, !why);
        return outcome;
    }

    CopyCheckDelete run(plan, bufferSize, host, guard);
    run.begin();
    const std::optional<std::string> failure = copyAll(plan, run, guard, host, outcome.result);
    const std::string left = failure || outcome.result == RunResult::Stopped ? run.leave() : "";
    const std::string note = EndingNote(plan, run, left);
    outcome.undeletedFiles = run.undeleted;
    outcome.undeletedFiles.insert(outcome.undeletedFiles.end(), run.undeletedRecovery.begin(),
                                  run.undeletedRecovery.end());
    if (!run.undeletedChecksum.empty()) outcome.undeletedFiles.push_back(run.undeletedChecksum);
    if (failure) {
        outcome.result = RunResult::Failed;
        end(guard, host, *failure + note, false);
        return outcome;
    }
    end(guard, host, (outcome.result == RunResult::Completed ? kJoinCompleteMessage : kJoinStoppedMessage) + note,
        true);
    return outcome;
}

} // namespace kestrova
