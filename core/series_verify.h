// Checking a series of split files against its checksum file, without joining it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// What the check found for one file.
enum class VerifyState {
    Ok,          // its SHA-256 matches
    Failed,      // its SHA-256 differs
    Missing,     // the split file is not there
    WrongLength, // its length differs from the listed one; not hashed
    Unreadable,  // it could not be read (detail says why), or is not a regular file
    NotListed,   // a split file between listed ones that the checksum file has no line for
};

struct VerifiedFile {
    std::string name; // the file's name within its folder
    VerifyState state = VerifyState::Ok;
    std::int64_t length = -1;       // for WrongLength: its length
    std::int64_t listedLength = -1; // for WrongLength: the checksum file's
    std::string detail;             // for Unreadable: the system's reason
};

struct SeriesVerification {
    // Why the checksum file cannot be used, or why nothing could be checked; files
    // is then empty.
    std::optional<std::string> problem;
    // Set when the checksum file says the split did not complete; files is then empty.
    std::optional<std::string> incomplete;
    std::vector<VerifiedFile> files;     // the split files in index order, then the whole file
    std::vector<std::string> notChecked; // "line N: NAME" for lines that name other files; never opened

    // True when at least one file was checked and every one is intact.
    bool Intact() const;
};

// Checks the series named by `path`: its checksum file (NAME.sha256) or one of its
// split files (NAME.0003), from which the checksum file is found as a join finds
// it. Opens only the split files of the series and the whole file NAME beside
// them, never a name read from the checksum file. Never throws for the files'
// sake: every problem is in the result.
SeriesVerification VerifySeries(const std::string& path);

} // namespace kestrova
