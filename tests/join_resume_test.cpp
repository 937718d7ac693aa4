// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A join with delete that was stopped or killed goes on where it ended when run
// again, wherever that was: while it copied a split file it rebuilt from the
// recovery files, or with a plain list of digests that records no lengths; and
// a join whose finish could not delete the checksum file says so, run after run.
#include "core/join/join_run.h"
#include "core/platform/text_helpers.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"
#include "tests/support/cli_runner.h"
#include "tests/support/recording_host.h"
#include "tests/support/recovery_series.h"
#include "tests/support/row_name.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Appends bytes to a file, as a copy cut short by a kill leaves them.
void append(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file << bytes;
    if (!file) throw std::runtime_error("cannot append to " + path);
}

} // namespace

// How the first join ended.
enum class Ending { Stopped, KilledWithinTheNextCopy };

class JoinResumeTest : public ::testing::Test {
protected:
    TempDir dir;
    SeriesNaming naming{dir.file("movie.avi"), Numbering::FourDigits, 0};
    std::string output = dir.file("joined.avi");
    std::string partial = output + ".partial";

    std::string part(std::int64_t i) const { return naming.FileName(i); }
    JoinOutcome join(RecordingHost& host) { return RunJoin(part(0), output, true, SpeedBufferSize("1x"), host); }
};

// How a resumed join with delete ends before it deletes a split file of its own.
enum class EarlyEnding { StoppedBeforeItsFirstCopy, FailedOnADamagedSplitFile };

class ResumedJoinEndingEarly : public JoinResumeTest, public ::testing::WithParamInterface<EarlyEnding> {};

// NAME.partial holds the only copy of the split files that the first run deleted:
// a second run that ends before it deletes anything keeps it as it was, and a
// third, once the damage is mended, joins the original bytes.
TEST_P(ResumedJoinEndingEarly, KeepsThePartialFileAndTheNextRunFinishes) {
    SeriesRecord record;
    record.sourceName = "movie.avi";
    record.complete = true;
    std::string whole;
    for (std::int64_t i = 0; i < 4; ++i) {
        const std::string bytes = RandomBytes(3000, static_cast<std::uint32_t>(i + 7));
        WriteFile(part(i), bytes);
        record.fileLengths.push_back(3000);
        record.fileHashes.push_back(sha256(bytes));
        whole += bytes;
    }
    record.sourceLength = static_cast<std::int64_t>(whole.size());
    record.sourceHash = sha256(whole);
    WriteFile(ChecksumFileName(naming.base()), ChecksumFileText(record));

    RecordingHost first;
    first.stopAfterYields = 2;
    ASSERT_EQ(join(first).result, RunResult::Stopped) << first.messages.back();
    ASSERT_FALSE(Exists(part(0)));
    ASSERT_FALSE(Exists(part(1)));
    ASSERT_EQ(ReadFile(partial), whole.substr(0, 6000));

    const std::string third = ReadFile(part(2));
    RecordingHost second;
    if (GetParam() == EarlyEnding::StoppedBeforeItsFirstCopy) {
        second.stopAfterYields = 0;
        EXPECT_EQ(join(second).result, RunResult::Stopped) << second.messages.back();
    } else {
        std::string damaged = third;
        damaged[1500] = static_cast<char>(damaged[1500] ^ 0x20);
        WriteFile(part(2), damaged);
        EXPECT_EQ(join(second).result, RunResult::Failed) << second.messages.back();
        EXPECT_NE(second.messages.back().find("'" + part(2) + "' is damaged"), std::string::npos)
            << second.messages.back();
        WriteFile(part(2), third);
    }
    EXPECT_EQ(ReadFile(partial), whole.substr(0, 6000));
    EXPECT_NE(second.messages.back().find("now in '" + partial + "'"), std::string::npos) << second.messages.back();

    RecordingHost last;
    ASSERT_EQ(join(last).result, RunResult::Completed) << last.messages.back();
    EXPECT_EQ(ReadFile(output), whole);
    EXPECT_EQ(ListFolder(dir.path()), std::set<std::string>{"joined.avi"});
}

