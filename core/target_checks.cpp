// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/target_checks.h"

#include "core/file_io.h"
#include "core/text_helpers.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kestrova {

namespace {

constexpr std::uint64_t kFatMagic = 0x4d44;      // MSDOS_SUPER_MAGIC: FAT12, FAT16, FAT32
constexpr std::uint64_t kXfsMagic = 0x58465342;  // XFS_SUPER_MAGIC
constexpr std::uint64_t kBtrfsMagic = 0x9123683E; // BTRFS_SUPER_MAGIC
constexpr std::int64_t kFatLargest = 4294967295; // 4 GiB less one byte

// Room for what is not counted exactly: the checksum file, a folder that grows.
constexpr std::int64_t kMargin = 1 << 20;

} // namespace

std::optional<FileSystemFacts> FactsOfFolder(const std::string& folder) {
    struct statfs fs;
    struct statvfs vfs;
    struct stat st;
    if (::statfs(folder.c_str(), &fs) != 0 || ::statvfs(folder.c_str(), &vfs) != 0 || ::stat(folder.c_str(), &st) != 0)
        return std::nullopt;
    FileSystemFacts facts;
    facts.type = static_cast<std::uint64_t>(fs.f_type);
    facts.device = st.st_dev;
    // Root may also write the blocks a file system keeps back for it.
    const auto blocks = ::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
    facts.freeBytes = static_cast<std::int64_t>(blocks * vfs.f_frsize);
    if (vfs.f_namemax > 0) facts.longestName = static_cast<std::int64_t>(vfs.f_namemax);
    return facts;
}

std::optional<std::int64_t> LargestFileOn(std::uint64_t type) {
    if (type == kFatMagic) return kFatLargest;
    return std::nullopt;
}

bool CopiesShareBlocks(std::uint64_t type) { return type == kXfsMagic || type == kBtrfsMagic; }

std::optional<std::string> FileSystemRefusal(const WritePlan& plan, const FileSystemFacts& facts) {
    if (static_cast<std::int64_t>(plan.longestName.size()) > facts.longestName)
        return "The name '" + plan.longestName + "' is longer than the file system of '" + plan.folder +
               "' allows (" + std::to_string(facts.longestName) + " bytes). Choose a shorter name or another folder.";
    if (const auto largest = LargestFileOn(facts.type); largest && plan.largestFile > *largest) {
        std::string text = "The file system of '" + plan.folder +
                           "' holds files of at most 4 GiB less one byte (FAT), but the ";
        if (plan.joinedFile)
            return text + "joined file would be " + SpaceValue(static_cast<double>(plan.largestFile)) +
                   ". Choose a folder on another file system to save the joined file in.";
        return text + "split files would be up to " + SpaceValue(static_cast<double>(plan.largestFile)) +
               ". Enter a split size of at most " + std::to_string(*largest / 1048576) + " MB.";
    }
    // Within XFS or btrfs the kernel's copy shares the source's blocks.
    const bool shared = CopiesShareBlocks(facts.type) && facts.device == plan.sourceDevice;
    const std::int64_t needed = shared ? kMargin : plan.bytesWritten - plan.bytesFreed + kMargin;
    if (needed > facts.freeBytes)
        return "The folder '" + plan.folder + "' has " + SpaceValue(static_cast<double>(facts.freeBytes)) +
               " free, but " + (plan.joinedFile ? "the joined file needs " : "the split files need ") +
               SpaceValue(static_cast<double>(needed)) + ". Free some space there or choose another folder.";
    return std::nullopt;
}

std::optional<std::string> FolderRefusal(const WritePlan& plan) {
    struct stat st;
    if (::stat(plan.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "The folder '" + plan.folder + "' does not exist. Choose another folder to save to.";
    try {
        // Write permission, ACLs, a read-only mount: only trying tells them all.
        // The file tried has no name, so that a run killed meanwhile leaves none.
        File::CreateUnnamedIn(plan.folder).Close();
    } catch (const FileError& e) {
        return "The folder '" + plan.folder + "' can not be written to (" + std::strerror(e.code()) +
               "). Choose another folder to save to.";
    }
    if (const auto facts = FactsOfFolder(plan.folder)) return FileSystemRefusal(plan, *facts);
    return std::nullopt; // a system that will not tell: the copy finds out
}

std::optional<std::string> SpecialFileRefusal(const std::string& what, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return what + " '" + path + "' is not a regular file (it is a device, a pipe or a folder).";
    return std::nullopt;
}

std::optional<std::string> ReadRefusal(const std::string& what, const std::string& path) {
    // Asked before opening: opening a FIFO would wait for a writer.
    if (auto why = SpecialFileRefusal(what, path)) return why;
    try {
        File::OpenRead(path).Close();
        return std::nullopt;
    } catch (const FileError& e) {
        return what + " '" + path + "' can not be read (" + std::strerror(e.code()) + ").";
    }
}

} // namespace kestrova
