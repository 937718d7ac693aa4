// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The recovery step of a split run on real files: recovery files computed from
// the source, named and recorded in the one complete checksum file the run
// writes, all under the series' lock; a step that is stopped or fails leaving a
// correct series without them; and the recovery files of an older series
// deleted only when the checksum file the split replaced listed them.
#include "core/platform/file_io.h"
#include "core/recovery/recovery_files.h"
#include "core/series/formats/recovery_record.h"
#include "core/recovery/new_recovery_files.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"
#include "core/split/split_run.h"
#include "tests/support/disk_steps.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Split files of a little over a stripe each, so that computing their recovery
// files asks twice whether to stop.
constexpr std::int64_t kPartBytes = kRecoveryStripeBytes + 4000;

// A RecordingHost that also records the recovery step's progress, can be told
// to stop from a given point on, and runs `during` at each progress report.
class RecoveryHost : public RecordingHost {
  public:
    std::function<bool()> stopWhen = [] { return false; };
    std::function<void()> during;
    std::vector<std::int64_t> recoveryDone;

    bool StopRequested() override { return stopWhen(); }
    void ReportRecovery(std::int64_t done, std::int64_t total) override {
        calls.push_back("ReportRecovery " + std::to_string(done) + " " + std::to_string(total));
        recoveryDone.push_back(done);
        if (during) during();
    }
};

class SplitRunRecoveryTest : public ::testing::Test {
  protected:
    TempDir dir;
    RecoveryHost host;
    std::string source = dir.file("movie.avi");
    std::string base = dir.file("out.avi");
    std::string checksumPath = ChecksumFileName(base);
    std::string bytes = RandomBytes(static_cast<std::size_t>(3 * kPartBytes - 1000), 7);
    SplitPlan plan{3, static_cast<double>(kPartBytes), static_cast<double>(bytes.size()), base, source};

    void SetUp() override { WriteFile(source, bytes); }

    RunResult split(int recoveryFiles) { return RunSplit(plan, SpeedBufferSize("5x"), host, recoveryFiles); }
    std::string recovery(int j) const { return RecoveryFileName(base, j); }

    // An older series' checksum file that lists recovery files 1 and 3, which
    // are there with the bytes it lists.
    void plantOlderSeries() {
        std::string text;
        for (const int j : {1, 3}) {
            const std::string older = "older recovery file " + std::to_string(j);
            WriteFile(recovery(j), older);
            text += sha256(older) + "  out.avi.recovery" + std::to_string(j) + "\n";
        }
        WriteFile(checksumPath, text);
    }

    std::set<std::string> splitFolder() const {
        return {"movie.avi", "out.avi.0000", "out.avi.0001", "out.avi.0002", "out.avi.sha256"};
    }

    // The series as its checksum file records it now.
    SeriesChecksums readSeries() const {
        SeriesChecksums checks;
        const auto why = ReadSeriesChecksums(ReadFile(checksumPath), PlannedNaming(plan), "out.avi.sha256", checks);
        EXPECT_FALSE(why) << *why;
        return checks;
    }
};

} // namespace

// The recovery files are named and recorded within the run: the complete
// checksum file is written once, after they have their names, and records
// them; the one stale recovery file is deleted and said so.
TEST_F(SplitRunRecoveryTest, RecoveryFilesAreRecordedInTheOneCompleteChecksumFile) {
    plantOlderSeries();
    DiskSteps steps;
    ASSERT_EQ(split(2), RunResult::Completed) << host.messages.back();
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "Split Complete! 2 recovery files written: 'out.avi.recovery1' to "
                                 "'out.avi.recovery2'. The recovery file 'out.avi.recovery3' of an "
                                 "older split was deleted."});
    auto expected = splitFolder();
    expected.insert({"out.avi.recovery1", "out.avi.recovery2"});
    EXPECT_EQ(ListFolder(dir.path()), expected);

    // The incomplete one when the split begins, the complete one at its end.
    EXPECT_EQ(steps.count(DiskStep::Kind::Rename, checksumPath), 2u);
    std::size_t last = 0;
    for (std::size_t i = 0; i < steps.steps.size(); ++i)
        if (steps.steps[i].kind == DiskStep::Kind::Rename && steps.steps[i].path == checksumPath) last = i;
    EXPECT_LT(steps.find(DiskStep::Kind::Rename, recovery(2)), last);

    const std::string text = ReadFile(checksumPath);
    const SeriesChecksums checks = readSeries();
    ASSERT_TRUE(checks.record && checks.record->complete);
    std::optional<RecoveryRecord> read;
    ASSERT_FALSE(ReadRecoveryRecord(text, checks, "out.avi.sha256", read));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layout.recoveryFiles, 2);
    EXPECT_EQ(read->layout.shardSize, kPartBytes);
    for (int j = 1; j <= 2; ++j)
        EXPECT_EQ(read->fileHashes[static_cast<std::size_t>(j - 1)], sha256(ReadFile(recovery(j))));

    // Computed from the source, they rebuild the split files it was cut into.
    const SeriesNaming naming = PlannedNaming(plan);
    std::filesystem::remove(naming.FileName(0));
    std::filesystem::remove(naming.FileName(2));
    const auto check = CheckRecoveryFiles(naming, *read);
    auto rebuilt = RebuildSplitFiles(naming, *checks.record, *read, check, {}, SeriesTag(base));
    ASSERT_TRUE(rebuilt.files) << rebuilt.refusal;
    rebuilt.files->PutInPlace(naming);
    EXPECT_EQ(ReadFile(naming.FileName(0)) + ReadFile(naming.FileName(1)) + ReadFile(naming.FileName(2)), bytes);
}

