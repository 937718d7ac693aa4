// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// RunHost for a terminal or a script: progress on standard error, the result on
// standard output, Ctrl-C and SIGTERM as the Stop button.
#pragma once

#include "cli/progress_meter.h"
#include "core/copy/run_host.h"

#include <cstdint>
#include <string>

namespace kestrova {

enum class ProgressStyle {
    None,    // --quiet
    Lines,   // one line per split file, for logs and pipes
    Redrawn, // one line redrawn in place, for a terminal
};

class ConsoleHost : public RunHost {
  public:
    // Catches SIGINT and SIGTERM (CatchStopSignals). `fileCount` is the number
    // of split files when known beforehand, else 0. `typedDotSlash` as for AsTyped.
    // `file` is the run's file as typed, for its messages on standard error (Diagnostic).
    ConsoleHost(ProgressStyle style, std::int64_t fileCount, bool typedDotSlash,
                const std::string& file = "");

    // With `force`, a file of the joined file's name that holds other bytes is
    // replaced; without it, the run is refused, naming the file and --force.
    void AllowReplacing(bool force) { force_ = force; }
    bool ConfirmReplace(const std::string& path) override;

    void ShowMessage(const std::string& text) override;
    [[noreturn]] void EndApplication() override;
    void ReportProgress(const std::string& text, int percent) override;
    bool StopRequested() override;
    void YieldToEvents() override {}
    void ClearInputs() override {}
    void CloseWindow() override;
    void ExplainFailure(const std::string& reason) override;
    // Called on the copying thread; the run has no other thread that draws, so
    // the meter needs no lock.
    void ReportBytes(const ByteProgress& progress) override;

    // Progress of a split's recovery files: shown when its whole percent
    // reaches another tenth (lines) or changes (a terminal).
    void ReportRecovery(std::int64_t done, std::int64_t total) override;

    // The run's message as it was last shown.
    const std::string& message() const { return message_; }

    // Prints the run's message (a refusal on standard error, a result on standard
    // output) and returns the exit status for the result.
    int Finish(RunResult result);

  private:
    // `columns` as TerminalColumns gave them for the line.
    void draw(const std::string& line, std::size_t columns);
    void endLine();
    std::string shown(const std::string& text) const;

    ProgressStyle style_;
    ProgressMeter meter_;
    bool typedDotSlash_;
    std::string file_;
    std::string message_;
    std::size_t lineWidth_ = 0; // characters of the open progress line; 0 when none is open
    int recoveryShown_ = -1;    // the recovery percent last shown
    bool force_ = false;
};

// RunHost for a command that prints only its result once the run is over: no
// progress, no questions. With `stopOnSignals`, Ctrl-C and SIGTERM ask the run
// to stop (CatchStopSignals); without, they end the program as they do by default.
class ResultOnlyHost : public RunHost {
  public:
    explicit ResultOnlyHost(bool stopOnSignals);

    void ShowMessage(const std::string& text) override { message_ = text; }
    // Prints the message last shown on standard error and ends with kExitFailed.
    [[noreturn]] void EndApplication() override;
    void ReportProgress(const std::string& /*text*/, int /*percent*/) override {}
    bool StopRequested() override;
    void YieldToEvents() override {}
    void ClearInputs() override {}
    void CloseWindow() override {}

  private:
    bool stopOnSignals_;
    std::string message_;
};

// The progress style for standard error: Redrawn on a terminal, else Lines;
// None when `quiet`.
ProgressStyle ProgressStyleFor(bool quiet);

} // namespace kestrova
