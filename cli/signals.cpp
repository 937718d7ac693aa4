// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/signals.h"

#include "core/platform/published_temporary.h"

#include <csignal>

namespace kestrova {

namespace {

volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void onStopSignal(int signal) {
    if (stopSignalled == 0) {
        stopSignalled = 1;
        return;
    }
    // The second: the program ends at once, as it would without this handler, but
    // without leaving the split file it was writing under its temporary name.
    DeletePublishedTemporary();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Blocked until this handler returns, then delivered with its default action.
    raise(signal);
}

} // namespace

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Either signal counts toward the two: neither interrupts the handler of the other.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled() {
    return stopSignalled != 0;
}

} // namespace kestrova
