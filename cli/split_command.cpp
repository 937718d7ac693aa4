// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/commands.h"
#include "cli/console_host.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "cli/split_options.h"
#include "core/recovery/new_recovery_files.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"

#include <variant>

namespace kestrova {

// Reads the options of a split, plans it and runs it, returning at the first thing that is wrong.
// The typed values are gathered in SplitInputs, PlanSplit makes the plan from them, and RunSplit
// carries it out with a ConsoleHost whose Finish gives the exit status. The order of the checks
// decides which message appears when several things are wrong. The summary is printed only after
// the last check that can refuse the split here.
int SplitCommand(const CommandLine& line) {
    const bool bySize = line.has("size");
    // Equal means both were given or neither.
    if (bySize == line.has("count")) return UsageError("give either --size or --count");
    const std::int32_t bufferSize = SpeedOption(line.value("speed", "1x"));
    if (bufferSize == 0)
        return UsageError("unknown speed '" + line.value("speed", "") +
                          "'; use 1x, 2x, 3x, 4x or 5x");

    // Zero means none: the space check below is then skipped, and RunSplit gets the zero.
    int recoveryFiles = 0;
    if (line.has("recovery")) {
        const auto read = ReadRecoveryOption(line.value("recovery", ""));
        if (const auto* why = std::get_if<std::string>(&read)) return UsageError(*why);
        recoveryFiles = std::get<int>(read);
    }

    const std::string& source = line.positional[0];
    SplitInputs in;
    in.SourcePath = WithFolder(source);
    // Without --to the source stands in for it, so "a/movie.avi" is split into the folder "a".
    in.SaveToPath = SplitSaveTo(line.value("to", source), source);
    in.Mode = bySize ? SplitMode::BySize : SplitMode::ByCount;
    if (line.has("numbering")) {
        const std::string numbering = line.value("numbering", "");
        if (numbering != "0000" && numbering != "001")
            return UsageError("unknown numbering '" + numbering + "'; use 0000 or 001");
        // "0000" passes the check above but sets nothing, which leaves PartNumbering at its
        // default.
        if (numbering == "001") in.PartNumbering = Numbering::ThreeDigits;
    }
    // Planning's texts name no file where they concern an empty path.
    const std::string subject = in.SourcePath.empty() || in.SaveToPath.empty() ? "" : source;
    if (bySize) {
        const std::string sizeText = line.value("size", "");
        const auto size = ReadSizeOption(sizeText);
        // The string alternative is the reason for refusing; once it is ruled out, the std::get
        // calls below can not throw.
        if (const auto* why = std::get_if<std::string>(&size))
            return UsageError("--size '" + sizeText + "': " + *why);
        in.SizeText = std::get<SizeOption>(size).number;
        in.UnitText = std::get<SizeOption>(size).unit;
    } else {
        in.CountText = line.value("count", "");
        // Planning names the count in its refusal, which it cannot do for these;
        // its refusals of empty paths come first all the same.
        if (auto refusal = CountBeyondReach(in.CountText); refusal && !subject.empty())
            return Refuse(subject, *refusal);
    }
    // Checks the typed text rather than in.SaveToPath, where WithFolder has turned "-" into "./-",
    // which would no longer be recognized as standard output.
    if (line.has("to"))
        if (auto why = SaveToRefusal(line.value("to", "")))
            return Refuse(line.value("to", ""), *why);

    // One flag covers both paths, since a message may quote either: a "./" typed in one leaves the
    // other's added "./" visible as well.
    const bool typedDotSlash = source.starts_with("./") || line.value("to", "").starts_with("./");
    SplitPlan plan;
    const PlanOutcome outcome = PlanSplit(in, plan);
    if (!outcome.ok()) {
        // The system's reason first, as for a failed copy, then the message.
        if (!outcome.Reason.empty())
            PrintDiagnostic(subject, AsTyped(outcome.Reason, typedDotSlash));
        return Refuse(subject, AsTyped(outcome.Message, typedDotSlash));
    }
    // This needs the finished plan, and must come before RunSplit starts to write.
    if (recoveryFiles > 0)
        if (const auto why = RecoverySpaceRefusal(plan, recoveryFiles))
            return Refuse(subject, AsTyped(*why, typedDotSlash));
    // The labels are matched by position, so kSplitSummaryLabels must keep the order of
    // outcome.Summary and have an entry for each of its lines.
    for (std::size_t i = 0; i < outcome.Summary.size(); ++i)
        Print(Stream::Out, SummaryLine(kSplitSummaryLabels[i], outcome.Summary[i]));
    // Standard output is buffered; without this the summary could appear after what the run prints
    // on standard error.
    Flush(Stream::Out);

    // The plan already knows the number of split files, so progress can show a total from the
    // start.
    ConsoleHost host(ProgressStyleFor(line.has("quiet")), static_cast<std::int64_t>(plan.PartCount),
                     typedDotSlash, source);
    return host.Finish(RunSplit(plan, bufferSize, host, recoveryFiles));
}

} // namespace kestrova
