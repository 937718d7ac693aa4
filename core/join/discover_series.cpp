// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/join/join_plan.h"

namespace kestrova {

std::optional<std::string> DiscoverSeries(JoinPlan& plan) {
    if (auto why = DescribeSeries(SeriesNaming(plan.series.naming), plan.series)) return *why + kNothingJoined;
    const SeriesChecksums& checks = plan.series.checks();
    if (checks.record) plan.count = static_cast<std::int64_t>(checks.record->fileLengths.size());
    else if (!checks.fileHashes.empty()) plan.count = static_cast<std::int64_t>(checks.fileHashes.size());
    if (plan.count > 0) {
        // The check file says how many split files there are: each is looked for.
        for (std::int64_t i = 0; i < plan.count; ++i) plan.present.push_back(IdentityOf(plan.fileName(i)));
        return std::nullopt;
    }
    // Without a check file that lists them, the series runs from the first split
    // file up to the first missing one.
    for (std::int64_t i = 0; i < kMaxSeriesFiles; ++i) {
        auto identity = IdentityOf(plan.fileName(i));
        if (!identity) break;
        plan.present.push_back(identity);
        plan.files.push_back(*identity);
    }
    plan.count = static_cast<std::int64_t>(plan.files.size());
    return std::nullopt;
}

} // namespace kestrova
