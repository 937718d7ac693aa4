// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/file_inspection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kestrova {

namespace {

// A name under a missing folder, or under a file, is missing too.
bool notFound(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Fills in what a successful stat found. A folder returns before its length is taken, so `length`
// stays at -1 for it, while a FIFO or device gets the size the system reports.
void describe(const struct stat& st, FileInspection& out) {
    out.identity = FileIdentity{st.st_dev, st.st_ino};
    if (S_ISDIR(st.st_mode)) {
        out.kind = FileInspection::Kind::Folder;
        return;
    }
    out.kind = S_ISREG(st.st_mode) ? FileInspection::Kind::Regular : FileInspection::Kind::Special;
    out.length = st.st_size;
}

} // namespace

std::string FileInspection::Why() const {
    switch (kind) {
    case Kind::Missing:
    case Kind::Regular:
        return "";
    case Kind::Unknown:
        // `error` is set only along with Unknown, so the other kinds never reach strerror with a
        // stale 0.
        return std::strerror(error);
    case Kind::Folder:
    case Kind::Special:
        break;
    }
    return "not a regular file";
}

// Asks lstat first, for the name itself, and stat only for a link. Each early return leaves `kind`
// at its default, Missing, unless the failure was something other than a name not found, such as
// EACCES.
FileInspection InspectFile(const std::string& path) {
    FileInspection out;
    out.path = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (!notFound(errno)) {
            out.kind = FileInspection::Kind::Unknown;
            out.error = errno;
        }
        return out;
    }
    // Taken before stat overwrites `st` with what the link leads to. A link that leads nowhere
    // thus comes back as Missing with `link` true.
    out.link = S_ISLNK(st.st_mode);
    if (out.link && ::stat(path.c_str(), &st) != 0) {
        if (!notFound(errno)) {
            out.kind = FileInspection::Kind::Unknown;
            out.error = errno;
        }
        return out;
    }
    describe(st, out);
    return out;
}

File OpenSeriesFile(const std::string& path, FileRole role) {
    if (role == FileRole::RecoveryFile) return File::OpenRegularToRead(path);
    // Checked once open: a file put in its place since it was looked at may be anything.
    File file = File::OpenRead(path);
    if (!file.IsRegular()) throw FileError("read", path, EINVAL);
    return file;
}

// Goes from the cheapest test to the dearest: the earlier look, then the length of the opened
// file, then a read of all its bytes. The first test that fails settles the state.
FileVerdict JudgeFile(const FileInspection& seen, FileRole role, const ListedFile& listed) {
    using State = FileVerdict::State;
    FileVerdict verdict;
    // Comes before the switch, so that a recovery file's link is reported as Link even when it
    // leads nowhere, which would otherwise count as Missing.
    if (role == FileRole::RecoveryFile && seen.link) {
        verdict.state = State::Link;
        return verdict;
    }
    switch (seen.kind) {
    case FileInspection::Kind::Missing:
        verdict.state = State::Missing;
        return verdict;
    case FileInspection::Kind::Unknown:
    case FileInspection::Kind::Folder:
    case FileInspection::Kind::Special:
        verdict.state = State::NotAFile;
        // Stays 0 for a folder or a special file, as only a failed look has an errno value.
        verdict.error = seen.error;
        verdict.reason = seen.Why();
        return verdict;
    case FileInspection::Kind::Regular:
        break;
    }
    try {
        // As a file of its role is read, whatever was put in its place since the look.
        const File file = OpenSeriesFile(seen.path, role);
        // Measured on the opened file and not taken from `seen.length`, which may be out of date
        // by now.
        verdict.length = file.Length();
        if (listed.length && verdict.length != *listed.length) {
            verdict.state = State::WrongLength;
            return verdict;
        }
        // Holds only if the digests below agree; an exception from reading replaces it with
        // Unreadable, and `verdict.length` then keeps the measured value.
        verdict.state = State::Intact;
        if (listed.digests.empty()) return verdict;
        const std::string actual = DigestOfRange(file, 0, verdict.length, listed.kind);
        // Compared as exact text, so a digest listed in another letter case would count as
        // different.
        if (!std::all_of(listed.digests.begin(), listed.digests.end(),
                         [&](const std::string& digest) { return digest == actual; }))
            verdict.state = State::Damaged;
    } catch (const FileError& e) {
        verdict.state = State::Unreadable;
        verdict.error = e.code();
        verdict.reason = e.what();
    } catch (const std::exception& e) {
        // Not a file's fault (no digest library): still no answer for this file.
        verdict.state = State::Unreadable;
        // `error` stays 0 here, since such an exception carries no errno value.
        verdict.reason = e.what();
    }
    return verdict;
}

FileVerdict JudgeFile(const std::string& path, FileRole role, const ListedFile& listed) {
    return JudgeFile(InspectFile(path), role, listed);
}

} // namespace kestrova
