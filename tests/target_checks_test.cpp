// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The checks made before a split or join writes anything.
#include "core/platform/disk_waits.h"
#include "core/platform/file_io.h"
#include "core/platform/target_checks.h"
#include "core/platform/text_helpers.h"
#include "core/split/split_planning.h"
#include "tests/support/cli_runner.h"
#include "tests/support/locked.h"
#include "tests/support/loop_disk.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

constexpr std::uint64_t kFat = 0x4d44, kXfs = 0x58465342, kExt4 = 0xEF53, kTmpfs = 0x01021994;
constexpr std::int64_t GiB = 1 << 30;

// What statvfs counts as free for root in `folder`.
std::int64_t freeForRoot(const std::string& folder) {
    struct statvfs space;
    if (::statvfs(folder.c_str(), &space) != 0) return -1;
    return static_cast<std::int64_t>(space.f_bfree * space.f_frsize);
}

} // namespace

struct FileSystemRow {
    const char* name;
    std::uint64_t type;
    bool sameDevice;          // the bytes come from the folder's own device
    std::int64_t largestFile;
    std::int64_t written;
    std::int64_t freed;
    std::int64_t freeBytes;
    bool joined;
    const char* message;      // "" when the folder can take it
};

class FileSystemRefusalTest : public ::testing::TestWithParam<FileSystemRow> {};

