// RunHost for a terminal: progress on standard error, Ctrl-C as the Stop button.
#pragma once

#include "core/block_copy.h"

#include <string>

namespace kestrova {

// Exit statuses of kestrova-cli.
enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,   // a copy failed: the unexpected-error message
    kExitUsage = 2,    // the command line could not be understood
    kExitRefused = 3,  // the inputs were refused with a message before anything was written
    kExitStopped = 4,  // stopped on request (Ctrl-C) between two files
};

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

    // The last message the run showed, such as "Split Complete!".
    const std::string& lastMessage() const { return message_; }

private:
    std::string message_;
    bool progressOnTerminal_;
    bool progressLineOpen_ = false;
};

} // namespace kestrova
