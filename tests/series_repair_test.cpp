// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// RunRepair on real series with recovery files, through a host that records
// what the run asks of it: for each kind of damage, what the result says and
// what the folder holds afterwards; refusals and a stop leave the folder as it was.
#include "core/check/series_repair.h"
#include "core/platform/file_io.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_guard.h"
#include "core/series/series_naming.h"
#include "tests/support/recording_host.h"
#include "tests/support/recovery_series.h"
#include "tests/support/row_name.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// RecordingHost that also records the progress of the recovery files, and asks
// to stop once it has been asked `stopAfterAsks` times.
class RepairHost : public RecordingHost {
  public:
    int stopAfterAsks = -1;
    int asks = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> recovery;

    bool StopRequested() override { return stopAfterAsks >= 0 && ++asks > stopAfterAsks; }
    void ReportRecovery(std::int64_t done, std::int64_t total) override { recovery.emplace_back(done, total); }
};

// The folder's names with the SHA-256 of each file's bytes (a link's, the
// path it points to).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const std::string& name : ListFolder(folder)) {
        const std::filesystem::path path = folder + name;
        out[name] = std::filesystem::is_symlink(path) ? "-> " + std::filesystem::read_symlink(path).string()
                                                      : sha256(ReadFile(path.string()));
    }
    return out;
}

void Flip(const std::string& path) {
    std::string bytes = ReadFile(path);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
    WriteFile(path, bytes);
}

// Moves the file at `path` to `elsewhere` and puts a link to it in its place.
void Relink(const std::string& path, const std::string& elsewhere) {
    std::filesystem::rename(path, elsewhere);
    std::filesystem::create_symlink(elsewhere, path);
}

} // namespace

// What is done to a series of four split files before the repair, and what the
// repair is to say and leave.
struct RepairCase {
    const char* name;
    int recoveryFiles;                 // the series has
    std::vector<std::int64_t> missing; // split files deleted
    std::vector<std::int64_t> flipped; // split files with a byte changed
    int harmedRecoveryFile;            // 0, or the recovery file replaced by a link to its own bytes
    std::optional<int> rewrite;        // --recovery N

    RunResult result;
    std::vector<std::string> rebuilt; // names rebuilt, in order
    std::vector<std::string> written;
    std::vector<std::string> deleted;
    bool allIntact;
    std::vector<std::string> unused;   // recovery files the rebuild did not use
    std::vector<std::string> problems; // recoveryProblems
    int toWrite;                       // recoveryFilesToWrite
    std::string message;               // "" or its start
};

class SeriesRepairTest : public ::testing::TestWithParam<RepairCase> {
  protected:
    TempDir dir;
    TempDir elsewhere;
    SeriesNaming naming{dir.file("movie.avi"), Numbering::FourDigits, 0};
    RecoverySeries series;

    void SetUp() override {
        ASSERT_NO_THROW(series = MakeRecoverySeries(naming, {9000, 9000, 9000, 4321}, GetParam().recoveryFiles));
    }
    std::string part(std::int64_t i) const { return naming.FileName(i); }
};

