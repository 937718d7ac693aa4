// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/join/join_run.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"
#include "tests/support/locked.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

// Runs RunJoin on small split files in a temporary folder and checks the joined bytes, the files
// left behind and the calls made on the host. The fixture keeps every split file's contents in
// memory, so expected output can be built after a join with delete has removed the files. A test
// writes its series, sets the host's answers and stop point, then calls join, which reads the
// current output path and records into the shared host. One parameterized group aims the output at
// a split file of the same series, and a last test covers PartExists alone.
class JoinRunTest : public ::testing::Test {
protected:
    // Stays ahead of series and output, whose initializers call it; members are initialized in the
    // order they are declared.
    TempDir dir;
    RecordingHost host;
    std::string series = dir.file("movie.avi.");
    std::string output = dir.file("joined.avi");
    std::vector<std::string> parts; // contents by index

    std::string part(int i) const { return series + PartIndexText(i); }

    // Writes split files with the given lengths, index 0000 on.
    void makeSeries(const std::vector<std::size_t>& lengths) {
        // Each file gets its own seed, so two files of equal length still differ and a wrong order
        // shows in the joined bytes. Contents are appended to parts while files are written from
        // index 0000, so a second call in one test would put the two out of step.
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            parts.push_back(RandomBytes(lengths[i], static_cast<std::uint32_t>(i + 1)));
            WriteFile(part(static_cast<int>(i)), parts.back());
        }
    }
    // The joined file expected from the first n split files; n must not exceed parts.size(), as
    // the indexing is unchecked.
    std::string firstParts(std::size_t n) const {
        std::string all;
        for (std::size_t i = 0; i < n; ++i) all += parts[i];
        return all;
    }
    // An empty first stands for split file 0. The output member is read at call time, so a test
    // may point it elsewhere beforehand.
    JoinOutcome join(bool deleteSplitFiles, const std::string& first = "") {
        return RunJoin(first.empty() ? part(0) : first, output, deleteSplitFiles, SpeedBufferSize("1x"), host);
    }
    // Compares the whole list of calls, so a refusal that first asked to replace a file or cleared
    // the inputs would fail here too.
    void expectRefusedWith(const std::string& message) {
        EXPECT_EQ(host.calls, (std::vector<std::string>{"ShowMessage " + message, "CloseWindow"}));
    }
};

TEST_F(JoinRunTest, EightFilesKeptWithProgressAndEnding) {
    makeSeries({100, 64000, 64001, 1, 5000, 7, 130000, 3});
    const JoinOutcome outcome = join(false);
    EXPECT_EQ(outcome.result, RunResult::Completed);
    EXPECT_EQ(ReadFile(output), firstParts(8));
    // Percentages are rounded to the nearest whole number, with halves going to the even one: 1/8
    // is 12.5 and gives 12, while 3/8 is 37.5 and gives 38.
    const std::vector<std::pair<std::string, int>> expected = {{"1/8", 12}, {"2/8", 25}, {"3/8", 38}, {"4/8", 50},
                                                               {"5/8", 62}, {"6/8", 75}, {"7/8", 88}, {"8/8", 100}};
    EXPECT_EQ(host.progress, expected);
    EXPECT_EQ(host.yields, 8);
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 3, host.calls.end()),
              (std::vector<std::string>{"ClearInputs", "ShowMessage Join Complete!", "CloseWindow"}));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(Exists(part(i)));
}

TEST_F(JoinRunTest, EightFilesDeleted) {
    makeSeries({100, 64000, 64001, 1, 5000, 7, 130000, 3});
    EXPECT_EQ(join(true).result, RunResult::Completed);
    EXPECT_EQ(ReadFile(output), firstParts(8));
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(Exists(part(i))) << i;
    EXPECT_EQ(host.messages, std::vector<std::string>{kJoinCompleteMessage});
}

TEST_F(JoinRunTest, ChosenFileFiveStillJoinsFromZero) {
    makeSeries({10, 20, 30, 40, 50, 60});
    // Starting at split file 5 would give only the last 60 bytes; the expected 210 are all six
    // files from index 0000.
    join(false, part(5));
    EXPECT_EQ(ReadFile(output), firstParts(6));
}

