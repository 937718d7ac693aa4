// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Checks made before a split or join writes anything: can the folder take the
// files (access, free space, the largest file its file system holds, the length
// of a name), and is a file to read one that can be read to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// What a folder's file system says about the files that can be written there.
struct FileSystemFacts {
    std::uint64_t type = 0;      // the file system's kind (statfs)
    std::uint64_t device = 0;    // the device the folder is on
    std::int64_t freeBytes = 0;  // what this user may still write
    std::int64_t longestName = 255;
    std::int64_t blockSize = 4096; // the unit a file takes room in
};

// "a device", "a FIFO" or "a socket" for a file of that mode: no place to write
// files into nor a file to replace; nullptr for any other.
const char* SpecialFileKind(unsigned int mode);

// The facts of the folder, or nothing when the system will not tell. A file system
// that counts no blocks (ramfs) has no limit to tell: its free bytes are the largest
// number. For root on ext4 the free bytes leave out the clusters it keeps back from
// root too.
std::optional<FileSystemFacts> FactsOfFolder(const std::string& folder);

// The largest file a file system of this kind holds, or nothing for no limit that
// matters: FAT12, FAT16 and FAT32 hold 4 GiB less one byte.
std::optional<std::int64_t> LargestFileOn(std::uint64_t type);

// True for the kinds whose in-kernel copy within one file system shares the
// blocks instead of writing them anew (XFS, btrfs).
bool CopiesShareBlocks(std::uint64_t type);

// What a split or join will write into one folder.
struct WritePlan {
    std::string folder;               // with its trailing separator
    std::string longestName;          // the longest name it creates there
    std::int64_t largestFile = 0;     // the largest file it writes, in bytes
    std::int64_t bytesWritten = 0;    // all it writes, in bytes
    std::int64_t bytesFreed = 0;      // what the files it replaces or deletes give back meanwhile
    std::uint64_t sourceDevice = 0;   // where the bytes come from
    bool joinedFile = false;          // a join's one file, not a split's series
    // The length of each file, where it writes more than one; empty for one file
    // of bytesWritten.
    std::vector<std::int64_t> fileLengths;
    // The recovery files written beside a split's files, each new until the end;
    // computed, so never sharing the source's blocks. Counted apart from the above.
    std::vector<std::int64_t> recoveryFileLengths;
    std::int64_t checksumFileBytes = 0; // the series' checksum file, written beside them
};

// The room a plan takes in its folder: what its files hold at most at one time
// (`files`), and what is kept spare beside that for what the file system adds:
// the rest of each file's last block, the blocks that map a file's blocks, the
// folder's room for the names, and the checksum file with the one that replaces
// it at the end.
struct SpaceNeed {
    std::int64_t files = 0;
    std::int64_t spare = 0;
};
SpaceNeed SpaceNeeded(const WritePlan& plan, const FileSystemFacts& facts);

// Why the file system cannot take the plan, or nothing: a name too long, a file too
// large, or less free space than SpaceNeeded, with both its parts in the message.
// Decided from the facts alone, so that any kind of file system can be tried.
std::optional<std::string> FileSystemRefusal(const WritePlan& plan, const FileSystemFacts& facts);

// Why the plan cannot be written into its folder: one that is missing or cannot
// be written to (tried, not guessed), or that FileSystemRefusal refuses.
std::optional<std::string> FolderRefusal(const WritePlan& plan);

// Why the file at `path` cannot be read to its end, when it is there but is not a
// regular file (a device, a FIFO, a socket, a folder); a missing file is no concern
// of this check.
std::optional<std::string> SpecialFileRefusal(const std::string& what, const std::string& path);

// Why the file at `path` cannot be read to its end (what: "File", "Split file"),
// or nothing: one that cannot be opened (missing included), and anything but a
// regular file (a device, a FIFO, a socket, a folder).
std::optional<std::string> ReadRefusal(const std::string& what, const std::string& path);

} // namespace kestrova
