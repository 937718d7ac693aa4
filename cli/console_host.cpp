#include "cli/console_host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kestrova {

static volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onInterrupt(int) { stopRequested = 1; }

ConsoleHost::ConsoleHost() : progressOnTerminal_(::isatty(STDERR_FILENO) != 0) {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Messages are printed when the run is over (Finish) or fails (EndApplication), so
// that a result goes to standard output and a refusal or error to standard error.
void ConsoleHost::ShowMessage(const std::string& text) { message_ = text; }

void ConsoleHost::EndApplication() {
    if (progressLineOpen_) std::fputc('\n', stderr);
    std::fprintf(stderr, "%s\n", message_.c_str());
    std::exit(kExitFailed);
}

void ConsoleHost::ReportProgress(const std::string& text, int percent) {
    if (progressOnTerminal_) {
        std::fprintf(stderr, "\r%s %d%%", text.c_str(), percent);
        progressLineOpen_ = true;
    } else {
        std::fprintf(stderr, "%s %d%%\n", text.c_str(), percent);
    }
}

bool ConsoleHost::StopRequested() { return stopRequested != 0; }

void ConsoleHost::CloseWindow() {
    if (progressLineOpen_) std::fputc('\n', stderr);
    progressLineOpen_ = false;
}

int ConsoleHost::Finish(RunResult result) const {
    const bool problem = result == RunResult::Refused || result == RunResult::Failed;
    std::fprintf(problem ? stderr : stdout, "%s\n", message_.c_str());
    switch (result) {
    case RunResult::Completed: return kExitDone;
    case RunResult::Stopped: return kExitStopped;
    case RunResult::Failed: return kExitFailed;
    case RunResult::Refused: break;
    }
    return kExitRefused;
}

void ConsoleHost::ExplainFailure(const std::string& reason) {
    if (progressLineOpen_) std::fputc('\n', stderr);
    progressLineOpen_ = false;
    std::fprintf(stderr, "kestrova-cli: %s\n", reason.c_str());
}

} // namespace kestrova
