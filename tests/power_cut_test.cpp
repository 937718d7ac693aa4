// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A power cut once a run has reported completion keeps every file the run
// reported, byte for byte: right after the program ends, and seconds later, when
// the file system's own timers may have written some of a file but not all. On
// loop-mounted ext4 and XFS, cut off from the disk with xfs_io's shutdown (the
// log not flushed), then mounted again as after a restart.
#include "tests/support/cli_runner.h"
#include "tests/support/loop_disk.h"
#include "tests/support/row_name.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kestrova::testing;

namespace {

const std::string kCli = KESTROVA_CLI;

// Large enough that no file system writes it back on its own within seconds, and
// not a multiple of the split size, so that the last split file is shorter.
constexpr std::size_t kSourceBytes = 22 << 20;
constexpr std::size_t kSplitBytes = 4 << 20;
const std::string kSplitSize = "4M";
constexpr std::size_t kSplitFiles = (kSourceBytes + kSplitBytes - 1) / kSplitBytes;
// Room for every run of the table at once; the image is sparse.
constexpr std::int64_t kImageBytes = 512 << 20;

enum class Run { Split, SplitWithRecovery, RepairMissing, RepairDamaged, JoinWithDelete, Join };

struct RunRow {
    std::string name;
    Run run;
};

// Each run's waits for the disk carry along what the runs before it left in the
// page cache, so in a shared file system a run is on its own only when it comes
// last: the table ends with the join that keeps its split files, which has the
// least of its own to wait for.
const std::vector<RunRow> kRuns = {
    {"Split", Run::Split},
    {"SplitWithRecovery", Run::SplitWithRecovery},
    {"RepairMissing", Run::RepairMissing},
    {"RepairDamaged", Run::RepairDamaged},
    {"JoinWithDelete", Run::JoinWithDelete},
    {"Join", Run::Join},
};

const std::vector<std::string> kFileSystems = {"ext4", "xfs"};

// What a file must hold after the cut.
struct Kept {
    std::string sha256;
    std::size_t bytes;
};

Kept KeptBytes(const std::string& bytes) {
    return {sha256(bytes), bytes.size()};
}

std::string SplitFileName(const std::string& base, std::size_t i) {
    std::string index = std::to_string(i);
    return base + "." + std::string(4 - index.size(), '0') + index;
}

// Puts everything written to the file system of `folder` on its disk, so that a
// run starts from inputs that a cut cannot take.
void SyncDisk(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0) << folder << ": " << std::strerror(errno);
    const bool synced = ::syncfs(fd) == 0;
    const int err = errno;
    ::close(fd);
    ASSERT_TRUE(synced) << folder << ": " << std::strerror(err);
}

// One run in its own folder on the disk: what it is given, how it runs, and the
// files it must leave.
class Scenario {
  public:
    Scenario(Run run, const std::string& folder, std::uint32_t seed)
        : run_(run), folder_(folder), base_(folder + "f.bin"),
          source_(RandomBytes(kSourceBytes, seed)) {}

    // Writes what the run is given into its folder; the caller then puts it on the
    // disk. A series to join or repair is made by a split, as a user would.
    void Prepare(const std::string& scratch) const {
        std::filesystem::create_directory(folder_);
        WriteFile(base_, source_);
        if (run_ == Run::Split || run_ == Run::SplitWithRecovery) return;
        std::vector<std::string> split{"split", base_, "--size", kSplitSize, "--quiet"};
        if (run_ == Run::RepairMissing || run_ == Run::RepairDamaged)
            split.insert(split.end(), {"--recovery", "1"});
        const CliResult made = RunProgram(kCli, split, scratch);
        ASSERT_EQ(made.status, 0) << made.err;
        std::filesystem::remove(base_);
        if (run_ == Run::RepairMissing) std::filesystem::remove(SplitFileName(base_, 1));
        if (run_ == Run::RepairDamaged) WriteFile(SplitFileName(base_, 2), damagedSlice());
    }

