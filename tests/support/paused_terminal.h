// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A terminal for a program's standard error whose output is paused, as Ctrl-S
// pauses it: the program's first write there waits until the test lets the output
// go on. kestrova-cli draws its progress on a terminal from the first piece of a
// split file on, so a run waits there in the middle of its first split file.
#pragma once

#include "tests/support/cli_runner.h"

#include <string>
#include <sys/types.h>

namespace kestrova::testing {

class PausedTerminal {
  public:
    PausedTerminal();
    ~PausedTerminal();
    PausedTerminal(const PausedTerminal&) = delete;
    PausedTerminal& operator=(const PausedTerminal&) = delete;

    bool ok() const { return ok_; }
    // Standard error on the terminal, for RunningProgram.
    Redirects redirects() const;
    // Once the program has started: the terminal is then the program's alone, and
    // ends when the program does.
    void ProgramStarted();
    // Lets the output go on and returns all that the program writes, once it has
    // ended.
    std::string ResumeAndReadAll();

  private:
    int terminal_ = -1; // the test's side
    int side_ = -1;     // the program's side
    bool ok_ = false;
};

// True while the program's main thread waits in a write to its standard error.
bool WaitsInWriteToStandardError(pid_t pid);

} // namespace kestrova::testing
