// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/cli_runner.h"

#include "tests/support/temp_dir.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

// Starts a program with posix_spawn, its streams redirected and its signals reset, and collects
// its exit status and output. The constructor returns while the program runs; Exited polls and
// Wait blocks, and both record in reaped_ that the child has been waited for. The destructor goes
// by that flag, and RunProgram does the whole round in one expression.
extern char** environ;

namespace kestrova::testing {

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder, const Redirects& redirects)
    : outFile_(folder + "/.stdout"), errFile_(folder + "/.stderr") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const auto output = [&](int fd, const std::string& path, int given,
                            const std::string& collect) {
        // A given descriptor wins over a path, and a path over the collecting file.
        if (given >= 0)
            posix_spawn_file_actions_adddup2(&actions, given, fd);
        else
            posix_spawn_file_actions_addopen(&actions, fd, (path.empty() ? collect : path).c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    output(1, redirects.outPath, redirects.outFd, outFile_);
    output(2, redirects.errPath, redirects.errFd, errFile_);
    // File actions run in the order they were added, so with the change of folder last, relative
    // output paths are still opened from the caller's folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The destructor does not run after this throw, so kill never sees a pid that was not set.
    if (rc != 0) throw std::runtime_error("cannot start " + program);
}

RunningProgram::~RunningProgram() {
    // Once reaped, the pid may belong to another process and must not be killed.
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    while (waitpid(pid_, &status_, 0) < 0) {
    }
}

std::string RunningProgram::errSoFar() const {
    return Exists(errFile_) ? ReadFile(errFile_) : "";
}

bool RunningProgram::Exited() {
    // With WNOHANG, waitpid returns 0 while the program runs, which leaves reaped_ false.
    if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

CliResult RunningProgram::Wait() {
    while (!reaped_)
        reaped_ = waitpid(pid_, &status_, 0) == pid_;
    CliResult result;
    // An exit with 3 gives 3; an end by a signal gives -1.
    result.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    if (Exists(outFile_)) result.out = ReadFile(outFile_);
    if (Exists(errFile_)) result.err = ReadFile(errFile_);
    // The text can be collected once: a second Wait returns the same status with empty output.
    std::remove(outFile_.c_str());
    std::remove(errFile_.c_str());
    return result;
}

CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& folder, const Redirects& redirects) {
    return RunningProgram(program, args, folder, redirects).Wait();
}

} // namespace kestrova::testing
