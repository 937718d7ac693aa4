#include "cli/arguments.h"
#include "cli/commands.h"
#include "core/series_verify.h"

#include <cstdio>
#include <string>

namespace kestrova {

namespace {

// The words after "NAME: ", as sha256sum -c says them where it has a word.
std::string stateText(const VerifiedFile& file) {
    switch (file.state) {
    case VerifyState::Ok: return "OK";
    case VerifyState::Failed: return "FAILED";
    case VerifyState::Missing: return "missing";
    case VerifyState::WrongLength:
        return "wrong length (" + std::to_string(file.length) + " bytes, listed " + std::to_string(file.listedLength) +
               ")";
    case VerifyState::Unreadable: return "FAILED open or read (" + file.detail + ")";
    case VerifyState::NotListed: return "not listed";
    }
    return "?";
}

// A name taken from the checksum file, which is outside input: control characters
// are shown as '?' so that they cannot act on the terminal.
std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

} // namespace

int VerifyCommand(int argc, char** argv) {
    Arguments args;
    if (auto problem = ParseArguments(argc, argv, {}, {}, args); !problem.empty())
        return UsageError(problem.c_str());
    if (args.positional.size() != 1) return UsageError("verify needs one checksum file or split file");

    const SeriesVerification result = VerifySeries(WithFolder(args.positional[0]));
    for (const VerifiedFile& file : result.files) std::printf("%s: %s\n", file.name.c_str(), stateText(file).c_str());
    for (const std::string& line : result.notChecked)
        std::printf("%s: not checked, not a file of this series\n", printable(line).c_str());
    std::fflush(stdout);
    if (result.problem) {
        std::fprintf(stderr, "%s\n", result.problem->c_str());
        return kExitRefused;
    }
    if (result.incomplete) {
        std::fprintf(stderr, "%s\n", result.incomplete->c_str());
        return kExitFailed;
    }
    return result.Intact() ? kExitDone : kExitFailed;
}

} // namespace kestrova