TEST_P(FileSystemRefusalTest, DecidedFromTheFacts) {
    const FileSystemRow& row = GetParam();
    WritePlan plan;
    plan.folder = "/media/stick/";
    plan.longestName = "movie.avi.sha256";
    plan.largestFile = row.largestFile;
    plan.bytesWritten = row.written;
    plan.bytesFreed = row.freed;
    plan.sourceDevice = row.sameDevice ? 7 : 8;
    plan.joinedFile = row.joined;
    const FileSystemFacts facts{row.type, 7, row.freeBytes, 255};
    EXPECT_EQ(FileSystemRefusal(plan, facts).value_or(""), row.message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileSystemRefusalTest,
    ::testing::Values(
        FileSystemRow{"Fat4GBIsOneByteTooMany", kFat, false, 4 * GiB, 9 * GiB, 0, 100 * GiB, false,
                      "The file system of '/media/stick/' holds files of at most 4 GiB less one byte (FAT), but "
                      "the split files would be up to 4GB. Enter a split size of at most 4095 MB."},
        FileSystemRow{"Fat4095MBFits", kFat, false, 4095LL << 20, 9 * GiB, 0, 100 * GiB, false, ""},
        FileSystemRow{"FatLargestThatFits", kFat, false, 4 * GiB - 1, 9 * GiB, 0, 100 * GiB, false, ""},
        FileSystemRow{"FatJoinedFile", kFat, false, 9 * GiB, 9 * GiB, 0, 100 * GiB, true,
                      "The file system of '/media/stick/' holds files of at most 4 GiB less one byte (FAT), but "
                      "the joined file would be 9GB. Choose a folder on another file system to save the joined "
                      "file in."},
        FileSystemRow{"Ext4HasNoSuchLimit", kExt4, false, 5 * GiB, 9 * GiB, 0, 100 * GiB, false, ""},
        FileSystemRow{"TooLittleSpace", kTmpfs, false, 1 << 20, 5 << 20, 0, 3 << 20, false,
                      "The folder '/media/stick/' has 3MB free, but the split files need 5MB. Free some space "
                      "there or choose another folder."},
        FileSystemRow{"AllTheFreeSpaceIsRoomEnough", kTmpfs, false, 1 << 20, 5 << 20, 0, 5 << 20, false, ""},
        FileSystemRow{"OneByteMoreIsTooMuch", kTmpfs, false, 1 << 20, 5 << 20, 0, (5 << 20) - 1, true,
                      "The folder '/media/stick/' has 5MB free, but the joined file needs 5MB. Free some space "
                      "there or choose another folder."},
        FileSystemRow{"TheLastBlockIsKeptWhole", kTmpfs, false, 1 << 20, (5 << 20) + 1, 0, (5 << 20) + 4095, true,
                      "The folder '/media/stick/' has 5MB free, but the joined file needs 5MB and 4KB is kept "
                      "spare. Free some space there or choose another folder."},
        FileSystemRow{"ReplacedFilesMakeRoom", kTmpfs, false, 1 << 20, 5 << 20, 3 << 20, 3 << 20, false, ""},
        FileSystemRow{"XfsSharesBlocksOnItsOwnDevice", kXfs, true, 1 << 20, 5 << 20, 0, 3 << 20, false, ""},
        FileSystemRow{"XfsWritesWhatComesFromElsewhere", kXfs, false, 1 << 20, 5 << 20, 0, 3 << 20, true,
                      "The folder '/media/stick/' has 3MB free, but the joined file needs 5MB and 16KB is kept "
                      "spare. Free some space there or choose another folder."}),
    RowName());

struct SpaceRow {
    const char* name;
    std::uint64_t type;
    bool sameDevice;
    std::vector<std::int64_t> fileLengths; // empty: one file of `written`
    std::int64_t written;
    std::int64_t freed;
    std::vector<std::int64_t> recoveryFileLengths;
    std::int64_t checksumFileBytes;
    std::int64_t files; // SpaceNeeded's answer
    std::int64_t spare;
};

class SpaceNeededTest : public ::testing::TestWithParam<SpaceRow> {};

// What the files take and what is kept spare beside them, in blocks of 4 KiB: on
// tmpfs only the rest of each file's last page; on a disk the blocks that map
// each file's blocks (one for up to 1024) and the folder's room for the names
// (a block, and one for the index).
TEST_P(SpaceNeededTest, CountsWhatTheFileSystemAdds) {
    const SpaceRow& row = GetParam();
    WritePlan plan;
    plan.folder = "/media/stick/";
    plan.longestName = "movie.avi.sha256";
    plan.fileLengths = row.fileLengths;
    plan.bytesWritten = row.written;
    plan.bytesFreed = row.freed;
    plan.recoveryFileLengths = row.recoveryFileLengths;
    plan.checksumFileBytes = row.checksumFileBytes;
    plan.sourceDevice = row.sameDevice ? 7 : 8;
    const SpaceNeed need = SpaceNeeded(plan, FileSystemFacts{row.type, 7, GiB, 255, 4096});
    EXPECT_EQ(need.files, row.files);
    EXPECT_EQ(need.spare, row.spare);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SpaceNeededTest,
    ::testing::Values(
        SpaceRow{"TmpfsWholePagesKeepNothingSpare", kTmpfs, false, {}, 5 << 20, 0, {}, 0, 5 << 20, 0},
        SpaceRow{"TmpfsKeepsTheRestOfEachPageAndTwoChecksumFiles", kTmpfs, false, {1000, 5000, 8192}, 14192, 0,
                 {}, 300, 14192, (4096 - 1000) + (8192 - 5000) + 2 * 4096},
        SpaceRow{"ReplacedFilesGiveBackWhatTheyHold", kTmpfs, false, {}, 10 << 20, 4 << 20, {}, 0, 6 << 20, 0},
        SpaceRow{"Ext4MapsTheBlocksAndNamesTheFile", kExt4, false, {}, (4 << 20) + 1, 0, {}, 0, (4 << 20) + 1,
                 4095 + 2 * 4096 + 2 * 4096},
        SpaceRow{"XfsSharedCopiesWriteOnlyTheirLastBlocks", kXfs, true, {8192, 5000}, 13192, 0, {}, 0, 0,
                 4096 + 2 * 4096 + 2 * 4096},
        SpaceRow{"RecoveryFilesAreNeverShared", kXfs, true, {4096}, 4096, 0, {4096, 4096}, 0, 8192,
                 3 * 4096 + 2 * 4096}),
    RowName());

struct HeldRow {
    const char* name;
    std::int64_t groupBytes; // a group of disk waits is handed over at this many bytes
    std::size_t groupFiles;  // or this many files
    std::int64_t freed;      // what the older split files give back meanwhile
};

class SplitWritePlanTest : public ::testing::TestWithParam<HeldRow> {};

// Ten split files of 1000 bytes replace ten older ones, each older one going only
// once its new one is on the disk, up to three groups of waits and the file being
// copied at a time: what the older ones hold meanwhile does not count as given back.
TEST_P(SplitWritePlanTest, OlderSplitFilesHoldTheirRoomUntilTheNewOnesAreOnTheDisk) {
    const HeldRow& row = GetParam();
    TempDir dir;
    WriteFile(dir.file("src"), RandomBytes(10000, 8));
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({dir.file("src"), dir.file("src"), SplitMode::ByCount, "", "", "10"}, plan).ok());
    for (int i = 0; i < 10; ++i) WriteFile(SplitFileName(plan, i), std::string(1000, 'o'));
    DiskWaitGrouping grouping;
    grouping.bytes = row.groupBytes;
    grouping.items = row.groupFiles;
    const DiskWaitGrouping before = SetDiskWaitGrouping(grouping);
    const WritePlan w = SplitWritePlan(plan);
    SetDiskWaitGrouping(before);
    EXPECT_EQ(w.bytesWritten, 10000);
    EXPECT_EQ(w.bytesFreed, row.freed);
    EXPECT_EQ(w.fileLengths, std::vector<std::int64_t>(10, 1000));
}

