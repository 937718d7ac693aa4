// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/console_host.h"

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "cli/signals.h"
#include "cli/terminal_width.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace kestrova {

// Turns the callbacks of a run into terminal output and an exit status. While the run goes on,
// ShowMessage and ConfirmReplace only store text in message_, and the progress calls draw on
// standard error as far as the style allows. Finish then prints the stored message and maps the
// result to an exit code, or EndApplication prints it and exits. The calls that print a message or
// a reason close an open progress line first; lineWidth_ tells whether one is open. ResultOnlyHost
// keeps just the message and draws no progress.
ProgressStyle ProgressStyleFor(bool quiet) {
    if (quiet) return ProgressStyle::None;
    return ::isatty(STDERR_FILENO) ? ProgressStyle::Redrawn : ProgressStyle::Lines;
}

ConsoleHost::ConsoleHost(ProgressStyle style, std::int64_t fileCount, bool typedDotSlash,
                         const std::string& file)
    : style_(style), meter_(ProgressMeter::Clock::now(), fileCount), typedDotSlash_(typedDotSlash),
      file_(file) {
    CatchStopSignals();
}

std::string ConsoleHost::shown(const std::string& text) const {
    return AsTyped(text, typedDotSlash_);
}

// Messages are printed when the run is over (Finish) or fails (EndApplication), so
// that a result goes to standard output and a refusal or error to standard error.
void ConsoleHost::ShowMessage(const std::string& text) {
    message_ = text;
}

void ConsoleHost::EndApplication() {
    endLine();
    PrintDiagnostic(file_, shown(message_));
    // std::exit does not return to main, so the flush and the check for write errors have to
    // happen here.
    std::exit(FinishOutput(kExitFailed));
}

// Redraws by going back to the first column and writing over the old line. With 40 characters
// drawn before, a new line of 30 and 36 columns, reach is min(40, 35) = 35 and 5 blanks follow;
// when columns is 0 there is no such limit and 10 follow.
void ConsoleHost::draw(const std::string& line, std::size_t columns) {
    // Blanks over the rest of a longer line drawn before, as far as the line may
    // reach in a terminal that has since been made narrower.
    const std::size_t reach = columns == 0 ? lineWidth_ : std::min(lineWidth_, columns - 1);
    const std::size_t pad = reach > line.size() ? reach - line.size() : 0;
    Print(Stream::Err, "\r" + line + std::string(pad, ' '));
    lineWidth_ = line.size();
}

void ConsoleHost::endLine() {
    if (lineWidth_ != 0) Print(Stream::Err, "\n");
    // Back to 0, so that a second call, as when Finish follows CloseWindow, prints no extra
    // newline.
    lineWidth_ = 0;
}

void ConsoleHost::ReportProgress(const std::string& text, int percent) {
    switch (style_) {
    case ProgressStyle::None:
        break;
    case ProgressStyle::Lines:
        Print(Stream::Err, text + " " + std::to_string(percent) + "%\n");
        break;
    case ProgressStyle::Redrawn: {
        const std::size_t columns = TerminalColumns(STDERR_FILENO);
        // When the meter gives no line, the one drawn before stays as it is.
        if (auto line = meter_.FileDone(text, percent, ProgressMeter::Clock::now(), columns))
            draw(*line, columns);
        break;
    }
    }
}

void ConsoleHost::ReportBytes(const ByteProgress& progress) {
    if (style_ != ProgressStyle::Redrawn) return;
    const std::size_t columns = TerminalColumns(STDERR_FILENO);
    if (auto line = meter_.Bytes(progress, ProgressMeter::Clock::now(), columns))
        draw(*line, columns);
}

void ConsoleHost::ReportRecovery(std::int64_t done, std::int64_t total) {
    if (style_ == ProgressStyle::None || total <= 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    // Integer division rounds lines down to a tenth, so 37 gives 30 and nothing more is printed
    // until 40. As recoveryShown_ starts at -1, the first report is shown even at 0%.
    const int step = style_ == ProgressStyle::Lines ? percent / 10 * 10 : percent;
    if (step <= recoveryShown_) return;
    recoveryShown_ = step;
    const std::string text = "recovery files " + std::to_string(step) + "%";
    if (style_ == ProgressStyle::Lines)
        Print(Stream::Err, text + "\n");
    else
        draw(text, TerminalColumns(STDERR_FILENO));
}

bool ConsoleHost::StopRequested() {
    return StopSignalled();
}

bool ConsoleHost::ConfirmReplace(const std::string& path) {
    // Stored for Finish to print. The text quotes the path, which keeps Diagnostic from putting
    // file_ in front of it.
    if (!force_)
        message_ = "File '" + path + "' exists and holds other bytes; it was not replaced. Nothing was joined. "
                   "Give another name with --to, or --force (-f) to replace it.";
    return force_;
}

void ConsoleHost::CloseWindow() {
    endLine();
}

int ConsoleHost::Finish(RunResult result) {
    endLine();
    // A stopped run is no problem here: its message goes to standard output, and kExitStopped
    // tells a script the difference.
    const bool problem = result == RunResult::Refused || result == RunResult::Failed;
    if (problem)
        PrintDiagnostic(file_, shown(message_));
    else
        Print(Stream::Out, shown(message_) + "\n");
    switch (result) {
    case RunResult::Completed:
        return kExitDone;
    case RunResult::Stopped:
        return kExitStopped;
    case RunResult::Failed:
        return kExitFailed;
    case RunResult::Refused:
        break;
    }
    return kExitRefused;
}

ResultOnlyHost::ResultOnlyHost(bool stopOnSignals) : stopOnSignals_(stopOnSignals) {
    if (stopOnSignals_) CatchStopSignals();
}

void ResultOnlyHost::EndApplication() {
    PrintDiagnostic("", message_);
    std::exit(FinishOutput(kExitFailed));
}

bool ResultOnlyHost::StopRequested() {
    return stopOnSignals_ && StopSignalled();
}

void ConsoleHost::ExplainFailure(const std::string& reason) {
    endLine();
    Print(Stream::Err, "kestrova-cli: " + shown(reason) + "\n");
}

} // namespace kestrova