TEST_F(JoinRunTest, EmptySplitFileInTheMiddle) {
    // A length of zero must not be taken for the end of the series: the file still counts in the
    // total of 3 and the 30 bytes after it are joined.
    makeSeries({10, 0, 30});
    join(false);
    EXPECT_EQ(ReadFile(output), firstParts(3));
    EXPECT_EQ(host.progress.back().first, "3/3");
}

TEST_F(JoinRunTest, StopBeforeFirstCopyTouchesNothing) {
    makeSeries({10, 20, 30});
    WriteFile(output, "old contents");
    // Zero yields allowed means the stop comes before a byte is copied. Replacing was already
    // agreed to, so only the stop keeps the old contents in place.
    host.stopAfterYields = 0;
    host.replaceAnswer = true;
    EXPECT_EQ(join(true).result, RunResult::Stopped);
    EXPECT_EQ(ReadFile(output), "old contents");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Exists(part(i)));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ConfirmReplace " + output, "ClearInputs",
                                                    "ShowMessage Join Stopped!", "CloseWindow"}));
}

// The split files already deleted are in the unfinished joined file, under a name
// that says so; without a checksum file that records them, a rerun cannot check
// it and touches nothing.
TEST_F(JoinRunTest, StopDuringThirdOfEightKeepsThePartialFileAndNamesIt) {
    makeSeries({10, 20, 30, 40, 50, 60, 70, 80});
    host.stopAfterYields = 3;
    EXPECT_EQ(join(true).result, RunResult::Stopped);
    const std::string partial = output + ".partial";
    EXPECT_FALSE(Exists(output));
    EXPECT_EQ(ReadFile(partial), firstParts(3));
    // Three yields let files 0 to 2 be copied and deleted, 10 + 20 + 30 = 60 bytes now held only
    // in the partial file; files 3 to 7 are still there.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Exists(part(i)), i >= 3) << i;
    EXPECT_EQ(host.progress.back().first, "3/8");
    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kJoinStoppedMessage) + " Split files '" + part(0) +
                                                      "' to '" + part(2) + "' are now in '" + partial +
                                                      "'; add the split files after them to its end to finish it."});

    // A new host is needed because the first one still carries its stop setting and its recorded
    // messages.
    RecordingHost again;
    EXPECT_EQ(RunJoin(part(3), output, true, SpeedBufferSize("1x"), again).result, RunResult::Refused);
    EXPECT_EQ(again.messages, std::vector<std::string>{"Split file '" + part(0) + "' not found. '" + partial +
                                                       "' holds the split files that an interrupted join with delete "
                                                       "moved into it; without a checksum line for each of them it "
                                                       "cannot be checked to go on. Nothing was joined."});
    EXPECT_EQ(ReadFile(partial), firstParts(3));
    for (int i = 3; i < 8; ++i) EXPECT_TRUE(Exists(part(i))) << i;
}

// Without the delete option nothing is lost by stopping: no joined file appears.
TEST_F(JoinRunTest, StopWithoutDeleteLeavesNoJoinedFile) {
    makeSeries({10, 20, 30});
    host.stopAfterYields = 1;
    EXPECT_EQ(join(false).result, RunResult::Stopped);
    EXPECT_EQ(host.messages, std::vector<std::string>{kJoinStoppedMessage});
    // The full folder listing also rules out a leftover partial file, which checking the output
    // path alone would miss.
    EXPECT_EQ(ListFolder(dir.path()), (std::set<std::string>{"movie.avi.0000", "movie.avi.0001", "movie.avi.0002"}));
}

TEST_F(JoinRunTest, LongerOldOutputIsCut) {
    makeSeries({10, 20});
    // The old file has 1000 bytes and the new one 30, so writing over it without cutting it would
    // leave 970 old bytes at the end.
    WriteFile(output, std::string(1000, 'x'));
    host.replaceAnswer = true;
    join(false);
    EXPECT_EQ(ReadFile(output), firstParts(2));
}

TEST_F(JoinRunTest, OldOutputStaysWholeAfterAStop) {
    makeSeries({10, 20, 30});
    WriteFile(output, std::string(1000, 'x'));
    host.replaceAnswer = true;
    // The stop comes after one copy, when joined bytes exist already; the old output must not have
    // received them.
    host.stopAfterYields = 1;
    join(false);
    EXPECT_EQ(ReadFile(output), std::string(1000, 'x'));
}