// Three groups and the file being copied wait at most: 4, 7 or all 10 files.
INSTANTIATE_TEST_SUITE_P(Groupings, SplitWritePlanTest,
                         ::testing::Values(HeldRow{"GroupsOfOneFile", 1000, 1024, 6000},
                                           HeldRow{"GroupsOfTwoFilesByBytes", 1500, 1024, 3000},
                                           HeldRow{"GroupsOfTwoFilesByCount", 64 << 20, 2, 3000},
                                           HeldRow{"GroupsOfThreeFiles", 3000, 1024, 0}),
                         RowName());

// The checksum file counted is as long as the one the split writes.
TEST(SplitWritePlanTest, CountsTheChecksumFileTheSplitWrites) {
    TempDir dir;
    WriteFile(dir.file("movie.avi"), RandomBytes(123457, 9));
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({dir.file("movie.avi"), dir.file("movie.avi"), SplitMode::ByCount, "", "", "17"}, plan).ok());
    const std::int64_t counted = SplitWritePlan(plan).checksumFileBytes;
    RecordingHost host;
    RunSplit(plan, SpeedBufferSize("1x"), host);
    EXPECT_EQ(counted, FileLength(dir.file("movie.avi.sha256")));
}

TEST(FileSystemRefusalTest, NameLongerThanTheFileSystemAllows) {
    WritePlan plan;
    plan.folder = "/media/stick/";
    plan.longestName = std::string(250, 'n') + ".sha256";
    EXPECT_EQ(FileSystemRefusal(plan, FileSystemFacts{kExt4, 7, GiB, 255}).value_or(""),
              "The name '" + plan.longestName +
                  "' is longer than the file system of '/media/stick/' allows (255 bytes). Choose a shorter "
                  "name or another folder.");
}

TEST(ReadRefusalTest, OnlyRegularFilesThatOpen) {
    TempDir dir;
    WriteFile(dir.file("file"), "x");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadRefusal("File", dir.file("file")), std::nullopt);
    for (const std::string& special : {dir.file("fifo"), std::string("/dev/zero"), dir.path()})
        EXPECT_EQ(ReadRefusal("File", special).value_or(""),
                  "File '" + special + "' is not a regular file (it is a device, a pipe or a folder).");
    EXPECT_EQ(ReadRefusal("Split file", dir.file("gone")).value_or(""),
              "Split file '" + dir.file("gone") + "' can not be read (No such file or directory).");
}

