// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Waiting for what another process or thread does: a condition polled until it
// holds, with a deadline that a busy machine still meets.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kestrova::testing {

// How long a test waits for what takes milliseconds on an idle machine.
inline constexpr std::chrono::milliseconds kPatience{30000};

// Polls `condition` about every millisecond until it holds (true) or `deadline`
// has passed (false, after one last look).
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = kPatience) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace kestrova::testing
