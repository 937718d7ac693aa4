// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/paths.h"

#include "core/platform/target_checks.h"
#include "core/series/series_naming.h"

#include <filesystem>
#include <sys/stat.h>

namespace kestrova {

// Gives typed paths a folder part and takes it out of messages again. WithFolder is the fallback
// of SplitSaveTo and JoinOutput: where IsFolder finds an existing folder, inFolder puts a file
// name behind it instead. SaveToRefusal works on the text as typed, before any such change, and
// AsTyped works on finished messages. Nothing is kept between calls.
std::string WithFolder(const std::string& path) {
    // A backslash counts as a separator too, so "a\b.avi" comes back unchanged.
    if (path.empty() || path.find_first_of("/\\") != std::string::npos) return path;
    return "./" + path;
}

bool IsFolder(const std::string& path) {
    std::error_code ignored; // a path that cannot be looked at is no folder
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

namespace {

std::string inFolder(const std::string& folder, const std::string& path) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so a bare name is
    // taken whole. "out" and "a/b.avi" give "out/b.avi".
    return (folder.ends_with('/') ? folder : folder + "/") +
           path.substr(path.find_last_of("/\\") + 1);
}

} // namespace

std::string SplitSaveTo(const std::string& typed, const std::string& source) {
    return IsFolder(typed) ? inFolder(typed, source) : WithFolder(typed);
}

std::string JoinOutput(const std::string& firstSplitPath, const std::string& typed) {
    if (!IsFolder(typed)) return WithFolder(typed);
    // If no joined name can be proposed, the split file's own name is used in the folder.
    return inFolder(typed, ProposedJoinedPath(firstSplitPath).value_or(firstSplitPath));
}

std::optional<std::string> SaveToRefusal(const std::string& typed) {
    constexpr const char* kWhatToDo = "Give --to a folder, or a path in one.";
    if (typed == "-")
        return std::string("Splitting into standard output ('-') is not supported. ") + kWhatToDo;
    struct stat st;
    // lstat looks at the link itself, not its target. A path that does not exist yet is no reason
    // to refuse.
    if (typed.empty() || ::lstat(typed.c_str(), &st) != 0) return std::nullopt;
    // Kept now, because the stat below overwrites st with the link's target.
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(typed.c_str(), &st) != 0)
        return "Save-to path '" + typed + "' is a link to nothing, not to a folder. " + kWhatToDo;
    const char* kind = SpecialFileKind(st.st_mode);
    if (kind)
        return "Save-to path '" + typed + "' is " + kind + ", not a folder or a file. " + kWhatToDo;
    // A link to a file would be passed over for the link's own folder, which is
    // not where it leads: /dev/stdout would mean /dev.
    if (link && !S_ISDIR(st.st_mode))
        return "Save-to path '" + typed + "' is a link to a file, not to a folder. " + kWhatToDo;
    return std::nullopt;
}

std::string AsTyped(const std::string& message, bool typedDotSlash) {
    if (typedDotSlash) return message;
    std::string shown;
    std::size_t from = 0;
    for (std::size_t at; (at = message.find("'./", from)) != std::string::npos; from = at + 3) {
        const std::size_t close = message.find('\'', at + 3);
        // Only a bare name can have got its "./" from WithFolder, so "'./x' './a/b'" becomes "'x'
        // './a/b'". With no separator left the search gives npos, which is greater than close and
        // counts as bare.
        const bool bareName =
            close != std::string::npos && message.find_first_of("/\\", at + 3) > close;
        shown += message.substr(from, at - from) + (bareName ? "'" : "'./");
    }
    return shown + message.substr(from);
}

} // namespace kestrova
