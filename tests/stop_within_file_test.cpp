// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Stop in the middle of a large split file: the split or join ends before that
// file is done, asking whether to stop at least every kStopCheckBytes, and leaves
// only whole split files behind.
#include "core/join/join_run.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Runs a split, or a join of two 4 MiB split files, against a host that asks to stop once the
// output folder holds a set number of bytes, then checks the result, the messages and what is left
// on disk. The fixture writes the source and makes the output folder; a join row first splits the
// source beside itself, outside the folder being measured. The rows choose split or join, deleting
// or not, and how many split files are whole before the stop. The deleting join is then run again
// to its end.
constexpr std::int64_t kMiB = 1 << 20;
// Several stop checks long.
constexpr std::int64_t kFileLength = 4 * kMiB;

// A host whose Stop is clicked once the folder being written holds `stopAt`
// bytes, and which notes what it holds at each stop check.
class WatchingHost : public RecordingHost {
  public:
    // The folder must exist before the run starts, since listing a missing one throws; SetUp
    // creates it.
    WatchingHost(std::string folder, std::int64_t stopAt)
        : folder_(std::move(folder)), stopAt_(stopAt) {}

    std::vector<std::int64_t> heldAtChecks;

    bool StopRequested() override {
        // Sums the regular files directly in the folder whatever their names, so a file still
        // being written counts as soon as its length grows.
        std::int64_t held = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.is_regular_file()) held += static_cast<std::int64_t>(entry.file_size());
        heldAtChecks.push_back(held);
        // At or above, because the total may jump past the mark between two checks.
        return held >= stopAt_;
    }

    // The most bytes written between two stop checks.
    std::int64_t largestStep() const {
        // A total that shrinks gives a negative difference and is passed over. Totals of 0, 3 and
        // 5 give 3; fewer than two checks give 0.
        std::int64_t largest = 0;
        for (std::size_t i = 1; i < heldAtChecks.size(); ++i)
            largest = std::max(largest, heldAtChecks[i] - heldAtChecks[i - 1]);
        return largest;
    }

  private:
    std::string folder_;
    std::int64_t stopAt_;
};

bool HasTemporaryFile(const std::string& folder) {
    for (const std::string& name : ListFolder(folder))
        if (name.starts_with(".kestrova-") && name.ends_with(".tmp")) return true;
    return false;
}

struct StopRow {
    const char* name;
    bool join;
    bool deleting;
    // Puts the stop mark in the middle of the next file: 0 gives 2097152 bytes, 1 gives 4194304 +
    // 2097152 = 6291456.
    int wholeFiles; // split files done before the one that Stop comes in
};

class StopWithinFileTest : public ::testing::TestWithParam<StopRow> {
  protected:
    // Declared before source and out, which are initialised from it.
    TempDir dir;
    const std::string source = dir.file("src.bin");
    const std::string out = dir.file("out/");
    const std::string bytes = RandomBytes(2 * kFileLength, 7);

    void SetUp() override {
        WriteFile(source, bytes);
        std::filesystem::create_directory(out);
    }

    std::string piece(int i) const {
        return bytes.substr(static_cast<std::size_t>(i * kFileLength),
                            static_cast<std::size_t>(kFileLength));
    }

    RunResult split(const std::string& to, RunHost& host) {
        SplitPlan plan;
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value; a failed
        // plan is reported and the run goes on.
        EXPECT_TRUE(PlanSplit({source, to, SplitMode::ByCount, "", "", "2"}, plan).ok());
        return RunSplit(plan, SpeedBufferSize("5x"), host);
    }
};

