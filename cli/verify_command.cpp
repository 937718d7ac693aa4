// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/commands.h"
#include "cli/console_host.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "core/check/series_verify.h"
#include "core/series/series_checksums.h"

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
    case VerifyState::Held:
        return "held in '" + file.detail + "'";
    case VerifyState::Link:
        return "a link; it was not used";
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

// The file as a line starts with it: its name as sha256sum -c prints it, and for
// the series' split files read as one, how many they are.
std::string fileText(const VerifiedFile& file) {
    std::string text = EscapedLineName(file.name);
    if (file.joinedFiles > 0)
        text += " (" + std::to_string(file.joinedFiles) + (file.joinedFiles == 1 ? " split file" : " split files") +
                " joined)";
    return text;
}

// What the recovery files can do for a damaged or missing split file.
std::string rebuildText(const RebuildVerdict& verdict) {
    std::string text = EscapedLineName(verdict.name) + ": ";
    if (verdict.rebuildable) return text + "can be rebuilt from the recovery files by kestrova-cli repair";
    text += "can not be rebuilt: ";
    const std::string shared =
        verdict.groups == 1 ? "" : " sharing its recovery data (one in every " + std::to_string(verdict.groups) + ")";
    text += std::to_string(verdict.damagedInGroup) + (verdict.damagedInGroup == 1 ? " split file" : " split files") +
            shared + (verdict.damagedInGroup == 1 ? " is" : " are") + " missing or damaged, and ";
    if (verdict.usableRecoveryFiles == 0) return text + "no recovery file is intact";
    return text + std::to_string(verdict.usableRecoveryFiles) +
           (verdict.usableRecoveryFiles == 1 ? " intact recovery file rebuilds" : " intact recovery files rebuild") +
           " at most " + std::to_string(verdict.usableRecoveryFiles);
}

} // namespace

int VerifyCommand(const CommandLine& line) {
    const std::string& typed = line.positional[0];
    if (typed.empty()) return Refuse("", "Enter the name of the checksum file or of a split file.");
    // Ctrl-C ends a check at once, as it ends any program that only reads: the
    // host never asks it to stop.
    ResultOnlyHost host(false);
    const SeriesVerification result = RunVerify(WithFolder(typed), host);
    for (const VerifiedFile& file : result.files)
        Print(Stream::Out, fileText(file) + ": " + stateText(file) + "\n");
    for (const VerifiedFile& file : result.recoveryFiles)
        Print(Stream::Out, fileText(file) + ": " + stateText(file) + "\n");
    for (const std::string& other : result.notChecked)
        Print(Stream::Out, printable(other) + ": not checked, not a file of this series\n");
    for (const RebuildVerdict& verdict : result.rebuilds)
        Print(Stream::Out, rebuildText(verdict) + "\n");
    // Paths in messages as the user typed them, without the "./" WithFolder added.
    const bool typedDotSlash = typed.starts_with("./");
    if (result.held) Print(Stream::Out, AsTyped(*result.held, typedDotSlash) + "\n");
    Flush(Stream::Out);
    if (result.recoveryProblem) PrintDiagnostic(typed, AsTyped(*result.recoveryProblem, typedDotSlash));
    if (result.problem) return Refuse(typed, AsTyped(*result.problem, typedDotSlash));
    if (result.incomplete) {
        PrintDiagnostic(typed, AsTyped(*result.incomplete, typedDotSlash));
        return kExitFailed;
    }
    return result.Intact() ? kExitDone : kExitFailed;
}

} // namespace kestrova
