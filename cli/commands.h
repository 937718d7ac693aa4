// The commands of kestrova-cli; each takes the arguments after its name and
// returns the exit status.
#pragma once

namespace kestrova {

enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,         // a copy or a checksum failed
    kExitUsage = 2,          // the command line could not be understood
    kExitRefused = 3,        // the inputs were refused with a message; nothing was written
    kExitStopped = 4,        // stopped on request (Ctrl-C) between two files
    kExitNotAllDeleted = 5,  // joined, but some split files could not be deleted
};

extern const char* const kUsage;

// Prints the problem and the usage on standard error; returns kExitUsage.
int UsageError(const char* problem);

int SplitCommand(int argc, char** argv);
int JoinCommand(int argc, char** argv);
int ChecksumCommand(int argc, char** argv);
int VerifyCommand(int argc, char** argv);

} // namespace kestrova