INSTANTIATE_TEST_SUITE_P(Endings, ResumedJoinEndingEarly,
                         ::testing::Values(EarlyEnding::StoppedBeforeItsFirstCopy,
                                           EarlyEnding::FailedOnADamagedSplitFile),
                         [](const auto& row) {
                             return row.param == EarlyEnding::StoppedBeforeItsFirstCopy ? "StoppedBeforeItsFirstCopy"
                                                                                         : "FailedOnADamagedSplitFile";
                         });

struct RebuiltRow {
    const char* name;
    Ending ending;
};

class StoppedAtARebuiltFile : public JoinResumeTest, public ::testing::WithParamInterface<RebuiltRow> {};

// Split file 2 is missing and rebuilt from the one recovery file; the join ends
// before its copy is whole. Run again, it rebuilds it once more, from the split
// files held in the unfinished joined file and those still there.
TEST_P(StoppedAtARebuiltFile, TheSameJoinFinishesIt) {
    RecoverySeries series;
    ASSERT_NO_THROW(series = MakeRecoverySeries(naming, {3000, 3000, 3000, 3000, 1700}, 1));
    std::filesystem::remove(part(2));
    RecordingHost first;
    first.stopAfterYields = 2;
    ASSERT_EQ(join(first).result, RunResult::Stopped) << first.messages.back();
    ASSERT_FALSE(Exists(part(0)));
    ASSERT_FALSE(Exists(part(1)));
    ASSERT_EQ(ReadFile(partial), series.whole.substr(0, 6000));
    if (GetParam().ending == Ending::KilledWithinTheNextCopy) append(partial, series.contents[2].substr(0, 1234));

    RecordingHost again;
    ASSERT_EQ(join(again).result, RunResult::Completed) << again.messages.back();
    EXPECT_EQ(ReadFile(output), series.whole);
    EXPECT_EQ(again.messages.back(), "Join Complete! Rebuilt from the recovery files: '" + part(2) + "' (missing).");
    EXPECT_EQ(ListFolder(dir.path()), std::set<std::string>{"joined.avi"});
}

INSTANTIATE_TEST_SUITE_P(Endings, StoppedAtARebuiltFile,
                         ::testing::Values(RebuiltRow{"Stopped", Ending::Stopped},
                                           RebuiltRow{"Killed", Ending::KilledWithinTheNextCopy}),
                         RowName());

struct PlainListRow {
    const char* name;
    std::vector<std::size_t> lengths;
    int joinedBefore; // split files the first join deleted into the unfinished joined file
    Ending ending;
    bool goesOn;      // false: the lengths cannot be found, and the rerun says so
};

class PlainListResumed : public JoinResumeTest, public ::testing::WithParamInterface<PlainListRow> {};

