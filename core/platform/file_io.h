// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The platform's file calls, wrapped: one owned descriptor per File, reads that
// retry on EINTR, writes that continue until every byte is out, and errors that
// name the file and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrova {

class FileError : public std::runtime_error {
public:
    // `action` says what failed ("open", "write", ...); `err` is the errno value.
    FileError(const std::string& action, const std::string& path, int err);
    int code() const { return code_; }
    const std::string& action() const { return action_; }
    const std::string& path() const { return path_; }

private:
    int code_;
    std::string action_;
    std::string path_;
};

// What tells one state of a file from another: which file it is, its length and
// when it was last written.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t length = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The start of the name of every temporary file that CreateTemporaryBeside makes
// with this tag.
std::string TemporaryPrefix(const std::string& tag);

class File {
public:
    // Opens an existing file for reading.
    static File OpenRead(const std::string& path);
    // Opens a file for writing, creating it when missing; never truncates it.
    static File OpenWrite(const std::string& path);
    // Opens an existing file only to wait for its data to reach the disk
    // (SyncData), naming it `shownAs` in errors and disk steps: a split file's
    // bytes, still under their temporary name.
    static File OpenToSync(const std::string& path, const std::string& shownAs);
    // Opens a folder, only to wait for its entries to reach the disk (SyncData).
    static File OpenFolder(const std::string& path);
    // Creates a new, empty file for reading and writing in the folder of `path`,
    // under the hidden name TemporaryPrefix(tag) + a part no one can have guessed +
    // ".tmp", never through an existing name or link. `naming`, when given, is told
    // each name just before the file is created under it.
    static File CreateTemporaryBeside(const std::string& path, const std::string& tag = "",
                                      void (*naming)(const std::string&) noexcept = nullptr);
    // Opens an existing regular file for reading and writing, never through a link
    // (ELOOP) and never waiting on a FIFO; anything but a regular file is EINVAL.
    static File OpenExistingRegular(const std::string& path);
    // The same for reading only: a file on a read-only disk, or one without write
    // permission, is read all the same.
    static File OpenRegularToRead(const std::string& path);
    // Creates a new, empty file for writing in `folder` (with its trailing "/") that
    // has no name there, so that nothing stays behind when the program is killed;
    // on a file system without such files (FAT), a temporary file whose name is
    // deleted at once. It goes when closed.
    static File CreateUnnamedIn(const std::string& folder);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    const std::string& path() const { return path_; }
    // A second descriptor of the same open file, for a reader on another thread.
    File Duplicate() const;
    // Gives the open file the name `to`, replacing whatever had that name (the file
    // or link itself); path() is then `to`.
    void Rename(const std::string& to);

    std::int64_t Length() const;
    // Moves the read/write offset to `offset` bytes from the start.
    void Seek(std::int64_t offset);
    // Reads up to `n` bytes; returns fewer only at the end of the file.
    std::size_t ReadFull(char* buffer, std::size_t n);
    // The same from `offset`, leaving the file's offset where it was.
    std::size_t ReadAt(char* buffer, std::size_t n, std::int64_t offset) const;
    // Writes all `n` bytes; a write that makes no progress counts as a full disk.
    void WriteAll(const char* buffer, std::size_t n);
    // Copies up to `n` bytes from this file's offset to the other's inside the
    // kernel, without passing them through a buffer of ours. Returns the count
    // copied: fewer than `n` at the end of this file, or when the kernel cannot copy
    // between these two files (a device, another file system on an old kernel);
    // the caller then reads and writes the rest.
    std::size_t CopyTo(File& out, std::size_t n);
    // Cuts off the bytes after the first `length`; a shorter file stays as it is.
    void CutTo(std::int64_t length);
    // Waits until the file's data has reached the disk.
    void SyncData();
    // Waits until every file of the file system this file is on has its data and
    // names on the disk: one wait for many files, which also waits for what other
    // programs wrote there. It reports only the write-back errors that came after
    // this handle was opened: open it before the files it is to cover are written.
    void SyncFileSystem();
    // Asks the kernel to start writing the file's data to the disk, without waiting.
    void StartWriteback();
    FileStamp Stamp() const;
    // Tells the kernel the file will be read front to back once.
    void AdviseSequential();
    bool SameFileAs(const File& other) const;
    // True for a regular file (not a device, a FIFO, a socket or a folder).
    bool IsRegular() const;
    // Closes now and reports a failed close; the destructor closes silently.
    void Close();

private:
    File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    [[noreturn]] void fail(const char* action, int err) const;

