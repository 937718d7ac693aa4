// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/join/join_plan.h"

#include "core/platform/text_helpers.h"

namespace kestrova {

namespace {

// Why a series found without a check file that lists its split files cannot be
// joined as it stands. A join that stopped at a gap would lose the files after
// it, perhaps for good with the delete option.
std::optional<std::string> plainRefusal(const JoinPlan& plan) {
    if (plan.files.empty()) {
        // An interrupted join with delete of a series without a checksum line for
        // each split file: where one ends in the unfinished joined file cannot be checked.
        if (NameTaken(plan.partialPath()))
            return "Split file '" + plan.fileName(0) + "' not found. '" + plan.partialPath() +
                   "' holds the split files that an interrupted join with delete moved into it; without a checksum "
                   "line for each of them it cannot be checked to go on." +
                   kNothingJoined;
        return "Split file '" + plan.fileName(0) + "' not found." + kNothingJoined;
    }
    if (plan.count < kMaxSeriesFiles && !SplitFilesFrom(plan.series.naming, plan.count + 1).empty())
        return "Split file '" + plan.fileName(plan.count) + "' is missing, but later split files exist." +
               kNothingJoined;
    return std::nullopt;
}

// A series whose check file lists only the whole file: found as without one, and
// a .crc file's length of the joined file checked against the split files'.
std::optional<std::string> wholeListedRefusal(const JoinPlan& plan) {
    if (auto why = plainRefusal(plan)) return why;
    const auto& listed = plan.series.check.listedTotal;
    if (!listed) return std::nullopt;
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < plan.count; ++i) total += FileLength(plan.fileName(i));
    if (total == *listed) return std::nullopt;
    return "The split files hold " + std::to_string(total) + " bytes, but the check file '" +
           plan.series.checkFileName() + "' records " + std::to_string(*listed) + " for '" +
           plan.series.check.wholeName + "'." + kNothingJoined;
}

// A plain list of digests: a line for each split file from the first, and none
// missing after the last it lists.
std::optional<std::string> plainListRefusal(const JoinPlan& plan) {
    const std::string fileName = plan.series.checkFileName();
    for (std::int64_t i = 0; i < plan.count; ++i)
        if (!plan.series.HashOf(i))
            return "The checksum file '" + fileName + "' has no line for split file '" + plan.fileName(i) +
                   "', but lines for later ones." + kNothingJoined;
    // Joined without them, the series would lose its end; a plain list has no
    // record to tell them from the leftovers of an older series.
    const auto unlisted = UnlistedSplitFiles(plan.series.naming, plan.series.checks());
    if (unlisted.empty()) return std::nullopt;
    std::vector<std::string> names;
    for (const std::int64_t position : unlisted) names.push_back("'" + plan.fileName(position) + "'");
    return "The checksum file '" + fileName + "' has no line for the " +
           (unlisted.size() == 1 ? "split file " : "split files ") + NamesListed(names, 3) +
           " after the ones it lists. Add their lines, or move them away if they are not of this series." +
           kNothingJoined;
}

} // namespace

std::optional<std::string> PlanChecks(JoinPlan& plan) {
    const auto& record = plan.series.record();
    if (!plan.series.hasCheckFile()) return plainRefusal(plan);
    if (!record && plan.series.checks().fileHashes.empty()) return wholeListedRefusal(plan);
    if (record && !record->complete)
        return IncompleteSplitMessage(*record, plan.series.naming) + kNothingJoined;
    if (!record) {
        if (auto why = plainListRefusal(plan)) return why;
    }
    plan.repair = JoinRepair::Of(plan.series);
    while (plan.first < plan.count && !plan.present[static_cast<std::size_t>(plan.first)]) ++plan.first;
    return PlanChecksFrom(plan);
}

// Split files that the recovery files rebuild stand in the series as placeholders.
std::optional<std::string> PlanChecksFrom(JoinPlan& plan) {
    const auto& record = plan.series.record();
    const std::string unusable = plan.series.recoveryProblem.empty() ? "" : " " + plan.series.recoveryProblem;
    plan.files.clear();
    plan.toRebuild.clear();
    for (std::int64_t i = plan.first; i < plan.count; ++i) {
        const std::string name = plan.fileName(i);
        const auto& found = plan.present[static_cast<std::size_t>(i)];
        if (!found) {
            if (!plan.repair) return "Split file '" + name + "' is missing." + unusable + kNothingJoined;
            plan.toRebuild.push_back(i);
            plan.files.emplace_back();
            continue;
        }
        plan.files.push_back(*found);
        if (!record) continue;
        const std::int64_t listed = record->fileLengths[static_cast<std::size_t>(i)];
        std::int64_t length = -1;
        try {
            length = FileLength(name);
        } catch (const FileError&) {
            // Found a moment ago: reported as a length that does not match.
        }
        if (length == listed) continue;
        if (!plan.repair)
            return "Split file '" + name + "' has " + std::to_string(length) + " bytes, but the checksum file '" +
                   plan.series.checkFileName() + "' lists " + std::to_string(listed) + "." + unusable +
                   kNothingJoined;
        plan.toRebuild.push_back(i);
    }
    return std::nullopt;
}

} // namespace kestrova