TEST_P(SeriesRepairTest, SaysWhatItDidAndLeavesTheSeriesSo) {
    const RepairCase& row = GetParam();
    std::map<std::int64_t, std::string> damagedBytes;
    for (const std::int64_t i : row.missing) std::filesystem::remove(part(i));
    for (const std::int64_t i : row.flipped) {
        Flip(part(i));
        damagedBytes[i] = ReadFile(part(i));
    }
    if (row.harmedRecoveryFile > 0)
        Relink(RecoveryFileName(naming.base(), row.harmedRecoveryFile), elsewhere.file("recovery"));
    const auto before = Snapshot(dir.path());

    RepairHost host;
    const SeriesRepair repair = RunRepair(dir.file("movie.avi.sha256"), row.rewrite, host);

    EXPECT_EQ(repair.result, row.result) << repair.message;
    EXPECT_TRUE(repair.message.starts_with(row.message)) << repair.message;
    EXPECT_EQ(repair.message.empty(), row.message.empty()) << repair.message;
    EXPECT_EQ(repair.seriesName, "movie.avi");
    EXPECT_EQ(repair.held, "");
    std::vector<std::string> rebuilt;
    for (const auto& file : repair.rebuilt) rebuilt.push_back(file.name);
    EXPECT_EQ(rebuilt, row.rebuilt);
    EXPECT_EQ(repair.written, row.written);
    EXPECT_EQ(repair.deleted, row.deleted);
    EXPECT_EQ(repair.allIntact, row.allIntact);
    EXPECT_EQ(repair.unusedRecoveryFiles, row.unused);
    EXPECT_EQ(repair.recoveryProblems, row.problems);
    EXPECT_EQ(repair.recoveryFilesToWrite, row.toWrite);

    // On the disk: every split file whole; a damaged one kept beside it.
    for (const auto& file : repair.rebuilt) {
        const auto position = naming.PositionOf(file.name);
        ASSERT_TRUE(position);
        const auto kept = damagedBytes.find(*position);
        if (kept == damagedBytes.end()) {
            EXPECT_EQ(file.keptAs, "") << file.name;
        } else {
            EXPECT_EQ(file.keptAs, part(*position) + ".damaged");
            EXPECT_EQ(ReadFile(file.keptAs), kept->second);
        }
    }
    if (row.result == RunResult::Failed && row.rebuilt.empty()) {
        EXPECT_EQ(Snapshot(dir.path()), before);
        return;
    }
    for (std::size_t i = 0; i < series.contents.size(); ++i)
        EXPECT_EQ(ReadFile(part(static_cast<std::int64_t>(i))), series.contents[i]) << i;
    for (const std::string& name : repair.written) EXPECT_FALSE(std::filesystem::is_symlink(dir.file(name)));
    for (const std::string& name : repair.deleted) EXPECT_FALSE(Exists(dir.file(name)));
    // What was rebuilt or written was reported as it went, to its end.
    if (!repair.rebuilt.empty() || !repair.written.empty()) {
        ASSERT_FALSE(host.recovery.empty());
        EXPECT_EQ(host.recovery.back().first, host.recovery.back().second);
    }
    // Nothing was shown: the caller shows the result.
    EXPECT_EQ(host.messages, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Damage, SeriesRepairTest,
    ::testing::Values(
        RepairCase{"Intact", 2, {}, {}, 0, std::nullopt, RunResult::Completed, {}, {}, {}, true, {}, {}, 0, ""},
        RepairCase{"FirstMissing", 2, {0}, {}, 0, std::nullopt, RunResult::Completed, {"movie.avi.0000"}, {}, {},
                   false, {}, {}, 0, ""},
        RepairCase{"LastFlipped", 1, {}, {3}, 0, std::nullopt, RunResult::Completed, {"movie.avi.0003"}, {}, {},
                   false, {}, {}, 0, ""},
        RepairCase{"OneMissingOneFlipped", 2, {1}, {2}, 0, std::nullopt, RunResult::Completed,
                   {"movie.avi.0001", "movie.avi.0002"}, {}, {}, false, {}, {}, 0, ""},
        RepairCase{"BeyondTheRecoveryFiles", 1, {0}, {2}, 0, std::nullopt, RunResult::Failed, {}, {}, {}, false, {},
                   {}, 0, "2 split files are missing or damaged ('movie.avi.0000' and 'movie.avi.0002')"},
        RepairCase{"RebuiltWithoutTheLinkedRecoveryFile", 2, {1}, {}, 1, std::nullopt, RunResult::Failed,
                   {"movie.avi.0001"}, {}, {}, false, {"'movie.avi.recovery1' is a link."}, {}, 2, ""},
        RepairCase{"ALinkedRecoveryFileIsNamed", 2, {}, {}, 2, std::nullopt, RunResult::Failed, {}, {}, {}, true, {},
                   {"'movie.avi.recovery2' is a link."}, 2, ""},
        RepairCase{"FewerNewRecoveryFiles", 3, {}, {}, 0, 1, RunResult::Completed, {}, {"movie.avi.recovery1"},
                   {"movie.avi.recovery2", "movie.avi.recovery3"}, false, {}, {}, 0, ""},
        RepairCase{"RebuiltThenNewRecoveryFiles", 1, {2}, {}, 0, 2, RunResult::Completed, {"movie.avi.0002"},
                   {"movie.avi.recovery1", "movie.avi.recovery2"}, {}, false, {}, {}, 0, ""}),
    RowName());

class SeriesRepairRunTest : public ::testing::Test {
  protected:
    TempDir dir;
    SeriesNaming naming{dir.file("movie.avi"), Numbering::FourDigits, 0};
    RecoverySeries series;

    void SetUp() override { ASSERT_NO_THROW(series = MakeRecoverySeries(naming, {9000, 9000, 4321}, 1)); }
};

// A split file read through a link is read as the join reads it: intact.
TEST_F(SeriesRepairRunTest, ASplitFileBehindALinkIsIntact) {
    TempDir elsewhere;
    Relink(naming.FileName(1), elsewhere.file("part"));
    RepairHost host;
    const SeriesRepair repair = RunRepair(naming.FileName(0), std::nullopt, host);
    EXPECT_EQ(repair.result, RunResult::Completed) << repair.message;
    EXPECT_TRUE(repair.allIntact);
    EXPECT_TRUE(std::filesystem::is_symlink(naming.FileName(1)));
}

// Stopped at its first ask, the rebuild leaves the folder as it was: no split
// file, no temporary file.
TEST_F(SeriesRepairRunTest, AStopLeavesTheFolderAsItWas) {
    std::filesystem::remove(naming.FileName(1));
    const auto before = Snapshot(dir.path());
    RepairHost host;
    host.stopAfterAsks = 0;
    const SeriesRepair repair = RunRepair(naming.FileName(0), std::nullopt, host);
    EXPECT_EQ(repair.result, RunResult::Stopped);
    EXPECT_TRUE(repair.rebuilt.empty());
    EXPECT_GE(host.asks, 1);
    EXPECT_EQ(Snapshot(dir.path()), before);
}

struct Refusal {
    const char* name;
    const char* path; // given to the repair, in the series' folder
    bool locked;      // a split or join holds the series
    const char* says; // in the refusal; "" for the message of a series in use
};

class SeriesRepairRefusal : public SeriesRepairRunTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SeriesRepairRefusal, ChangesNothing) {
    const Refusal& row = GetParam();
    std::filesystem::remove(naming.FileName(2));
    WriteFile(dir.file("movie.avi.md5"), "");
    std::optional<SeriesLock> lock;
    if (row.locked) lock.emplace(naming.base());
    const auto before = Snapshot(dir.path());
    RepairHost host;
    const SeriesRepair repair = RunRepair(dir.file(row.path), 1, host);
    EXPECT_EQ(repair.result, RunResult::Refused);
    if (row.locked) {
        EXPECT_EQ(repair.message, SeriesInUseMessage(naming.base()));
    } else {
        EXPECT_NE(repair.message.find(row.says), std::string::npos) << repair.message;
    }
    EXPECT_TRUE(repair.rebuilt.empty());
    EXPECT_TRUE(repair.written.empty());
    EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SeriesRepairRefusal,
    ::testing::Values(Refusal{"InUse", "movie.avi.0000", true, ""},
                      Refusal{"NotOfASeries", "movie.avi", false, "is neither a series' checksum file"},
                      Refusal{"AnotherCheckFile", "movie.avi.md5", false, "records no recovery files"},
                      Refusal{"NoSuchSeries", "film.0000", false, "has no checksum file"}),
    RowName());
