#include "cli/commands.h"
#include "cli/console_host.h"
#include "cli/paths.h"
#include "core/join_run.h"

namespace kestrova {

int JoinCommand(const CommandLine& line) {
    const std::int32_t bufferSize = SpeedBufferSize(line.value("speed", "1x"));
    if (bufferSize == 0)
        return UsageError("unknown speed '" + line.value("speed", "") +
                          "'; use 1x, 2x, 3x, 4x or 5x");

    const std::string& typedFirst = line.positional[0];
    if (typedFirst.empty()) return Refuse("Enter the name of the file to join.");
    if (line.has("to") && line.value("to", "").empty())
        return Refuse("Enter the name of the file to save the joined file as.");
    const std::string first = WithFolder(typedFirst);
    // The joined file is named after the series: the split file's name less ".0000".
    const bool namedAfterSeries = !line.has("to") || IsFolder(line.value("to", ""));
    if (namedAfterSeries && typedFirst.size() < 6)
        return UsageError("no joined file name can be formed from '" + typedFirst +
                          "'; give --to with a file name");
    const std::string output = line.has("to") ? JoinOutput(first, line.value("to", ""))
                                              : first.substr(0, first.size() - 5);

    const bool typedDotSlash =
        typedFirst.starts_with("./") || line.value("to", "").starts_with("./");
    ConsoleHost host(ProgressStyleFor(line.has("quiet")), 0, typedDotSlash);
    const JoinOutcome outcome = RunJoin(first, output, line.has("delete"), bufferSize, host);
    const int status = host.Finish(outcome.result);
    return status == kExitDone && !outcome.undeletedFiles.empty() ? kExitNotAllDeleted : status;
}

} // namespace kestrova