TEST_F(JoinRunTest, NoFileZeroIsRefused) {
    WriteFile(part(1), "one");
    EXPECT_EQ(join(true).result, RunResult::Refused);
    expectRefusedWith("Split file '" + part(0) + "' not found. Nothing was joined.");
    EXPECT_FALSE(Exists(output));
    EXPECT_TRUE(Exists(part(1)));
}

TEST_F(JoinRunTest, GapInSeriesIsRefused) {
    makeSeries({10, 20, 30, 40});
    // File 3 still exists after the hole, which tells a gap from a series that simply ends. Delete
    // is on, so the check must come before files 0 and 1 are copied and removed.
    std::filesystem::remove(part(2));
    EXPECT_EQ(join(true).result, RunResult::Refused);
    expectRefusedWith("Split file '" + part(2) + "' is missing, but later split files exist. Nothing was joined.");
    EXPECT_FALSE(Exists(output));
    for (int i : {0, 1, 3}) EXPECT_TRUE(Exists(part(i)));
}

TEST_F(JoinRunTest, SeriesThatEndsIsJoinedDespiteLookalikeNames) {
    makeSeries({10, 20});
    // The series ends at 0001. Were any of these taken for a later split file, the join would be
    // refused as having a gap; the last entry is a folder whose name is a valid index.
    for (const char* lookalike : {"0003.bak", "00003", "10000", "000x", "0003/"}) {
        std::string name = series + lookalike;
        if (name.ends_with('/')) std::filesystem::create_directory(name);
        else WriteFile(name, "not a split file");
    }
    EXPECT_EQ(join(false).result, RunResult::Completed);
    EXPECT_EQ(ReadFile(output), firstParts(2));
}

struct SameFileRow {
    const char* name;
    // The output path to use for `split`, a split file in `folder`.
    std::string (*outputFor)(const std::string& split, const std::string& folder);
    // Rows that leave this out use the middle file; the first and last are set explicitly so that
    // both ends of the series are compared with the output as well.
    int index = 1; // which of the three split files it is
};

class JoinOntoSplitFileTest : public JoinRunTest, public ::testing::WithParamInterface<SameFileRow> {};

TEST_P(JoinOntoSplitFileTest, IsRefusedWithNothingChanged) {
    makeSeries({10, 20, 30});
    const int index = GetParam().index;
    // Must follow makeSeries, since a hard link can only be made to a file that exists.
    output = GetParam().outputFor(part(index), dir.path());
    EXPECT_EQ(join(true).result, RunResult::Refused);
    ASSERT_EQ(host.messages.size(), 1u);
    // The message has to give the split file's own name in the series, even when the output was
    // given as a link or in another spelling.
    EXPECT_NE(host.messages[0].find("is the split file '" + part(index) + "'"), std::string::npos) << host.messages[0];
    EXPECT_EQ(host.calls.back(), "CloseWindow");
    // Contents are compared, not mere existence, because opening the output for writing could
    // empty the split file while leaving it in place.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(part(i)), parts[static_cast<std::size_t>(i)]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, JoinOntoSplitFileTest,
    ::testing::Values(
        SameFileRow{"SamePath", [](const std::string& split, const std::string&) { return split; }},
        SameFileRow{"OtherSpelling",
                    [](const std::string& split, const std::string& folder) {
                        // A folder of /tmp/x/ gives /tmp/x/./movie.avi.0001: a different string
                        // for the same file, so comparing the texts of the paths is not enough.
                        return folder + "./" + std::filesystem::path(split).filename().string();
                    }},
        SameFileRow{"SymbolicLink",
                    [](const std::string& split, const std::string& folder) {
                        std::filesystem::create_symlink(split, folder + "link.avi");
                        return folder + "link.avi";
                    }},
        SameFileRow{"HardLink",
                    [](const std::string& split, const std::string& folder) {
                        // A hard link is a second name for the same file, with no link to resolve,
                        // so only the file's identity reveals the match.
                        std::filesystem::create_hard_link(split, folder + "link.avi");
                        return folder + "link.avi";
                    }},
        SameFileRow{"FirstSplitFile", [](const std::string& split, const std::string&) { return split; }, 0},
        SameFileRow{"LastSplitFile", [](const std::string& split, const std::string&) { return split; }, 2},
        SameFileRow{"LinkToTheLastSplitFile",
                    [](const std::string& split, const std::string& folder) {
                        std::filesystem::create_symlink(split, folder + "link.avi");
                        return folder + "link.avi";
                    },
                    2}),
    RowName());

