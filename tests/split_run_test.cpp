// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/series_checksums.h"
#include "core/split/split_run.h"
#include "tests/support/locked.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include "tests/support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;

// Checks RunSplit on hand-made plans, through the files it leaves and the calls its host records.
// planFor fills the source with new bytes and returns a plan for them, run carries the plan out,
// and the tests compare part files with slices of bytes and recorded calls with expected lists.
// Source, bytes and host are shared state, so a test that splits twice under the one base name
// resets the host in between and compares with the newer bytes only.
class SplitRunTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingHost host;
    std::string source = dir.file("movie.avi");
    std::string base = dir.file("out.avi");
    std::string bytes;

    // Overwrites source and bytes at each call. count and partSize are taken as given, not checked
    // against length, which lets a test build plans with empty ranges.
    SplitPlan planFor(std::size_t length, double count, double partSize) {
        bytes = RandomBytes(length);
        WriteFile(source, bytes);
        return SplitPlan{count, partSize, static_cast<double>(length), base, source};
    }

    std::string part(std::int64_t i) const { return SplitFileName(base, i); }

    // Drops the RunResult; tests that need it call RunSplit directly.
    void run(const SplitPlan& plan) { RunSplit(plan, SpeedBufferSize("1x"), host); }

    // The calls that close a completed or stopped run, in order; a failed copy ends with
    // EndApplication instead.
    std::vector<std::string> endingWith(const char* message) const {
        return {"ClearInputs", std::string("ShowMessage ") + message, "CloseWindow"};
    }
    // n must not exceed the number of recorded calls, or the range would start before the vector.
    std::vector<std::string> lastCalls(std::size_t n) const {
        return {host.calls.end() - static_cast<std::ptrdiff_t>(n), host.calls.end()};
    }
};

struct RangeRow {
    const char* name;
    std::size_t length;
    double count;
    double partSize;
    // Expected lengths in index order; they must add up to length, which the test checks.
    std::vector<std::size_t> partLengths;
};

class SplitRangesTest : public SplitRunTest, public ::testing::WithParamInterface<RangeRow> {};

TEST_P(SplitRangesTest, EachSplitFileHoldsItsRange) {
    const RangeRow& row = GetParam();
    run(planFor(row.length, row.count, row.partSize));
    std::size_t offset = 0;
    for (std::size_t i = 0; i < row.partLengths.size(); ++i) {
        EXPECT_EQ(ReadFile(part(static_cast<std::int64_t>(i))), bytes.substr(offset, row.partLengths[i])) << i;
        offset += row.partLengths[i];
    }
    EXPECT_EQ(offset, row.length);
    EXPECT_FALSE(Exists(part(static_cast<std::int64_t>(row.partLengths.size()))));
    EXPECT_EQ(host.messages, std::vector<std::string>{kSplitCompleteMessage});
}

// Each boundary is index times partSize, rounded to the nearest whole byte, with halves going to
// the even number. Ten bytes in three have boundaries at 3.33 and 6.67, so 3 and 7, which gives
// lengths 3, 4 and 3. A boundary at 2.5 becomes 2 and one at 3.5 becomes 4. The last file runs to
// the planned end of the source whatever partSize says: in the final row it takes 128009 bytes,
// not 64000.
INSTANTIATE_TEST_SUITE_P(
    Plans, SplitRangesTest,
    ::testing::Values(RangeRow{"BySize1KB", 2500, 3, 1024, {1024, 1024, 452}},
                      RangeRow{"TenIntoThree", 10, 3, 10.0 / 3, {3, 4, 3}},
                      RangeRow{"FiveIntoTwoHalfGoesDown", 5, 2, 2.5, {2, 3}},
                      RangeRow{"SevenIntoTwoHalfGoesUp", 7, 2, 3.5, {4, 3}},
                      RangeRow{"FiveIntoFive", 5, 5, 1, {1, 1, 1, 1, 1}},
                      RangeRow{"WholeBuffersAndRemainder", 3 * 64000 + 9, 2, 64000, {64000, 2 * 64000 + 9}}),
    kestrova::testing::RowName());

TEST_F(SplitRunTest, ReportsProgressAndYieldsAfterEachFileThenEnds) {
    run(planFor(30, 3, 10));
    // No YieldToEvents follows the report of the last file; the run goes straight to its closing
    // calls.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ReportProgress 1/3 33", "YieldToEvents",
                                                    "ReportProgress 2/3 67", "YieldToEvents",
                                                    "ReportProgress 3/3 100", "ClearInputs",
                                                    "ShowMessage Split Complete!", "CloseWindow"}));
}

