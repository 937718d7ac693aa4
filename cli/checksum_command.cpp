// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/commands.h"
#include "cli/output.h"
#include "core/bytesum/byte_sum_run.h"

namespace kestrova {

int ChecksumCommand(const CommandLine& line) {
    const std::string& first = line.positional[0];
    const std::string& second = line.positional[1];
    const ChecksumOutcome outcome = RunChecksum(first, second);
    for (const auto& text : {outcome.FirstText, outcome.SecondText})
        if (text) Print(Stream::Out, *text + "\n");
    if (!outcome.MessageText) return kExitDone;
    Flush(Stream::Out);
    // The file the message is about: the first that gave no text.
    const std::string& failed = outcome.FirstText ? second : first;
    // The system's reason first, as for a split, then the message.
    if (!outcome.Reason.empty()) PrintDiagnostic(failed, outcome.Reason);
    PrintDiagnostic(outcome.Refused ? "" : failed, *outcome.MessageText);
    // An empty path, a device or a file that cannot be opened is a refusal of the
    // input, as the split refuses a source it cannot open; a failed read is not.
    return outcome.Refused || outcome.NotOpened ? kExitRefused : kExitFailed;
}

} // namespace kestrova