// The folder's write check tries a file that never has a name there: a run killed
// in the middle of the check leaves nothing behind in the folder.
TEST(FolderRefusalTest, WriteCheckGivesNoFileANameInTheFolder) {
    TempDir dir;
    struct Watch {
        int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ~Watch() {
            if (fd >= 0) ::close(fd);
        }
    } watch;
    ASSERT_GE(watch.fd, 0);
    ASSERT_GE(::inotify_add_watch(watch.fd, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    WritePlan plan;
    plan.folder = dir.path();
    plan.longestName = "f.sha256";
    EXPECT_EQ(FolderRefusal(plan).value_or(""), "");
    // Events are queued as the names appear, so any would be here by now.
    char events[4096];
    EXPECT_LT(::read(watch.fd, events, sizeof events), 0) << "a file had a name in the folder";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

class TargetChecksCliTest : public ::testing::Test {
protected:
    TempDir dir;
    CliResult result;
    int cli(const std::vector<std::string>& args) {
        result = RunProgram(KESTROVA_CLI, args, dir.path());
        return result.status;
    }
    // Runs kestrova-cli as nobody, who may enter the test's folder.
    int cliAsNobody(std::vector<std::string> args) {
        ::chmod(dir.path().c_str(), 0777);
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", KESTROVA_CLI});
        result = RunProgram("/usr/bin/setpriv", args, dir.path());
        return result.status;
    }
};

TEST_F(TargetChecksCliTest, UnreadableSourceIsRefusedAndNothingWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    WriteFile(dir.file("secret"), "0123456789");
    ::chmod(dir.file("secret").c_str(), 0600);
    EXPECT_EQ(cliAsNobody({"split", dir.file("secret"), "--count", "2"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: File '" + dir.file("secret") +
                              "' can not be read (Permission denied).\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("secret.0000")) || std::filesystem::exists(dir.file("secret.sha256")));
}

TEST_F(TargetChecksCliTest, FolderThatCannotBeWrittenIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    WriteFile(dir.file("src"), "0123456789");
    ::chmod(dir.file("src").c_str(), 0644);
    std::filesystem::create_directory(dir.file("theirs"));
    ::chmod(dir.file("theirs").c_str(), 0755);
    EXPECT_EQ(cliAsNobody({"split", dir.file("src"), "--count", "2", "--to", dir.file("theirs/")}), 3);
    EXPECT_EQ(
        result.err,
        "kestrova-cli: The folder '" + dir.file("theirs/") +
            "' can not be written to (Permission denied). Choose another folder to save to.\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("theirs")));
}

TEST_F(TargetChecksCliTest, SpecialFilesAreRefused) {
    WriteFile(dir.file("x"), "x");
    // A device has no end: the checksum is refused at once, not read for ever.
    EXPECT_EQ(cli({"checksum", "/dev/zero", dir.file("x")}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: File '/dev/zero' is not a regular file (it is a device, a "
                          "pipe or a folder).\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(cli({"split", "/dev/zero", "--count", "2", "--to", dir.file("x")}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: File '/dev/zero' is not a regular file (it is a device, a "
                          "pipe or a folder).\n");
    ASSERT_EQ(::mkfifo(dir.file("f.0001").c_str(), 0600), 0);
    WriteFile(dir.file("f.0000"), "ab");
    EXPECT_EQ(cli({"join", dir.file("f.0000"), "--to", dir.file("joined")}), 3);
    EXPECT_EQ(
        result.err,
        "kestrova-cli: Split file '" + dir.file("f.0001") +
            "' is not a regular file (it is a device, a pipe or a folder). Nothing was joined.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("joined")));
}

// A split that fits on XFS only because the kernel's copy shares the source's
// blocks is not refused, and completes.
TEST_F(TargetChecksCliTest, SplitThatFitsOnlyBySharingBlocksCompletes) {
    std::filesystem::create_directory(dir.file("xfs"));
    LoopDisk disk(dir.file("xfs.img"), dir.file("xfs"), "xfs", 320 << 20);
    if (!disk.active()) GTEST_SKIP() << disk.why();
    const std::string source = dir.file("xfs/big");
    const std::string bytes = RandomBytes(200 << 20, 6);
    WriteFile(source, bytes);
    const auto facts = FactsOfFolder(dir.file("xfs/"));
    ASSERT_TRUE(facts.has_value());
    ASSERT_LT(facts->freeBytes, static_cast<std::int64_t>(bytes.size())) << "the image leaves too much room";
    ASSERT_EQ(cli({"split", source, "--size", "64MB"}), 0) << result.err;
    EXPECT_EQ(RunProgram("/usr/bin/sha256sum", {"--quiet", "-c", "big.sha256"}, dir.file("xfs")).status, 0);
}

TEST_F(TargetChecksCliTest, ChecksumFileThatIsAPipeIsRefusedNotWaitedFor) {
    WriteFile(dir.file("f.0000"), "ab");
    ASSERT_EQ(::mkfifo(dir.file("f.sha256").c_str(), 0600), 0);
    EXPECT_EQ(cli({"join", dir.file("f.0000"), "--to", dir.file("joined")}), 3);
    EXPECT_EQ(
        result.err,
        "kestrova-cli: The checksum file '" + dir.file("f.sha256") +
            "' is not a regular file (it is a device, a pipe or a folder). Nothing was joined.\n");
}

// The blocks an ext4 file system keeps back for root are no room for anyone else:
// a split that fits only in them is refused to another user before it writes,
// and goes ahead for root.
TEST_F(TargetChecksCliTest, BlocksKeptForRootAreRoomForRootAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    const std::string folder = dir.file("ext4/");
    std::filesystem::create_directory(folder);
    LoopDisk disk(dir.file("ext4.img"), folder, "ext4", 96 << 20, {"-m", "40"});
    if (!disk.active()) GTEST_SKIP() << disk.why();
    ::chmod(folder.c_str(), 0777);
    struct statvfs space;
    ASSERT_EQ(::statvfs(folder.c_str(), &space), 0);
    const auto forAnyone = static_cast<std::int64_t>(space.f_bavail * space.f_frsize);
    const auto forRoot = static_cast<std::int64_t>(space.f_bfree * space.f_frsize);
    ASSERT_GT(forRoot - forAnyone, 16 << 20) << "the image keeps too little back";
    // Halfway between what anyone may write and what root may.
    const std::string source = dir.file("src");
    MakeSparseFile(source, (forAnyone + forRoot) / 2);
    ::chmod(source.c_str(), 0644);

    EXPECT_EQ(cliAsNobody({"split", source, "--count", "4", "--to", folder}), 3) << result.err;
    EXPECT_NE(result.err.find("free, but the split files need"), std::string::npos) << result.err;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "lost+found");

    EXPECT_EQ(cli({"split", source, "--count", "4", "--to", folder}), 0) << result.err;
    EXPECT_EQ(RunProgram("/usr/bin/sha256sum", {"--quiet", "-c", "src.sha256"}, folder).status, 0);
}

// ext4 keeps some clusters back from every writer, root too, though statvfs counts
// them as free for root: a split that would need them is refused before it
// writes, and one a little smaller than what cp could copy there is split.
TEST_F(TargetChecksCliTest, Ext4KeepsBackRoomFromRootToo) {
    if (::geteuid() != 0) GTEST_SKIP() << "the room is counted as free only for root";
    const std::string folder = dir.file("ext4/");
    std::filesystem::create_directory(folder);
    LoopDisk disk(dir.file("ext4.img"), folder, "ext4", 128 << 20, {"-b", "4096"});
    if (!disk.active()) GTEST_SKIP() << disk.why();
    const std::int64_t before = freeForRoot(folder);
    // What cp can write there: its copy of a larger file stops at that length, the disk full.
    MakeSparseFile(dir.file("large"), before);
    EXPECT_NE(RunProgram("/usr/bin/cp", {"--sparse=never", dir.file("large"), folder + "copy"}, dir.path()).status, 0);
    const auto fits = static_cast<std::int64_t>(std::filesystem::file_size(folder + "copy"));
    std::filesystem::remove(folder + "copy");
    ::sync(); // ext4 gives the blocks back once its journal has the delete
    ASSERT_TRUE(WaitUntil([&] { return freeForRoot(folder) == before; }));
    ASSERT_GT(before - fits, 1 << 20) << "the file system keeps back too little to tell";

    MakeSparseFile(dir.file("larger"), fits + (512 << 10));
    EXPECT_EQ(cli({"split", dir.file("larger"), "--count", "4", "--to", folder}), 3) << result.err;
    EXPECT_TRUE(result.err.starts_with("kestrova-cli: The folder '" + folder + "' has ")) << result.err;
    EXPECT_NE(result.err.find(" free, but the split files need " +
                              SpaceValue(static_cast<double>(fits + (512 << 10))) + " and "),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ListFolder(folder), std::set<std::string>{"lost+found"});

    MakeSparseFile(dir.file("smaller"), fits - (512 << 10));
    EXPECT_EQ(cli({"split", dir.file("smaller"), "--count", "4", "--to", folder}), 0) << result.err;
    EXPECT_EQ(RunProgram("/usr/bin/sha256sum", {"--quiet", "-c", "smaller.sha256"}, folder).status, 0);
}

// ramfs counts no blocks at all, so it tells no free space: a split is not refused
// for the nought it reports.
TEST_F(TargetChecksCliTest, RamfsHasNoLimitToTell) {
    const std::string folder = dir.file("ram/");
    std::filesystem::create_directory(folder);
    struct Mount {
        std::string folder;
        bool active = ::mount("ramfs", folder.c_str(), "ramfs", 0, nullptr) == 0;
        ~Mount() {
            if (active) ::umount2(folder.c_str(), MNT_DETACH);
        }
    } ram{folder};
    if (!ram.active) GTEST_SKIP() << "mounting ramfs needs root";
    WriteFile(dir.file("src"), RandomBytes(100000, 3));
    EXPECT_EQ(cli({"split", dir.file("src"), "--count", "2", "--to", folder}), 0) << result.err;
    EXPECT_EQ(ReadFile(folder + "src.0000") + ReadFile(folder + "src.0001"), ReadFile(dir.file("src")));
}