TEST_F(SplitRunTest, EightFilesPercents) {
    run(planFor(80, 8, 10));
    std::vector<int> percents;
    for (const auto& [text, percent] : host.progress) percents.push_back(percent);
    // Halves go to the even number here too: 12.5 gives 12, 37.5 gives 38, 62.5 gives 62 and 87.5
    // gives 88.
    EXPECT_EQ(percents, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
    EXPECT_EQ(host.progress.front().first, "1/8");
    EXPECT_EQ(host.progress.back().first, "8/8");
}

TEST_F(SplitRunTest, StopBeforeFirstFileWritesNothing) {
    host.stopAfterYields = 0;
    run(planFor(30, 3, 10));
    EXPECT_FALSE(Exists(part(0)));
    EXPECT_EQ(host.calls, endingWith(kSplitStoppedMessage));
}

TEST_F(SplitRunTest, StopDuringFirstOfThreeKeepsFileZero) {
    // The single yield comes after file 0 is written, so the stop is seen before file 1 and file 0
    // stays whole.
    host.stopAfterYields = 1;
    run(planFor(30, 3, 10));
    EXPECT_EQ(ReadFile(part(0)), bytes.substr(0, 10));
    EXPECT_FALSE(Exists(part(1)));
    EXPECT_EQ(host.progress.size(), 1u);
    EXPECT_EQ(lastCalls(3), endingWith(kSplitStoppedMessage));
}

// The last split file is no exception: a stop before it leaves it unwritten.
TEST_F(SplitRunTest, StopBeforeTheLastFileKeepsTheOnesBefore) {
    host.stopAfterYields = 1;
    run(planFor(20, 2, 10));
    EXPECT_EQ(ReadFile(part(0)), bytes.substr(0, 10));
    EXPECT_FALSE(Exists(part(1)));
    EXPECT_EQ(host.progress.size(), 1u);
    EXPECT_EQ(lastCalls(3), endingWith(kSplitStoppedMessage));
}

TEST_F(SplitRunTest, FailedCopyEndsApplicationWithoutResult) {
    // More split files than bytes: split file 1 gets an empty range.
    EXPECT_THROW(run(planFor(3, 5, 0.6)), ApplicationEnded);
    // Boundaries fall at 0.6 and 1.2, both rounded to 1: file 0 holds one byte and file 1 would
    // run from 1 to 1. The failure leaves file 0 in place.
    EXPECT_EQ(ReadFile(part(0)), bytes.substr(0, 1));
    EXPECT_FALSE(Exists(part(1)));
    EXPECT_EQ(host.messages, std::vector<std::string>{kSplitCopyFailedMessage});
    EXPECT_EQ(host.calls.back(), "EndApplication");
}

TEST_F(SplitRunTest, EmptySourceIntoTwoFailsBeforeAnyFile) {
    EXPECT_THROW(run(planFor(0, 2, 0)), ApplicationEnded);
    EXPECT_FALSE(Exists(part(0)));
}

TEST_F(SplitRunTest, LastFileEndsAtPlannedLengthEvenIfSourceGrew) {
    SplitPlan plan = planFor(25, 3, 10);
    WriteFile(source, bytes + "extra");
    run(plan);
    // The third range starts at 20 and stops at the planned 25, so the five added bytes stay out.
    EXPECT_EQ(ReadFile(part(2)), bytes.substr(20));
}

// Shorter than planned: the split says so, not that a read failed, and writes nothing.
TEST_F(SplitRunTest, SourceThatShrankFailsNamingIt) {
    SplitPlan plan = planFor(25, 3, 10);
    WriteFile(source, bytes.substr(0, 15));
    EXPECT_EQ(RunSplit(plan, SpeedBufferSize("1x"), host), RunResult::Failed);
    EXPECT_EQ(host.messages, std::vector<std::string>{SourceChangedMessage(source, SourceChange::Shorter)});
    EXPECT_FALSE(Exists(part(0)));
    EXPECT_FALSE(Exists(ChecksumFileName(base)));
}

TEST(SplitFileNameTest, IndexWithAtLeastFourDigits) {
    // Zeros pad up to four digits; a longer index is kept whole, not cut.
    EXPECT_EQ(SplitFileName("/d/movie.avi", 0), "/d/movie.avi.0000");
    EXPECT_EQ(SplitFileName("/d/movie.avi", 10000), "/d/movie.avi.10000");
}

// An older, longer series of the same name: once the new one is complete, its
// split files beyond the new ones go, so that `cat out.avi.0*` or a join of copies
// gives the new file. Only regular files of the series' next names, each not the
// source itself, up to the first missing one.
struct OlderSeriesRow {
    const char* name;
    Numbering numbering;
    // Runs between the two splits; null leaves the older files as they are. A plain function
    // pointer takes only lambdas without captures, hence the parameters.
    void (*meddle)(const SeriesNaming& naming, const std::string& source); // after the older split
    // Positions count from 0 whatever the numbering: position 3 is 0003 with four digits and 004
    // with three.
    std::vector<std::int64_t> kept;                                         // older positions still there
    const char* note;
};

class OlderSeriesTest : public SplitRunTest, public ::testing::WithParamInterface<OlderSeriesRow> {};

TEST_P(OlderSeriesTest, ItsLaterSplitFilesGoOnceTheNewSeriesIsComplete) {
    const OlderSeriesRow& row = GetParam();
    SplitPlan older = planFor(50, 5, 10);
    older.PartNumbering = row.numbering;
    run(older);
    const SeriesNaming naming = PlannedNaming(older);
    if (row.meddle) row.meddle(naming, source);
    // Drops the older run's messages, so that only the newer run's are compared below.
    host = RecordingHost();

    SplitPlan newer = planFor(30, 3, 10);
    newer.PartNumbering = row.numbering;
    run(newer);

    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kSplitCompleteMessage) + row.note});
    EXPECT_EQ(ReadFile(naming.FileName(0)) + ReadFile(naming.FileName(1)) + ReadFile(naming.FileName(2)), bytes);
    // The older split wrote positions 0 to 4; 5 is included for the row that plants a file there.
    for (std::int64_t i = 3; i < 6; ++i) {
        const bool kept = std::find(row.kept.begin(), row.kept.end(), i) != row.kept.end();
        // symlink_status looks at the link itself; status would follow it and report on the
        // target.
        EXPECT_EQ(std::filesystem::symlink_status(naming.FileName(i)).type() != std::filesystem::file_type::not_found,
                  kept)
            << naming.FileName(i);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Older, OlderSeriesTest,
    ::testing::Values(
        OlderSeriesRow{"FourDigits", Numbering::FourDigits, nullptr, {},
                       " 2 split files of an older split, 'out.avi.0003' to 'out.avi.0004', were deleted."},
        OlderSeriesRow{"ThreeDigits", Numbering::ThreeDigits, nullptr, {},
                       " 2 split files of an older split, 'out.avi.004' to 'out.avi.005', were deleted."},
        OlderSeriesRow{"StopsAtTheFirstMissing", Numbering::FourDigits,
                       [](const SeriesNaming& n, const std::string&) {
                           // The gap at 4 ends the search, so the file at 5 is not reached and
                           // only 3 is deleted.
                           std::filesystem::remove(n.FileName(4));
                           WriteFile(n.FileName(5), "not next");
                       },
                       {5},
                       " 1 split file of an older split, 'out.avi.0003', was deleted."},
        OlderSeriesRow{"StopsAtALink", Numbering::FourDigits,
                       [](const SeriesNaming& n, const std::string& source) {
                           // Position 4 is still a regular file but stays too, because the search
                           // ends at the link in 3.
                           std::filesystem::remove(n.FileName(3));
                           std::filesystem::create_symlink(source, n.FileName(3));
                       },
                       {3, 4},
                       ""},
        OlderSeriesRow{"StopsAtAFolder", Numbering::ThreeDigits,
                       [](const SeriesNaming& n, const std::string&) {
                           std::filesystem::remove(n.FileName(3));
                           std::filesystem::create_directory(n.FileName(3));
                       },
                       {3, 4},
                       ""},
        OlderSeriesRow{"StopsAtTheSourceByAnotherName", Numbering::FourDigits,
                       [](const SeriesNaming& n, const std::string& source) {
                           // A hard link is a regular file, so its type cannot tell it apart; it
                           // has to be recognised as the same file as the source.
                           std::filesystem::remove(n.FileName(3));
                           std::filesystem::create_hard_link(source, n.FileName(3));
                       },
                       {3, 4},
                       ""}),
    kestrova::testing::RowName());