    int fd_ = -1;
    std::string path_;
};

// The folder of `path` as it names it on this system, with its trailing "/"
// ("./" for a bare name), and the name within that folder.
std::string FolderOf(const std::string& path);
std::string EntryName(const std::string& path);

// Length in bytes of the named file; throws FileError when it cannot be measured.
std::int64_t FileLength(const std::string& path);

// Which file a path names, links followed: two paths with the same identity are
// one file, whatever their spelling.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of a file that can be measured (not a folder), or nothing.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The stamp of the file at `path` (links followed), or nothing when it cannot be measured.
std::optional<FileStamp> StampOf(const std::string& path);

// What deleting or replacing the file at `path` gives back: its length when it is a
// regular file with no other name, else 0.
std::int64_t SoleLinkLength(const std::string& path);

// False when the regular file at `path` is one that a rename over it would fail
// on: marked immutable or append-only, or another user's in a sticky folder that
// is not ours either. True for anything else, a missing file included.
bool Replaceable(const std::string& path);

// True when something (a file, a folder, a link, even a broken one) has this name.
bool NameTaken(const std::string& path);

// Waits until the folder holding `path` has its entries on disk, so that a file
// newly created there is found after a power cut.
void SyncFolderOf(const std::string& path);

// Deletes the named file; throws FileError when it cannot.
void DeleteFile(const std::string& path);

// Gives the file at `from` the name `to`, replacing whatever had that name (the
// file or link itself, never what a link points to); throws FileError.
void RenameFile(const std::string& from, const std::string& to);

// Replaces the file at `path` with one holding `text`, so that a reader, a crash or
// a power cut finds either the old file whole or the new one whole: written under
// a temporary name, flushed, renamed over `path`, and the folder flushed.
// The temporary file carries `tag` (see CreateTemporaryBeside).
void ReplaceFileWithText(const std::string& path, const std::string& text, const std::string& tag = "");

// The whole text of a regular file of at most `maxBytes` bytes. Throws FileError
// when it cannot be read, is not a regular file (EINVAL) or is larger (EFBIG).
std::string ReadSmallFile(const std::string& path, std::size_t maxBytes);

// For tests: a watcher of the steps that make data safe on the disk or destroy
// it, so that a test can see their order and make a wait for the disk fail. Off
// unless a test sets one; the program itself never does.
struct DiskStep {
    // OpenLock: a run's lock file is open and not yet locked. SyncBegun: a wait
    // for a file's data is about to start (SyncData follows once it returned).
    // Rename: a file was given the name `path`. Appended: the bytes of the split
    // file `path` are now in the joined file.
    enum class Kind { SyncData, SyncFolder, Delete, OpenLock, SyncBegun, Rename, Appended };
    Kind kind;
    std::string path; // as the file or folder was opened, or the name deleted or given
};
// Called once each step is done (SyncBegun: before), one call at a time, from
// whichever thread takes the step. For SyncData and SyncFolder a nonzero errno
// value returned replaces the system's answer, as if the wait had failed with it;
// for the others it is ignored.
using DiskStepWatcher = std::function<int(const DiskStep&)>;
// Tells the watcher, if any, of a step; returns its answer, or 0.
int TellDiskStep(DiskStep::Kind kind, const std::string& path);
// Sets the watcher for the whole process (an empty one turns watching off) and
// returns the one it replaces.
DiskStepWatcher WatchDiskSteps(DiskStepWatcher watcher);

} // namespace kestrova
