#include "cli/commands.h"
#include "cli/output.h"
#include "core/checksum.h"

namespace kestrova {

int ChecksumCommand(const CommandLine& line) {
    const std::string& first = line.positional[0];
    const std::string& second = line.positional[1];
    const ChecksumOutcome outcome = RunChecksum(first, second);
    for (const auto& text : {outcome.FirstText, outcome.SecondText})
        if (text) Print(Stream::Out, *text + "\n");
    if (!outcome.MessageText) return kExitDone;
    // An empty path is a refusal of the input, like the windows' "Enter the name ...".
    const bool refused = first.empty() || second.empty();
    Flush(Stream::Out);
    Print(Stream::Err, *outcome.MessageText + "\n");
    return refused ? kExitRefused : kExitFailed;
}

} // namespace kestrova
