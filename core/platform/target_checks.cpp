// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/target_checks.h"

#include "core/platform/file_io.h"
#include "core/platform/text_helpers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kestrova {

namespace {

constexpr std::uint64_t kFatMagic = 0x4d44;       // MSDOS_SUPER_MAGIC: FAT12, FAT16, FAT32
constexpr std::uint64_t kXfsMagic = 0x58465342;   // XFS_SUPER_MAGIC
constexpr std::uint64_t kBtrfsMagic = 0x9123683E; // BTRFS_SUPER_MAGIC
constexpr std::uint64_t kExt4Magic = 0xEF53;      // EXT4_SUPER_MAGIC, ext2's and ext3's too
constexpr std::uint64_t kTmpfsMagic = 0x01021994; // TMPFS_MAGIC
constexpr std::uint64_t kRamfsMagic = 0x858458f6; // RAMFS_MAGIC
constexpr std::int64_t kFatLargest = 4294967295;  // 4 GiB less one byte

// The longest name a run gives a file of its own in the folder: a temporary file,
// ".kestrova-" TAG "-" RANDOM ".tmp" (TemporaryPrefix), or the lock file.
constexpr std::int64_t kTemporaryNameLength = 64;

// The clusters ext4 keeps back from every writer, root too, for allocations it
// must not fail; statvfs counts them as free for root. Read from the file
// system's folder in /sys (whose files measure a page), a cluster taken as one
// block (no bigalloc).
std::int64_t ext4KeptBack(dev_t device, std::int64_t blockSize) {
    std::error_code failed;
    const auto disk = std::filesystem::read_symlink(
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)),
        failed);
    if (failed) return 0; // no /sys to tell: nothing kept back that is known
    try {
        return std::stoll(ReadSmallFile(
                   "/sys/fs/ext4/" + disk.filename().string() + "/reserved_clusters", 4096)) *
               blockSize;
    } catch (const FileError&) {
        return 0; // mounted by the ext2 or ext3 driver, which keeps none back
    } catch (const std::logic_error&) {
        return 0; // not a number: as if none were kept back, as before this was read
    }
}

// True for the kinds that hold files in memory pages: no blocks map a file's
// pages, and the folder's names take no pages.
bool holdsFilesInPages(std::uint64_t type) {
    return type == kTmpfsMagic || type == kRamfsMagic;
}

std::int64_t roundedUp(std::int64_t bytes, std::int64_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

// What a file of `length` bytes takes beyond them: the rest of its last block (the
// whole of that block where the others are shared with the source, as only whole
// blocks are), and, where blocks are mapped on the disk, one block for each
// blockSize/4 blocks it maps (ext2's indirect blocks take that many; extents fewer).
std::int64_t fileOverhead(std::int64_t length, const FileSystemFacts& facts, bool shared) {
    const std::int64_t block = std::max<std::int64_t>(4, facts.blockSize);
    const std::int64_t overhead =
        shared ? roundedUp(length % block, block) : roundedUp(length, block) - length;
    if (holdsFilesInPages(facts.type)) return overhead;
    const std::int64_t blocks = roundedUp(length, block) / block;
    return overhead + roundedUp(blocks, block / 4) / (block / 4) * block;
}

// The folder's room for the names of `files` files, each written first under a
// temporary name, and of three more (the checksum file, the one that replaces it,
// the lock file): a name takes at most 32 bytes and 32 more for each 13 of its
// bytes (FAT's long names, the largest), and a folder one block for their index.
std::int64_t namesRoom(std::int64_t files, const std::string& longestName,
                       const FileSystemFacts& facts) {
    if (holdsFilesInPages(facts.type)) return 0;
    const std::int64_t nameLength =
        std::max<std::int64_t>(static_cast<std::int64_t>(longestName.size()), kTemporaryNameLength);
    return roundedUp((2 * files + 3) * 32 * (2 + nameLength / 13), facts.blockSize) +
           facts.blockSize;
}

// "the split files need", as the message names what the plan writes.
std::string whatNeeds(const WritePlan& plan) {
    if (plan.joinedFile) return "the joined file needs ";
    if (!plan.recoveryFileLengths.empty()) return "the split files and their recovery files need ";
    return "the split files need ";
}

} // namespace

