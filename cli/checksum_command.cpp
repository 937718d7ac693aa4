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
    Flush(Stream::Out);
    Print(Stream::Err, *outcome.MessageText + "\n");
    // An empty path or a device is a refusal of the input, like the windows' "Enter the name ...".
    return outcome.Refused ? kExitRefused : kExitFailed;
}

} // namespace kestrova
