// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The checks made before a split or join writes anything.
#include "core/split_planning.h"
#include "core/target_checks.h"
#include "tests/support/cli_runner.h"
#include "tests/support/locked.h"
#include "tests/support/loop_disk.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

constexpr std::uint64_t kFat = 0x4d44, kXfs = 0x58465342, kExt4 = 0xEF53, kTmpfs = 0x01021994;
constexpr std::int64_t GiB = 1 << 30;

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
                      "The folder '/media/stick/' has 3MB free, but the split files need 6MB. Free some space "
                      "there or choose another folder."},
        FileSystemRow{"ReplacedFilesMakeRoom", kTmpfs, false, 1 << 20, 5 << 20, 3 << 20, 3 << 20, false, ""},
        FileSystemRow{"XfsSharesBlocksOnItsOwnDevice", kXfs, true, 1 << 20, 5 << 20, 0, 3 << 20, false, ""},
        FileSystemRow{"XfsWritesWhatComesFromElsewhere", kXfs, false, 1 << 20, 5 << 20, 0, 3 << 20, true,
                      "The folder '/media/stick/' has 3MB free, but the joined file needs 6MB. Free some space "
                      "there or choose another folder."}),
    RowName());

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