const char* SpecialFileKind(unsigned int mode) {
    return S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
           : S_ISFIFO(mode)               ? "a FIFO"
           : S_ISSOCK(mode)               ? "a socket"
                                          : nullptr;
}

std::optional<FileSystemFacts> FactsOfFolder(const std::string& folder) {
    struct statfs fs;
    struct statvfs vfs;
    struct stat st;
    if (::statfs(folder.c_str(), &fs) != 0 || ::statvfs(folder.c_str(), &vfs) != 0 || ::stat(folder.c_str(), &st) != 0)
        return std::nullopt;
    FileSystemFacts facts;
    facts.type = static_cast<std::uint64_t>(fs.f_type);
    facts.device = st.st_dev;
    if (vfs.f_frsize > 0) facts.blockSize = static_cast<std::int64_t>(vfs.f_frsize);
    if (vfs.f_namemax > 0) facts.longestName = static_cast<std::int64_t>(vfs.f_namemax);
    if (vfs.f_blocks == 0) {
        facts.freeBytes = std::numeric_limits<std::int64_t>::max();
        return facts;
    }
    // Root may also write the blocks a file system keeps back for it.
    const bool root = ::geteuid() == 0;
    facts.freeBytes = static_cast<std::int64_t>((root ? vfs.f_bfree : vfs.f_bavail) * vfs.f_frsize);
    if (root && facts.type == kExt4Magic)
        facts.freeBytes =
            std::max<std::int64_t>(0, facts.freeBytes - ext4KeptBack(st.st_dev, facts.blockSize));
    return facts;
}

std::optional<std::int64_t> LargestFileOn(std::uint64_t type) {
    if (type == kFatMagic) return kFatLargest;
    return std::nullopt;
}

bool CopiesShareBlocks(std::uint64_t type) { return type == kXfsMagic || type == kBtrfsMagic; }

SpaceNeed SpaceNeeded(const WritePlan& plan, const FileSystemFacts& facts) {
    // Within XFS or btrfs the kernel's copy shares the source's blocks.
    const bool shared = CopiesShareBlocks(facts.type) && facts.device == plan.sourceDevice;
    SpaceNeed need;
    if (!shared) need.files = std::max<std::int64_t>(0, plan.bytesWritten - plan.bytesFreed);
    const std::vector<std::int64_t> one{plan.bytesWritten};
    const auto& lengths = plan.fileLengths.empty() ? one : plan.fileLengths;
    for (const std::int64_t length : lengths)
        need.spare += fileOverhead(length, facts, shared);
    for (const std::int64_t length : plan.recoveryFileLengths) {
        need.files += length;
        need.spare += fileOverhead(length, facts, false);
    }
    const auto files = static_cast<std::int64_t>(lengths.size() + plan.recoveryFileLengths.size());
    need.spare += namesRoom(files, plan.longestName, facts) +
                  2 * roundedUp(plan.checksumFileBytes, facts.blockSize);
    return need;
}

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
    const SpaceNeed need = SpaceNeeded(plan, facts);
    if (need.files > facts.freeBytes - need.spare)
        return "The folder '" + plan.folder + "' has " +
               SpaceValue(static_cast<double>(facts.freeBytes)) + " free, but " + whatNeeds(plan) +
               SpaceValue(static_cast<double>(need.files)) +
               (need.spare > 0
                    ? " and " + SpaceValue(static_cast<double>(need.spare)) + " is kept spare. "
                    : ". ") +
               (plan.recoveryFileLengths.empty()
                    ? "Free some space there or choose another folder."
                    : "Free some space there, choose another folder or fewer recovery files.");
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