// Only a complete split replaces a series: a stopped one leaves the older files.
TEST_F(SplitRunTest, StoppedSplitKeepsTheOlderSeriesFiles) {
    run(planFor(50, 5, 10));
    host = RecordingHost();
    host.stopAfterYields = 1;
    run(planFor(30, 3, 10));
    EXPECT_EQ(host.messages, std::vector<std::string>{kSplitStoppedMessage});
    // Starts at 1 because the stopped run had already replaced file 0 with its own.
    for (std::int64_t i = 1; i < 5; ++i) EXPECT_TRUE(Exists(part(i))) << i;
}

// One that cannot be deleted is named, with what to do; the split is complete all the same.
TEST_F(SplitRunTest, OlderSplitFileThatCannotBeDeletedIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file that cannot be deleted";
    run(planFor(50, 5, 10));
    host = RecordingHost();
    // Taken after the older split, which had to write this file, and destroyed at the end of the
    // test body, before the fixture's folder.
    Locked lock(part(4));
    if (!lock.active()) GTEST_SKIP() << "no way to lock a file here";
    EXPECT_EQ(RunSplit(planFor(30, 3, 10), SpeedBufferSize("1x"), host), RunResult::Completed);
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "Split Complete! 1 split file of an older split, 'out.avi.0003', was deleted. "
                                 "'out.avi.0004', a split file of an older split, could not be deleted (Operation "
                                 "not permitted); delete it before you join copies of these split files."});
    EXPECT_FALSE(Exists(part(3)));
    EXPECT_TRUE(Exists(part(4)));
}