TEST_F(JoinRunTest, UndeletableSplitFilesAreNamedAndTheJoinGoesOn) {
    makeSeries({10, 20, 30, 40, 50});
    // Keeps the Locked objects alive until the test body ends, which is after the join and before
    // the fixture's folder is destroyed.
    std::vector<std::unique_ptr<Locked>> locks;
    for (int i : {0, 2, 3, 4}) {
        locks.push_back(std::make_unique<Locked>(part(i)));
        if (!locks.back()->active()) GTEST_SKIP() << "no way to lock a file here";
    }
    const JoinOutcome outcome = join(true);
    EXPECT_EQ(outcome.result, RunResult::Completed);
    EXPECT_EQ(ReadFile(output), firstParts(5));
    EXPECT_FALSE(Exists(part(1)));
    // The outcome lists all four full paths in index order, whereas the message below gives three
    // bare file names and counts the rest: 4 - 3 = 1 more.
    EXPECT_EQ(outcome.undeletedFiles, (std::vector<std::string>{part(0), part(2), part(3), part(4)}));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Join Complete! These split files could not be deleted: "
                                                      "movie.avi.0000, movie.avi.0002, movie.avi.0003 and 1 more."});
}

TEST_F(JoinRunTest, NameWithoutANumericExtensionIsRefused) {
    for (const std::string name : {"abc", "movie.avi.part1", "movie.avi.12", "/d/.0000", "movie.0000x"}) {
        // Starts each name with an empty record, as expectRefusedWith compares the complete list
        // of calls.
        host = RecordingHost{};
        EXPECT_EQ(RunJoin(name, output, false, SpeedBufferSize("1x"), host).result, RunResult::Refused) << name;
        expectRefusedWith("'" + name + "' is not the name of a split file: it should end in an index such as "
                          ".0000 or .001.");
    }
}

TEST_F(JoinRunTest, TenThousandFilesJoinWholeAndIndex10000IsIgnored) {
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        // One letter per file, repeating after 26, so a skipped, doubled or swapped neighbour
        // changes the joined text.
        const std::string bytes(1, static_cast<char>('a' + i % 26));
        WriteFile(part(i), bytes);
        expected += bytes;
    }
    // Four digits end at 9999, so this file lies outside the series; progress must end at
    // 10000/10000, not 10001.
    WriteFile(series + "10000", "ignored");
    EXPECT_EQ(join(false).result, RunResult::Completed);
    EXPECT_EQ(ReadFile(output), expected);
    EXPECT_EQ(host.progress.back(), (std::pair<std::string, int>{"10000/10000", 100}));
}

TEST_F(JoinRunTest, FolderWhereTheJoinedFileShouldGoIsRefused) {
    makeSeries({10, 20, 30});
    std::filesystem::create_directory(output);
    EXPECT_EQ(join(true).result, RunResult::Refused);
    // The exact list of calls shows that the user is not asked whether to replace the folder.
    expectRefusedWith("'" + output + "' is not a regular file. Choose another name to save the joined file as. "
                      "Nothing was joined.");
    EXPECT_TRUE(std::filesystem::is_directory(output));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Exists(part(i)));
}

TEST(PartExistsTest, FilesOnlyEmptyIncluded) {
    TempDir dir;
    // An empty file has to count as present, or a series would appear to end at a split file of
    // length zero.
    WriteFile(dir.file("empty"), "");
    EXPECT_TRUE(PartExists(dir.file("empty")));
    EXPECT_FALSE(PartExists(dir.file("missing")));
    EXPECT_FALSE(PartExists(dir.path()));
    EXPECT_FALSE(PartExists(""));
}