// A series with a plain list of digests, as sha256sum writes it, records no
// lengths: where each split file held in the unfinished joined file ends is
// found from the lengths of the split files left, and proven by its digest.
TEST_P(PlainListResumed, FromTheUnfinishedJoinedFile) {
    const PlainListRow& row = GetParam();
    std::vector<std::string> contents;
    std::string whole, list;
    for (std::size_t i = 0; i < row.lengths.size(); ++i) {
        contents.push_back(RandomBytes(row.lengths[i], static_cast<std::uint32_t>(i + 11)));
        WriteFile(part(static_cast<std::int64_t>(i)), contents.back());
        whole += contents.back();
    }
    const CliResult sums = RunProgram("/bin/sh", {"-c", "sha256sum movie.avi.0*"}, dir.path());
    ASSERT_EQ(sums.status, 0) << sums.err;
    WriteFile(dir.file("movie.avi.sha256"), sums.out);

    RecordingHost first;
    first.stopAfterYields = row.joinedBefore;
    ASSERT_EQ(join(first).result, RunResult::Stopped);
    EXPECT_NE(first.messages.back().find("run the same join again to go on."), std::string::npos)
        << first.messages.back();
    const std::size_t held =
        std::accumulate(row.lengths.begin(), row.lengths.begin() + row.joinedBefore, std::size_t{0});
    ASSERT_EQ(ReadFile(partial), whole.substr(0, held));
    if (row.ending == Ending::KilledWithinTheNextCopy)
        append(partial, contents[static_cast<std::size_t>(row.joinedBefore)].substr(0, 100));
    const std::string left = ReadFile(partial);

    RecordingHost again;
    const JoinOutcome outcome = join(again);
    if (!row.goesOn) {
        EXPECT_EQ(outcome.result, RunResult::Refused);
        EXPECT_EQ(again.messages.back(),
                  "Split files '" + part(0) + "' to '" + part(row.joinedBefore - 1) + "' are gone, and '" + partial +
                      "' does not hold them as far as the lengths of the split files left suggest; the checksum file "
                      "'movie.avi.sha256' does not record their lengths. Nothing was joined.");
        EXPECT_EQ(ReadFile(partial), left);
        for (std::size_t i = static_cast<std::size_t>(row.joinedBefore); i < row.lengths.size(); ++i)
            EXPECT_TRUE(Exists(part(static_cast<std::int64_t>(i)))) << i;
        return;
    }
    ASSERT_EQ(outcome.result, RunResult::Completed) << again.messages.back();
    EXPECT_EQ(ReadFile(output), whole);
    // The list is the user's own and stays.
    EXPECT_EQ(ListFolder(dir.path()), (std::set<std::string>{"joined.avi", "movie.avi.sha256"}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlainListResumed,
    ::testing::Values(
        PlainListRow{"OneOfEqualSizes", {4096, 4096, 4096, 4096, 900}, 1, Ending::Stopped, true},
        PlainListRow{"ThreeOfEqualSizes", {4096, 4096, 4096, 4096, 900}, 3, Ending::Stopped, true},
        PlainListRow{"KilledWithinTheNextCopy", {4096, 4096, 4096, 4096, 900}, 2, Ending::KilledWithinTheNextCopy, true},
        // A split by count gives the first split files one byte more.
        PlainListRow{"RemainderSpreadOverTheFirst", {1001, 1001, 1000, 1000, 1000}, 3, Ending::Stopped, true},
        PlainListRow{"OnlyTheLastLeft", {4096, 4096, 4096, 900}, 3, Ending::Stopped, true},
        PlainListRow{"LengthsThatNothingSuggests", {100, 5000, 70, 3000, 9}, 2, Ending::Stopped, false}),
    RowName());

// A checksum file that cannot be deleted (immutable) is named as the checksum
// file, with exit status 5, both when the join ends and when it is run again
// once everything else is done.
TEST(UndeletableChecksumFileTest, NamedAsWhatItIsRunAfterRun) {
    TempDir dir;
    WriteFile(dir.file("movie.avi"), RandomBytes(20000, 3));
    const std::string original = ReadFile(dir.file("movie.avi"));
    ASSERT_EQ(RunProgram(KESTROVA_CLI, {"split", "movie.avi", "--count", "4", "--quiet"}, dir.path()).status, 0);
    std::filesystem::remove(dir.file("movie.avi"));
    const std::string checksums = dir.file("movie.avi.sha256");
    if (RunProgram("/usr/bin/chattr", {"+i", checksums}, dir.path()).status != 0)
        GTEST_SKIP() << "this file system cannot make a file immutable (chattr +i), or this user may not";
    struct Mutable {
        std::string path;
        ~Mutable() { RunProgram("/usr/bin/chattr", {"-i", path}, "/"); }
    } restore{checksums};

    for (const char* run : {"first", "again"}) {
        SCOPED_TRACE(run);
        const CliResult result =
            RunProgram(KESTROVA_CLI, {"join", "movie.avi.0000", "--delete", "--quiet"}, dir.path());
        EXPECT_EQ(result.status, 5) << result.err;
        EXPECT_EQ(result.out.substr(result.out.find("Join Complete!")),
                  "Join Complete! The checksum file 'movie.avi.sha256' could not be deleted.\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadFile(dir.file("movie.avi")), original);
        EXPECT_EQ(ListFolder(dir.path()), (std::set<std::string>{"movie.avi", "movie.avi.sha256"}));
    }
}
