// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kestrova-cli repair: rebuilds the missing and damaged split files of a series
// in place from its recovery files, and, asked to, writes recovery files for a
// series whose split files are all intact (RunRepair does both). Split files that
// a join with delete moved into NAME.partial are held, not lost: read from there,
// never rebuilt. A recovery file that is damaged, missing or a link is named,
// with the way to write them again.
#include "cli/commands.h"
#include "cli/console_host.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "cli/split_options.h"
#include "core/check/series_repair.h"
#include "core/series/series_checksums.h"

#include <optional>
#include <string>
#include <variant>

namespace kestrova {

int RepairCommand(const CommandLine& line) {
    const std::string& typed = line.positional[0];
    if (typed.empty())
        return Refuse("", "Enter the name of the series' checksum file or of a split file.");
    std::optional<int> recoveryFiles;
    if (line.has("recovery")) {
        const auto read = ReadRecoveryOption(line.value("recovery", ""));
        if (const auto* why = std::get_if<std::string>(&read)) return UsageError(*why);
        recoveryFiles = std::get<int>(read);
    }

    // Ctrl-C and SIGTERM stop the rebuild or the writing of recovery files; no
    // progress is shown.
    ResultOnlyHost host(true);
    const SeriesRepair repair = RunRepair(WithFolder(typed), recoveryFiles, host);

    // Paths in messages as the user typed them, without the "./" WithFolder added.
    const bool typedDotSlash = typed.starts_with("./");
    const auto shown = [&](const std::string& text) { return AsTyped(text, typedDotSlash); };
    if (!repair.held.empty()) Print(Stream::Out, shown(repair.held) + "\n");
    for (const std::string& problem : repair.unusedRecoveryFiles)
        PrintDiagnostic(typed, shown(problem + " It was not used."));
    for (const SeriesRepair::RebuiltFile& file : repair.rebuilt) {
        std::string text = EscapedLineName(file.name) + ": rebuilt";
        if (!file.keptAs.empty()) text += ", the damaged file kept as " + shown("'" + file.keptAs + "'");
        Print(Stream::Out, text + "\n");
    }
    for (const std::string& name : repair.written) Print(Stream::Out, EscapedLineName(name) + ": written\n");
    for (const std::string& name : repair.deleted)
        Print(Stream::Out, EscapedLineName(name) + ": deleted, a recovery file of the older record\n");
    if (repair.allIntact)
        Print(Stream::Out, "Every split file of '" + repair.seriesName + "' is intact" +
                               (repair.recoveryFilesToWrite > 0 ? ".\n" : ": nothing to repair.\n"));
    for (const std::string& problem : repair.recoveryProblems) PrintDiagnostic(typed, shown(problem));

    switch (repair.result) {
    case RunResult::Completed:
        return kExitDone;
    case RunResult::Refused:
        return Refuse(typed, shown(repair.message));
    case RunResult::Stopped:
        PrintDiagnostic("", "Repair Stopped!");
        return kExitStopped;
    case RunResult::Failed:
        break;
    }
    if (!repair.message.empty()) PrintDiagnostic(typed, shown(repair.message));
    if (repair.recoveryFilesToWrite > 0)
        PrintDiagnostic(typed, "Write the recovery files again with kestrova-cli repair --recovery " +
                                   std::to_string(repair.recoveryFilesToWrite) + ".");
    return kExitFailed;
}

} // namespace kestrova
