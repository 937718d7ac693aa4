// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One look at a file of a series, and the one place where a split file or a
// recovery file is judged intact: verify, repair, the rebuild and the removal of
// older recovery files all ask JudgeFile, so that they agree on every file.
#pragma once

#include "core/platform/digest.h"
#include "core/platform/file_io.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// What one look at a name finds: the name itself (lstat), and through a link
// what the link leads to (stat).
struct FileInspection {
    enum class Kind {
        Missing, // nothing has the name, or a link there leads nowhere
        Regular,
        Folder,
        Special, // a FIFO, device or socket: never opened, since opening a FIFO waits for a writer
        Unknown, // the look itself failed: `error` says why
    };
    std::string path;
    Kind kind = Kind::Missing;
    bool link = false;        // the name is a symbolic link; `kind` is what it leads to
    int error = 0;            // for Unknown: the errno value of the look
    std::int64_t length = -1; // for Regular and Special: its length
    FileIdentity identity;    // for Regular, Folder and Special: which file it is

    // True when a file that can be measured has the name, links followed: what
    // counts as a split file that is there (a folder is not one).
    bool present() const { return kind == Kind::Regular || kind == Kind::Special; }
    // Why the name cannot be read as a regular file: the system's reason for a
    // failed look, "not a regular file", or "" when it is one or is missing.
    std::string Why() const;
};

// Looks at `path` once. Never throws.
FileInspection InspectFile(const std::string& path);

// How a file of a series is read, and so what a link in its place is. The one
// rule on links: a split file (and the whole file beside it) is read through a
// link, as the join reads it; a recovery file never is: a link could lead to any
// file's bytes, so a link in a recovery file's place is not usable.
enum class FileRole { SplitFile, RecoveryFile };

// What a file must be to be intact, as its check file lists it.
struct ListedFile {
    std::optional<std::int64_t> length; // its listed length, when the check file gives one
    std::vector<std::string> digests;   // every one must match; none: its bytes are not read
    Digest::Kind kind = Digest::Kind::Sha256;
};

struct FileVerdict {
    enum class State {
        Intact,      // a regular file of its listed length, every digest matching
        Missing,     // nothing has the name, or a split file's link leads nowhere
        Link,        // a recovery file that is a link: never followed, never used
        NotAFile,    // not a regular file, or it could not be looked at (`reason`)
        Unreadable,  // it could not be opened or read (`reason`, `error`)
        WrongLength, // its length (`length`) is not the listed one; not read
        Damaged,     // its digest differs
    };
    State state = State::Missing;
    std::int64_t length = -1; // measured once opened
    int error = 0;            // for NotAFile after a failed look, and Unreadable: the errno value, when there is one
    std::string reason;       // for NotAFile and Unreadable: why, as the system says it

    bool intact() const { return state == State::Intact; }
};

// Opens the file at `path` to read it as a file of `role` is read: a split file
// through a link, checked to be a regular file once open; a recovery file never
// through a link, nor waiting on a FIFO. Throws FileError (EINVAL: not a
// regular file).
File OpenSeriesFile(const std::string& path, FileRole role);

// Judges the file `seen` (one look at it) as a file of `role` against `listed`:
// present, a regular file, opened (never waiting on a FIFO), of its listed
// length, then read whole and compared with each listed digest. Never throws.
FileVerdict JudgeFile(const FileInspection& seen, FileRole role, const ListedFile& listed);
// The same, looking at `path` first.
FileVerdict JudgeFile(const std::string& path, FileRole role, const ListedFile& listed);

} // namespace kestrova
