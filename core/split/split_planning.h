// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Split planning: checks what the user entered for a split, in a fixed order,
// and turns it into a SplitPlan and the six texts of the split summary.
#pragma once

#include "core/platform/target_checks.h"
#include "core/series/series_naming.h"
#include "core/split/split_run.h"

#include <array>
#include <string>

namespace kestrova {

enum class SplitMode { BySize, ByCount };

struct SplitInputs {
    std::string SourcePath;
    std::string SaveToPath;
    SplitMode Mode = SplitMode::BySize;
    std::string SizeText;  // size of one split file, in UnitText (BySize)
    std::string UnitText;  // "KB", "MB" or "GB"
    std::string CountText; // number of split files (ByCount)
    Numbering PartNumbering = Numbering::FourDigits;
};

// The six texts of a split summary, in the order of their labels.
using SplitSummary = std::array<std::string, 6>;
inline constexpr std::array<const char*, 6> kSplitSummaryLabels = {
    "Input File Name:",        "Input File Size:",  "Output File Name:",
    "Output File Directory:", "Output File Size:", "No# of Output Files:",
};

struct PlanOutcome {
    std::string Message;  // why the inputs cannot be split; empty when planning succeeded
    SplitSummary Summary; // filled when Message is empty
    // With the general message "not found or some unexpected error", the failure
    // behind it as the system or the file layer worded it, for a host that can
    // show more than the message; empty otherwise.
    std::string Reason;
    bool ok() const { return Message.empty(); }
};

// The most split files one split may make: a join reads back at most this many.
inline constexpr double kMaxSplitFiles = static_cast<double>(kMaxSeriesFiles);

// Checks the inputs and stops at the first problem with its message. On success
// `plan` holds the complete plan and the outcome the summary texts; on a message
// `plan` is left as it was. A file that cannot be measured or a path that cannot
// be taken apart gives the general message and its Reason; any other exception
// (std::bad_alloc, say) is not a planning answer and passes to the caller.
PlanOutcome PlanSplit(const SplitInputs& inputs, SplitPlan& plan);

// What the planned split writes into its folder, for the checks of that folder:
// its split files, the checksum file that lists them, and what the older split
// files of their names give back meanwhile (they go as their new ones take their
// names, a group at a time once on the disk).
WritePlan SplitWritePlan(const SplitPlan& plan);

// Why the folder of the planned split cannot take `count` recovery files beside
// its split files: too little free space for both (with what FileSystemRefusal
// keeps spare), recovery files larger than its file system holds, or a layout that
// cannot be had; nothing when it can, or when the system will not tell.
std::optional<std::string> RecoverySpaceRefusal(const SplitPlan& plan, int count);

} // namespace kestrova
