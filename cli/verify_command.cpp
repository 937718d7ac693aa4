#include "cli/commands.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "core/series_verify.h"

#include <string>

namespace kestrova {

namespace {

// The words after "NAME: ", as sha256sum -c says them where it has a word.
std::string stateText(const VerifiedFile& file) {
    switch (file.state) {
    case VerifyState::Ok:
        return "OK";
    case VerifyState::Failed:
        return "FAILED";
    case VerifyState::Missing:
        return "missing";
    case VerifyState::WrongLength:
        return "wrong length (" + std::to_string(file.length) + " bytes, listed " +
               std::to_string(file.listedLength) + ")";
    case VerifyState::Unreadable:
        return "FAILED open or read (" + file.detail + ")";
    case VerifyState::NotListed:
        return "not listed";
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

int VerifyCommand(const CommandLine& line) {
    const std::string& typed = line.positional[0];
    if (typed.empty()) return Refuse("Enter the name of the checksum file or of a split file.");
    const SeriesVerification result = VerifySeries(WithFolder(typed));
    for (const VerifiedFile& file : result.files)
        Print(Stream::Out, file.name + ": " + stateText(file) + "\n");
    for (const std::string& other : result.notChecked)
        Print(Stream::Out, printable(other) + ": not checked, not a file of this series\n");
    Flush(Stream::Out);
    if (result.problem) return Refuse(*result.problem);
    if (result.incomplete) {
        Print(Stream::Err, *result.incomplete + "\n");
        return kExitFailed;
    }
    return result.Intact() ? kExitDone : kExitFailed;
}

} // namespace kestrova
