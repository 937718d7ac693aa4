#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/console_host.h"
#include "core/join_run.h"

namespace kestrova {

int JoinCommand(int argc, char** argv) {
    Arguments args;
    if (auto problem = ParseArguments(argc, argv, {"to", "speed"}, {"delete"}, args); !problem.empty())
        return UsageError(problem.c_str());
    if (args.positional.size() != 1) return UsageError("join needs exactly one FIRST_SPLIT_FILE");
    const std::int32_t bufferSize = SpeedBufferSize(args.value("speed", "1x"));
    if (bufferSize == 0) return UsageError("unknown speed; use 1x, 2x, 3x, 4x or 5x");

    const std::string first = WithFolder(args.positional[0]);
    // The joined file is proposed as the split file's name less ".0000".
    if (!args.has("to") && first.size() < 6) return UsageError("give --to: no joined file name can be formed");
    const std::string output = WithFolder(args.value("to", first.substr(0, first.size() - 5)));

    ConsoleHost host;
    const JoinOutcome outcome = RunJoin(first, output, args.flags.count("delete") != 0, bufferSize, host);
    const int status = host.Finish(outcome.result);
    return status == kExitDone && !outcome.undeletedFiles.empty() ? kExitNotAllDeleted : status;
}

} // namespace kestrova
