// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs kestrova-cli as a script would, without a shell between, so that any path
// reaches it exactly as given.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrova::testing {

struct CliResult {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Where the program's standard output and error go instead of the files that
// collect them: a path to open for writing (such as "/dev/full") or an open
// descriptor (a pipe, a terminal).
struct Redirects {
    std::string outPath;
    int outFd = -1;
    std::string errPath;
    int errFd = -1;
};

// A started program. Its signals are all at their defaults whatever the test
// runner ignores, so that a program that does not handle one meets its default.
class RunningProgram {
  public:
    // Starts `program` with `args` in `folder`, standard input empty, standard
    // output and error collected in files in `folder` unless redirected.
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, const Redirects& redirects = {});
    // Kills and reaps a program still running, so that no test leaves one behind.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    // What the program has written to its collected standard error so far.
    std::string errSoFar() const;
    // True once the program has ended; does not wait.
    bool Exited();
    // Waits for the end and returns the status and what was collected.
    CliResult Wait();

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string outFile_, errFile_;
};

// Starts `program` and waits for it: RunningProgram(...).Wait().
CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& folder, const Redirects& redirects = {});

} // namespace kestrova::testing
