// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/copy/run_host.h"

#include "core/platform/text_helpers.h"

namespace kestrova {

// Turns a run's file counts into the text and percent its host shows.
std::string ProgressText(std::int64_t done, double count) {
    return std::to_string(done) + "/" + NumberText(count);
}

// 1 of 8 is 12.5 and gives 12; 3 of 8 is 37.5 and gives 38.
int ProgressPercent(std::int64_t done, double count) {
    return static_cast<int>(RoundHalfEven(static_cast<double>(done) / count * 100));
}

} // namespace kestrova
