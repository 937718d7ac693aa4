// RunHost for a terminal: progress on standard error, Ctrl-C as the Stop button.
#pragma once

#include "cli/commands.h"
#include "core/block_copy.h"

#include <string>

namespace kestrova {

class ConsoleHost : public RunHost {
public:
    // Takes over SIGINT (and SIGTERM) so that the first one asks the run to stop
    // between two files; a second one ends the program the usual way.
    ConsoleHost();

    void ShowMessage(const std::string& text) override;
    [[noreturn]] void EndApplication() override;
    void ReportProgress(const std::string& text, int percent) override;
    bool StopRequested() override;
    void YieldToEvents() override {}
    void ClearInputs() override {}
    void CloseWindow() override;
    void ExplainFailure(const std::string& reason) override;

    // Prints the run's message (a refusal on standard error, a result on standard
    // output) and returns the exit status for the result.
    int Finish(RunResult result) const;

private:
    std::string message_;
    bool progressOnTerminal_;
    bool progressLineOpen_ = false;
};

} // namespace kestrova
