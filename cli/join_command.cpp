// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/commands.h"
#include "cli/console_host.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "cli/split_options.h"
#include "core/join/join_run.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"

#include <exception>
#include <variant>

namespace kestrova {

int JoinCommand(const CommandLine& line) {
    const std::int32_t bufferSize = SpeedOption(line.value("speed", "1x"));
    if (bufferSize == 0)
        return UsageError("unknown speed '" + line.value("speed", "") +
                          "'; use 1x, 2x, 3x, 4x or 5x");

    const std::string& typedFirst = line.positional[0];
    if (typedFirst.empty()) return Refuse("", "Enter the name of the file to join.");
    if (line.has("to") && line.value("to", "").empty())
        return Refuse("", "Enter the name of the file to save the joined file as.");
    const std::string first = WithFolder(typedFirst);
    // The joined file is named after the series: the split file's name less its index.
    const bool namedAfterSeries = !line.has("to") || IsFolder(line.value("to", ""));
    if (namedAfterSeries && !ProposedJoinedPath(first)) {
        const auto recognised = RecogniseSeries(typedFirst);
        return Refuse(typedFirst, std::get<std::string>(recognised));
    }
    // Standard output is a pipe's or a terminal's, not a file to write the joined
    // file into by name.
    const std::string typedTo = line.value("to", "");
    if (typedTo == "-" || typedTo == "/dev/stdout" || typedTo == "/dev/fd/1" || typedTo == "/proc/self/fd/1")
        return Refuse(typedTo, "Joining into standard output ('" + typedTo +
                                   "') is not supported. Give --to a file name or a folder.");
    const std::string output = line.has("to") ? JoinOutput(first, typedTo) : *ProposedJoinedPath(first);

    // The join window's summary, shown as the join starts, as the split's is; a
    // path it cannot take apart (one too long) gets the window's general message.
    std::string summary;
    try {
        summary = SummaryLine("Input File Name:", fGetFileNameFromPath(first)) +
                  SummaryLine("Output File Name:", fGetFileNameFromPath(output)) +
                  SummaryLine("Output File Directory:", DirectoryPart(output));
    } catch (const std::exception& e) {
        PrintDiagnostic(typedFirst, e.what());
        return Refuse(typedFirst, "File '" + typedFirst + "' not found or some unexpected error.");
    }
    Print(Stream::Out, summary);
    Flush(Stream::Out);

    const bool typedDotSlash =
        typedFirst.starts_with("./") || line.value("to", "").starts_with("./");
    ConsoleHost host(ProgressStyleFor(line.has("quiet")), 0, typedDotSlash, typedFirst);
    host.AllowReplacing(line.has("force"));
    const JoinOutcome outcome = RunJoin(first, output, line.has("delete"), bufferSize, host);
    const int status = host.Finish(outcome.result);
    return status == kExitDone && !outcome.undeletedFiles.empty() ? kExitNotAllDeleted : status;
}

} // namespace kestrova
