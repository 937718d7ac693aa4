#include "cli/arguments.h"
#include "cli/commands.h"
#include "core/checksum.h"

#include <cstdio>

namespace kestrova {

int ChecksumCommand(int argc, char** argv) {
    Arguments args;
    if (auto problem = ParseArguments(argc, argv, {}, {}, args); !problem.empty())
        return UsageError(problem.c_str());
    if (args.positional.size() != 2) return UsageError("checksum needs two files");

    const ChecksumOutcome outcome = RunChecksum(args.positional[0], args.positional[1]);
    for (const auto& text : {outcome.FirstText, outcome.SecondText})
        if (text) std::printf("%s\n", text->c_str());
    std::fflush(stdout);
    if (!outcome.MessageText) return kExitDone;
    std::fprintf(stderr, "%s\n", outcome.MessageText->c_str());
    return kExitFailed;
}

} // namespace kestrova
