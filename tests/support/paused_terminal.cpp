// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/paused_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

namespace kestrova::testing {

PausedTerminal::PausedTerminal() {
    ok_ = ::openpty(&terminal_, &side_, nullptr, nullptr, nullptr) == 0 &&
          ::tcflow(side_, TCOOFF) == 0;
}

PausedTerminal::~PausedTerminal() {
    for (int fd : {terminal_, side_})
        if (fd >= 0) ::close(fd);
}

Redirects PausedTerminal::redirects() const {
    Redirects r;
    r.errFd = side_;
    return r;
}

void PausedTerminal::ProgramStarted() {
    ::close(side_);
    side_ = -1;
}

std::string PausedTerminal::ResumeAndReadAll() {
    // The pause belongs to the program's side, which the test no longer holds.
    const int side = ::open(::ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (side < 0) return "cannot open the terminal's other side";
    ::tcflow(side, TCOON);
    ::close(side);
    std::string all;
    char buffer[4096];
    // Ends with EIO once the program has closed its side.
    for (ssize_t got; (got = ::read(terminal_, buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            all.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    return all;
}

bool WaitsInWriteToStandardError(pid_t pid) {
    // "number first-argument ...", while it waits in a system call.
    // Unreadable once the program has ended: it waits nowhere then.
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    call >> number >> fd;
    return number == SYS_write && fd == "0x2";
}

} // namespace kestrova::testing