    // Runs it to its end from `scratch`, a folder off the disk.
    CliResult Execute(const std::string& scratch) const {
        return RunProgram(kCli, arguments(), scratch);
    }

    // The files the run reported, each with what it must hold: split files and the
    // joined file as parts of the source; the checksum and recovery files as the
    // run left them (read before the cut), once they list what they must.
    std::map<std::string, Kept> Reported() const {
        std::map<std::string, Kept> kept;
        switch (run_) {
        case Run::Split:
        case Run::SplitWithRecovery:
            for (std::size_t i = 0; i < kSplitFiles; ++i)
                kept[SplitFileName(base_, i)] = KeptBytes(slice(i));
            addChecksumAndRecoveryFiles(kept);
            break;
        case Run::RepairMissing:
            kept[SplitFileName(base_, 1)] = KeptBytes(slice(1));
            break;
        case Run::RepairDamaged:
            kept[SplitFileName(base_, 2)] = KeptBytes(slice(2));
            kept[SplitFileName(base_, 2) + ".damaged"] = KeptBytes(damagedSlice());
            break;
        case Run::JoinWithDelete:
        case Run::Join:
            kept[base_] = KeptBytes(source_);
            break;
        }
        return kept;
    }

  private:
    Run run_;
    std::string folder_;
    std::string base_;
    std::string source_;

    std::string slice(std::size_t i) const { return source_.substr(i * kSplitBytes, kSplitBytes); }
    // Split file 2 with one bit flipped, which the repair keeps as NAME.0002.damaged.
    std::string damagedSlice() const {
        std::string damaged = slice(2);
        damaged[damaged.size() / 2] ^= 1;
        return damaged;
    }

    std::vector<std::string> arguments() const {
        switch (run_) {
        case Run::Split:
            return {"split", base_, "--size", kSplitSize, "--quiet"};
        case Run::SplitWithRecovery:
            return {"split", base_, "--size", kSplitSize, "--recovery", "1", "--quiet"};
        case Run::RepairMissing:
        case Run::RepairDamaged:
            return {"repair", base_ + ".sha256"};
        case Run::JoinWithDelete:
            return {"join", SplitFileName(base_, 0), "--delete", "--quiet"};
        case Run::Join:
            return {"join", SplitFileName(base_, 0), "--quiet"};
        }
        return {};
    }

    // The split's checksum file, and its recovery file when it wrote one, as they
    // are now: the checksum file must list every split file and the recovery file.
    void addChecksumAndRecoveryFiles(std::map<std::string, Kept>& kept) const {
        const std::string checksums = ReadFile(base_ + ".sha256");
        kept[base_ + ".sha256"] = KeptBytes(checksums);
        for (std::size_t i = 0; i < kSplitFiles; ++i)
            EXPECT_NE(checksums.find(sha256(slice(i))), std::string::npos)
                << "split file " << i << " not listed";
        if (run_ != Run::SplitWithRecovery) return;
        const std::string recovery = base_ + ".recovery1";
        ASSERT_TRUE(Exists(recovery));
        kept[recovery] = KeptBytes(ReadFile(recovery));
        EXPECT_NE(checksums.find(kept[recovery].sha256), std::string::npos)
            << "the recovery file is not listed";
    }
};

// Every file in `kept` is there and holds its bytes.
void ExpectKept(const std::map<std::string, Kept>& kept) {
    for (const auto& [path, expected] : kept) {
        if (!Exists(path)) {
            ADD_FAILURE() << path << " is gone after the power cut";
            continue;
        }
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(sha256(bytes), expected.sha256)
            << path << " holds " << bytes.size() << " bytes after the power cut, not the "
            << expected.bytes << " it was reported with";
    }
}

} // namespace

// Rows of the global namespace, which gtest prints by name (row_name.h).
struct CutRow {
    std::string name;
    Run run;
    std::string fileSystem;
};

struct FileSystemRow {
    std::string name;
};

namespace {

std::vector<CutRow> CutRows() {
    std::vector<CutRow> rows;
    for (const auto& fileSystem : kFileSystems)
        for (const auto& row : kRuns)
            rows.push_back({row.name + "_" + fileSystem, row.run, fileSystem});
    return rows;
}

} // namespace

