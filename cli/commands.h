// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The commands of kestrova-cli. Each takes its command line, already checked
// against the command's options and number of paths, and returns the exit status.
#pragma once

#include "cli/arguments.h"

#include <string>

namespace kestrova {

enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,        // a copy, a checksum or a write to standard output failed
    kExitUsage = 2,         // the command line could not be understood
    kExitRefused = 3,       // the inputs were refused with a message; nothing was written
    kExitStopped = 4,       // stopped on request (Ctrl-C, SIGTERM) between two files
    kExitNotAllDeleted = 5, // joined, but some split files could not be deleted
};

// Prints "kestrova-cli: PROBLEM" (nothing when the problem is "": it has been
// printed already) and where to find help, on standard error; returns kExitUsage.
int UsageError(const std::string& problem);

// Prints the message on standard error as a Diagnostic about `file` (the path as
// typed; empty when the message concerns none); returns kExitRefused.
int Refuse(const std::string& file, const std::string& message);

int SplitCommand(const CommandLine& line);
int JoinCommand(const CommandLine& line);
int ChecksumCommand(const CommandLine& line);
int VerifyCommand(const CommandLine& line);
int RepairCommand(const CommandLine& line);

} // namespace kestrova