// Another run of the series started while the recovery files are computed is
// refused, and the lock is still held while they take their names: the split
// holds it throughout.
TEST_F(SplitRunRecoveryTest, ARunStartedDuringTheRecoveryStepIsRefusedAsInUse) {
    std::vector<std::string> refusals;
    host.during = [&] {
        if (!refusals.empty()) return;
        RecordingHost other;
        EXPECT_EQ(RunSplit(plan, SpeedBufferSize("1x"), other, 1), RunResult::Refused);
        refusals = other.messages;
    };
    std::optional<bool> lockedWhileNamed;
    // The watcher is called one step at a time: it only looks at the lock.
    DiskSteps steps([&](const DiskStep& step) {
        if (step.kind == DiskStep::Kind::Rename && step.path == recovery(1)) lockedWhileNamed = LockedByARun(base);
        return 0;
    });
    ASSERT_EQ(split(1), RunResult::Completed) << host.messages.back();
    EXPECT_EQ(refusals, std::vector<std::string>{SeriesInUseMessage(base)});
    EXPECT_EQ(lockedWhileNamed, std::optional<bool>(true));
    EXPECT_TRUE(Exists(recovery(1)));
    EXPECT_FALSE(LockedByARun(base));
}

struct StopRow {
    const char* name;
    std::size_t stripesBeforeStop; // recovery stripes computed before the stop is seen
};

class SplitRunRecoveryStopTest : public SplitRunRecoveryTest, public ::testing::WithParamInterface<StopRow> {};

// Stopped before the first stripe of the recovery files or after it: the split
// files whole, a complete checksum file without recovery lines, no recovery
// file and no temporary file, the older series' listed recovery files gone,
// "Split Stopped!" saying so.
TEST_P(SplitRunRecoveryStopTest, AStopLeavesTheSplitWithoutRecoveryFiles) {
    plantOlderSeries();
    // The split files' own stop points are all behind once the last one's progress is reported.
    host.stopWhen = [&] {
        const bool copied = !host.progress.empty() && host.progress.back().second == 100;
        return copied && host.recoveryDone.size() >= GetParam().stripesBeforeStop;
    };
    const RunResult result = split(2);
    EXPECT_EQ(result, RunResult::Stopped);
    EXPECT_EQ(host.recoveryDone.size(), GetParam().stripesBeforeStop);
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "Split Stopped! The split files are whole and their checksum file "
                                 "lists them, without recovery files. The recovery files "
                                 "'out.avi.recovery1' and 'out.avi.recovery3' of an older split were deleted."});
    EXPECT_EQ(ListFolder(dir.path()), splitFolder());
    const SeriesChecksums checks = readSeries();
    ASSERT_TRUE(checks.record);
    EXPECT_TRUE(checks.record->complete);
    EXPECT_EQ(ReadFile(PlannedNaming(plan).FileName(1)), bytes.substr(kPartBytes, kPartBytes));
    EXPECT_EQ(ReadFile(checksumPath).find("recovery"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stops, SplitRunRecoveryStopTest,
                         ::testing::Values(StopRow{"BeforeTheFirstStripe", 0}, StopRow{"AfterOneStripe", 1}),
                         RowName());

// A recovery file that cannot take its name fails the recovery step alone: the
// split files and a complete checksum file stay, without recovery files, and
// the run says why.
TEST_F(SplitRunRecoveryTest, ARecoveryStepThatFailsLeavesACorrectSeries) {
    std::filesystem::create_directory(recovery(1));
    WriteFile(recovery(1) + "/keep", "x");
    EXPECT_EQ(split(1), RunResult::Failed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].starts_with("The recovery files could not be written (")) << host.messages[0];
    EXPECT_TRUE(host.messages[0].ends_with(
        "). The split files are whole and their checksum file lists them, without recovery files."))
        << host.messages[0];
    auto expected = splitFolder();
    expected.insert("out.avi.recovery1");
    EXPECT_EQ(ListFolder(dir.path()), expected);
    EXPECT_EQ(ReadFile(recovery(1) + "/keep"), "x");
    const SeriesChecksums checks = readSeries();
    ASSERT_TRUE(checks.record);
    EXPECT_TRUE(checks.record->complete);
    EXPECT_EQ(ReadFile(checksumPath).find("recovery"), std::string::npos);
}