// A fresh file system on a loop image of the test's own, and the power cut.
class PowerCutTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string mount = dir.file("disk");
    std::optional<LoopDisk> disk;

    // Mounts a file system of `type` on `mount`; skips where the machine cannot
    // mount one or cut it off.
    void mountDisk(const std::string& type) {
        if (const auto why = LoopDisk::CannotCutPower()) GTEST_SKIP() << *why;
        std::filesystem::create_directory(mount);
        disk.emplace(dir.file("disk.img"), mount, type, kImageBytes);
        if (!disk->active()) GTEST_SKIP() << disk->why();
    }

    // Cuts the power and mounts the disk again. A file written just before and
    // never synced must be lost, or the cut proves nothing: CutPower has seen the
    // file system refuse a new file, so such a file outlives it only when another
    // program flushed every disk meanwhile (sync(2) in a loop, as stress-ng --io
    // does). The test is then skipped, as nothing it reads back tells anything.
    void cutAndRestart() {
        const std::string unsynced = mount + "/unsynced";
        const std::string bytes = RandomBytes(1 << 20, 99);
        WriteFile(unsynced, bytes);
        ASSERT_EQ(disk->CutPower(), std::nullopt);
        ASSERT_EQ(disk->Remount(), std::nullopt);
        if (Exists(unsynced) && ReadFile(unsynced) == bytes)
            GTEST_SKIP() << "a file never synced outlived the cut: another program flushed the disks just before it";
    }
};

class RightAfterCompletionTest : public PowerCutTest, public ::testing::WithParamInterface<CutRow> {
  protected:
    void SetUp() override { mountDisk(GetParam().fileSystem); }
};

TEST_P(RightAfterCompletionTest, KeepsEveryFileTheRunReported) {
    const Scenario run(GetParam().run, mount + "/run/", 1);
    ASSERT_NO_FATAL_FAILURE(run.Prepare(dir.path()));
    ASSERT_NO_FATAL_FAILURE(SyncDisk(mount));
    const CliResult result = run.Execute(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const auto reported = run.Reported();
    ASSERT_NO_FATAL_FAILURE(cutAndRestart());
    if (IsSkipped()) return;
    ExpectKept(reported);
}

INSTANTIATE_TEST_SUITE_P(Runs, RightAfterCompletionTest, ::testing::ValuesIn(CutRows()), RowName());

class LaterCutTest : public PowerCutTest, public ::testing::WithParamInterface<FileSystemRow> {
  protected:
    void SetUp() override { mountDisk(GetParam().name); }
};

// Every run in its own folder of one file system, in the table's order, and the
// cut when the last has been complete for seven seconds.
TEST_P(LaterCutTest, SevenSecondsAfterCompletionKeepsEveryFileTheRunsReported) {
    std::vector<Scenario> runs;
    std::uint32_t seed = 1;
    for (const auto& row : kRuns)
        runs.emplace_back(row.run, mount + "/" + row.name + "/", seed++);
    for (const auto& run : runs)
        ASSERT_NO_FATAL_FAILURE(run.Prepare(dir.path()));
    ASSERT_NO_FATAL_FAILURE(SyncDisk(mount));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const CliResult result = runs[i].Execute(dir.path());
        ASSERT_EQ(result.status, 0) << kRuns[i].name << ": " << result.err;
    }
    // The scenario, not a wait for a result: by now ext4 has committed its journal
    // (every 5 s) with whatever part of a file was written back, and a file that
    // was not on the disk in full may be there in part.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    std::map<std::string, Kept> reported;
    for (const auto& run : runs)
        reported.merge(run.Reported());
    ASSERT_NO_FATAL_FAILURE(cutAndRestart());
    if (IsSkipped()) return;
    ExpectKept(reported);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LaterCutTest,
                         ::testing::Values(FileSystemRow{"ext4"}, FileSystemRow{"xfs"}), RowName());