TEST_P(StopWithinFileTest, EndsBeforeTheFileIsDoneAndKeepsOnlyWholeSplitFiles) {
    const StopRow& row = GetParam();
    if (row.join) {
        // A host without a stop mark, so that both split files are there for the join.
        RecordingHost splitting;
        ASSERT_EQ(split(source, splitting), RunResult::Completed);
    }
    // Half-way through the split file after the whole ones.
    WatchingHost host(out, row.wholeFiles * kFileLength + kFileLength / 2);

    const RunResult result = row.join ? RunJoin(source + ".0000", out + "joined.bin", row.deleting,
                                                SpeedBufferSize("5x"), host)
                                            .result
                                      : split(out + "src.bin", host);

    EXPECT_EQ(result, RunResult::Stopped);
    EXPECT_LE(host.largestStep(), kStopCheckBytes);
    // Keeps the bound above from passing on nothing: a run with no checks, or a folder that never
    // grew, gives 0.
    EXPECT_GT(host.largestStep(), 0);
    // The file that the stop cut short adds no progress entry.
    EXPECT_EQ(host.progress.size(), static_cast<std::size_t>(row.wholeFiles));
    EXPECT_FALSE(HasTemporaryFile(out));
    EXPECT_FALSE(HasTemporaryFile(dir.path()));
    // Fatal, since messages[0] is read below.
    ASSERT_EQ(host.messages.size(), 1u);
    if (!row.join) {
        EXPECT_EQ(host.messages[0], kSplitStoppedMessage);
        for (int i = 0; i < 2; ++i) {
            const std::string name = out + "src.bin.000" + std::to_string(i);
            EXPECT_EQ(Exists(name), i < row.wholeFiles) << i;
            if (i < row.wholeFiles) {
                EXPECT_EQ(ReadFile(name), piece(i)) << i;
            }
        }
        // The checksum file is expected even after a stop, and says itself that the set is not
        // complete.
        EXPECT_NE(ReadFile(out + "src.bin.sha256").find("# complete: no\n"), std::string::npos);
        return;
    }

    // Joined: split files 0 to wholeFiles - 1, the rest still there.
    for (int i = 0; i < 2; ++i) {
        const std::string name = source + ".000" + std::to_string(i);
        const bool gone = row.deleting && i < row.wholeFiles;
        EXPECT_EQ(Exists(name), !gone) << i;
        if (!gone) {
            EXPECT_EQ(ReadFile(name), piece(i)) << i;
        }
    }
    if (!row.deleting) {
        EXPECT_EQ(host.messages[0], kJoinStoppedMessage);
        // With the split files kept, the joined part is of no further use, so even the whole first
        // piece is dropped.
        EXPECT_EQ(ListFolder(out), std::set<std::string>{});
        return;
    }
    // Written for one whole file before the stop: split file 0 is gone, so the partial file is its
    // remaining copy and must hold exactly that piece, without the bytes of the second. A deleting
    // row with another count needs other names here.
    const std::string partial = out + "joined.bin.partial";
    EXPECT_EQ(ListFolder(out), std::set<std::string>{"joined.bin.partial"});
    EXPECT_EQ(ReadFile(partial), piece(0));
    EXPECT_EQ(host.messages[0], std::string(kJoinStoppedMessage) + " Split file '" + source +
                                    ".0000' is now in '" + partial +
                                    "'; run the same join again to go on.");
    // As the message says.
    RecordingHost again;
    // Starts from .0001 because .0000 no longer exists; the full contents below show that the
    // partial file was taken up.
    EXPECT_EQ(
        RunJoin(source + ".0001", out + "joined.bin", true, SpeedBufferSize("5x"), again).result,
        RunResult::Completed);
    EXPECT_EQ(ReadFile(out + "joined.bin"), bytes);
    EXPECT_FALSE(Exists(partial));
}

INSTANTIATE_TEST_SUITE_P(Runs, StopWithinFileTest,
                         ::testing::Values(StopRow{"SplitInTheFirstFile", false, false, 0},
                                           StopRow{"SplitInTheLastFile", false, false, 1},
                                           StopRow{"JoinInTheLastFile", true, false, 1},
                                           StopRow{"JoinWithDeleteInTheLastFile", true, true, 1}),
                         RowName());

} // namespace
