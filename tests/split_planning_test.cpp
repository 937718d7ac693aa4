// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/split/split_planning.h"
#include "tests/support/temp_dir.h"

#include "tests/support/row_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace kestrova;
using namespace kestrova::testing;

// Runs PlanSplit on files in temporary folders and checks the message, the reason, the summary
// texts and the SplitPlan that come back. The first suite takes size and count texts from a table
// and plans against sources of chosen lengths. The later tests keep a source of 2500 bytes and
// vary the paths, the links and the cause of a failure instead. PlanSplitPathsTest gives them the
// source, the plan and planTo, and two parameterised fixtures derive from it. A refusal must leave
// the plan as it was, so some tests put marker text in it before the call and look for it
// afterwards.
constexpr std::int64_t kMissing = -1;

// One planning case. The last three fields have defaults, so a row that expects a refusal ends at
// its message, while a row that expects success must fill them in.
struct PlanRow {
    const char* name;
    SplitMode mode;
    const char* number; // the size text or the count text
    const char* unit;
    std::int64_t sourceLength; // kMissing: no source file
    const char* message;       // "{src}" stands for the source path; "" when planning succeeds
    const char* outputSize = ""; // the fifth summary text
    const char* count = "";      // the sixth
    double partSize = 0;
};

namespace {

std::string replaceSource(std::string text, const std::string& source) {
    // Replaces the first placeholder only, 5 being the length of "{src}". A text without one comes
    // back as it was, so fixed messages can pass through here too.
    if (auto at = text.find("{src}"); at != std::string::npos) text.replace(at, 5, source);
    return text;
}

const char* const kGeneral = "File '{src}' not found or some unexpected error.";
const char* const kNotInteger = "Only integer values allowed for split size.";
const char* const kCountNotInteger = "Only integer values allowed for number of split files.";
const char* const kZeroOrOne = "File can not be split into zero or one part.";
const char* const kSmaller = "Size of source file is smaller than split part.";
constexpr auto S = SplitMode::BySize;
constexpr auto C = SplitMode::ByCount;

} // namespace

// The source is not created here: each row decides whether it exists and how long it is.
class PlanSplitTest : public ::testing::TestWithParam<PlanRow> {
protected:
    TempDir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // calls dir.file().
    std::string source = dir.file("movie.avi");
    // Save-to lies in this folder, so a refusal in the table comes from the row's own values and
    // not from a folder that is not there.
    void SetUp() override { std::filesystem::create_directory(dir.file("out")); }
    SplitInputs inputs() const {
        const PlanRow& row = GetParam();
        // Both number texts start empty and only the one belonging to the row's mode is filled, so
        // a planner that read the wrong one would report an empty field.
        SplitInputs in{source, dir.file("out/other.bin"), row.mode, "", row.unit, ""};
        (row.mode == S ? in.SizeText : in.CountText) = row.number;
        return in;
    }
};

TEST_P(PlanSplitTest, MessageOrSummary) {
    const PlanRow& row = GetParam();
    // A length of 0 still creates a file, which keeps an empty source and a missing one apart: the
    // two get different messages.
    if (row.sourceLength != kMissing) MakeSparseFile(source, row.sourceLength);
    // Values that no successful plan here could hold, so a field left unfilled shows up in the
    // checks below.
    SplitPlan plan{-1, -1, -1, "untouched", "untouched"};
    const PlanOutcome outcome = PlanSplit(inputs(), plan);

    EXPECT_EQ(outcome.Message, replaceSource(row.message, source));
    // A refused row has no summary or sizes to compare; what counts is that the plan still holds
    // its marker.
    if (!outcome.ok()) {
        EXPECT_EQ(plan.PartBaseName, "untouched");
        return;
    }
    EXPECT_EQ(outcome.Summary[4], row.outputSize);
    EXPECT_EQ(outcome.Summary[5], row.count);
    EXPECT_DOUBLE_EQ(plan.PartSize, row.partSize);
    // The expected count is read from the summary text, which ties the two together. std::stod
    // throws on an empty text, so a successful row can not leave its count out.
    EXPECT_EQ(plan.PartCount, std::stod(row.count));
    EXPECT_EQ(plan.SourceLength, static_cast<double>(row.sourceLength));
}

// Lengths sit on either side of a boundary. With 1 KB parts, 1024 bytes are refused as one part,
// while 1025 give two, the last of 1 byte. 5767168 bytes are 5.5 parts of 1 MB, so 6, the last of
// 512KB. 10240001 bytes are one more than 10000 parts of 1 KB hold, so 10001 and refused. 1000
// bytes into 3 keep a fractional part size of 333.33, shown as 333Byte. The last row is 3 GiB and
// 12345 bytes, beyond 32-bit lengths, and its rest shows as 12.06KB. An unknown unit with an empty
// source gets the size message, not the general one.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PlanSplitTest,
    ::testing::Values(
        PlanRow{"TenMBBy1MB", S, "1", "MB", 10485760, "", "Part '0 to 8' of 1024KB & Part '9' of 1024KB", "10", 1048576},
        PlanRow{"RemainderPart", S, "1", "MB", 5767168, "", "Part '0 to 4' of 1024KB & Part '5' of 512KB", "6", 1048576},
        PlanRow{"OneByteLonger", S, "1", "KB", 1025, "", "Part '0 to 0' of 1024Byte & Part '1' of 1Byte", "2", 1024},
        PlanRow{"ExactlyOnePart", S, "1", "KB", 1024, kSmaller},
        PlanRow{"ShorterThanOnePart", S, "1", "KB", 100, kSmaller},
        PlanRow{"LeadingZeros", S, "007", "KB", 7169, "", "Part '0 to 0' of 7KB & Part '1' of 1Byte", "2", 7168},
        PlanRow{"BlanksAroundDigits", S, " 2 ", "KB", 4097, "", "Part '0 to 1' of 2KB & Part '2' of 1Byte", "3", 2048},
        PlanRow{"SizeEmpty", S, "", "KB", 100, "Enter size of one split file."},
        PlanRow{"SizeZero", S, "0", "KB", 100, "Split size can not be zero."},
        PlanRow{"SizeFraction", S, "1.5", "KB", 10000, kNotInteger},
        PlanRow{"SizeSign", S, "+5", "KB", 10000, kNotInteger},
        PlanRow{"SizeNegative", S, "-5", "KB", 10000, kNotInteger},
        PlanRow{"SizeExponent", S, "1e3", "KB", 10000, kNotInteger},
        PlanRow{"SizeComma", S, "1,5", "KB", 10000, kNotInteger},
        PlanRow{"SizeBlankOnly", S, " ", "KB", 10000, kNotInteger},
        PlanRow{"LowerCaseUnit", S, "1", "kb", 10000, kGeneral},
        PlanRow{"UnknownUnitEmptySource", S, "1", "kb", 0, kSmaller},
        PlanRow{"SizeMissingSource", S, "1", "KB", kMissing, kGeneral},
        PlanRow{"ThousandInto3", C, "3", "", 1000, "", "Part '0 to 1' of 333Byte & Part '2' of 333Byte", "3", 1000.0 / 3},
        PlanRow{"CountZero", C, "0", "", 1000, kZeroOrOne},
        PlanRow{"CountOne", C, "1", "", 1000, kZeroOrOne},
        PlanRow{"CountDoubleZero", C, "00", "", 1000, kZeroOrOne},
        PlanRow{"CountPointZero", C, "2.0", "", 1000, kCountNotInteger},
        PlanRow{"CountSign", C, "-3", "", 1000, kCountNotInteger},
        PlanRow{"CountEmpty", C, "", "", 1000, "Enter number to split file into."},
        PlanRow{"CountMissingSource", C, "2", "", kMissing, kGeneral},
        PlanRow{"EmptySourceIntoTwo", C, "2", "", 0, "File '{src}' is empty and can not be split."},
        PlanRow{"MorePartsThanBytes", C, "5", "", 3, "File '{src}' has only 3 bytes and can not be split into 5 parts."},
        PlanRow{"AsManyPartsAsBytes", C, "5", "", 5, "", "Part '0 to 3' of 1Byte & Part '4' of 1Byte", "5", 1},
        PlanRow{"CountAtLimit", C, "10000", "", 20000, "", "Part '0 to 9998' of 2Byte & Part '9999' of 2Byte", "10000", 2},
        PlanRow{"CountOverLimit", C, "10001", "", 20000,
                "A split can make at most 10000 split files; this one would make 10001. "
                "Enter a larger split size or a smaller number of split files."},
        PlanRow{"SizeOverLimit", S, "1", "KB", 10240001,
                "A split can make at most 10000 split files; this one would make 10001. "
                "Enter a larger split size or a smaller number of split files."},
        PlanRow{"Over2GiB", S, "1", "GB", 3221237817, "", "Part '0 to 2' of 1024MB & Part '3' of 12.06KB", "4", 1073741824}),
    kestrova::testing::RowName());

// The plan is a member, so it carries over from one planTo call to the next within a test; each
// test starts with a new one.
class PlanSplitPathsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string source = dir.file("movie.avi");
    SplitPlan plan;
    // Runs for the derived fixtures too. At 1 KB a part, 2500 bytes make three split files: 1024,
    // 1024 and 452 bytes.
    void SetUp() override { MakeSparseFile(source, 2500); }
    PlanOutcome planTo(const std::string& sourcePath, const std::string& saveTo) {
        return PlanSplit(SplitInputs{sourcePath, saveTo, SplitMode::BySize, "1", "KB", ""}, plan);
    }
};

// A Save-to path that is a device, a FIFO or a link to one names no place for
// split files, though its folder could be written: refused, the plan untouched.
TEST_F(PlanSplitPathsTest, SaveToThatIsNoFileIsRefused) {
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // The link is expected to be reported as "a device", so the check has to look at what the link
    // leads to and not at the link itself.
    std::filesystem::create_symlink("/dev/null", dir.file("link-to-null"));
    for (const auto& [saveTo, kind] : {std::pair{std::string("/dev/null"), "a device"},
                                       std::pair{dir.file("link-to-null"), "a device"},
                                       std::pair{dir.file("fifo"), "a FIFO"}}) {
        SCOPED_TRACE(saveTo);
        const PlanOutcome outcome = planTo(source, saveTo);
        EXPECT_EQ(outcome.Message, "Save-to path '" + saveTo + "' is " + kind +
                                       ", not a folder or a file. Choose a folder, or a name in one.");
        // The plan is shared by all three rounds, so a name written in an earlier one would still
        // be seen here.
        EXPECT_TRUE(plan.PartBaseName.empty());
    }
}

// The summary names the split files as they are written: after the source, in
// the Save-to folder, whatever name Save-to ends in, or none.
TEST_F(PlanSplitPathsTest, SplitFilesAreNamedAfterSourceInSaveToFolder) {
    std::filesystem::create_directory(dir.file("out"));
    // A name unlike the source's, no name at all, and the source's own name: all must give the
    // same base name and the same summary.
    for (const char* saveTo : {"out/other.bin", "out/", "out/movie.avi"}) {
        SCOPED_TRACE(saveTo);
        const PlanOutcome outcome = planTo(source, dir.file(saveTo));
        ASSERT_TRUE(outcome.ok()) << outcome.Message;
        EXPECT_EQ(plan.PartBaseName, dir.file("out/movie.avi"));
        EXPECT_EQ(plan.SourcePath, source);
        // 2500 / 1024 is 2.441, shown as 2.44KB, and the last part is 2500 - 2048 = 452 bytes.
        EXPECT_EQ(outcome.Summary,
                  (SplitSummary{"movie.avi", "2.44KB", "movie.avi", dir.file("out/"),
                                "Part '0 to 1' of 1024Byte & Part '2' of 452Byte", "3"}));
    }
}

TEST_F(PlanSplitPathsTest, BackslashPathsWork) {
    // On a POSIX system this is one file whose name is "a\movie.avi", so it can be created without
    // a folder "a".
    const std::string backslashed = dir.path() + "a\\movie.avi"; // a name holding a backslash
    MakeSparseFile(backslashed, 2500);
    const PlanOutcome outcome = planTo(backslashed, "D:\\out\\movie.avi");
    ASSERT_TRUE(outcome.ok()) << outcome.Message;
    // The backslash counts as a separator in both paths. Were the source name cut at slashes only,
    // the result would end in "a\movie.avi".
    EXPECT_EQ(plan.PartBaseName, "D:\\out\\movie.avi");
}

TEST_F(PlanSplitPathsTest, FailuresNameTheSourcePathAsTyped) {
    // A Save-to without any separator fails, yet the message names the source and not Save-to.
    EXPECT_EQ(planTo(source, "other.bin").Message, "File '" + source + "' not found or some unexpected error.");
    EXPECT_EQ(planTo("", "x").Message, "Enter the name of the file to split.");
    EXPECT_EQ(planTo(source, "").Message, "Enter the name of the file to save the split file as.");
    // With both fields empty the source is asked for first, so only one message appears at a time.
    EXPECT_EQ(planTo("", "").Message, "Enter the name of the file to split.");
    EXPECT_EQ(planTo(dir.path(), dir.file("x")).Message,
              "File '" + dir.path() + "' is not a regular file (it is a device, a pipe or a folder).");
}

struct LinkRow {
    const char* name;
    int index; // of the split file whose name leads to the source; the split makes 0 to 2
    bool symbolic;
};

// The second base only adds GetParam(). TestWithParam would bring in ::testing::Test a second
// time, next to the one inherited through PlanSplitPathsTest.
class SplitFileOntoSourceTest : public PlanSplitPathsTest, public ::testing::WithParamInterface<LinkRow> {};

// A split file whose name already leads to the source, at any index the split
// would write, would overwrite the source with a piece of itself.
TEST_P(SplitFileOntoSourceTest, IsRefusedAndThePlanLeftAsItWas) {
    const LinkRow& row = GetParam();
    std::filesystem::create_directory(dir.file("out"));
    // The name follows the source, although Save-to ends in other.bin. The fixed "000" gives four
    // digits only for an index from 0 to 9.
    const std::string link = dir.file("out/movie.avi.000" + std::to_string(row.index));
    // A hard link has no target to follow: it is another name for the same file, so only comparing
    // the identity of the files finds it. Both kinds must be refused alike.
    if (row.symbolic)
        std::filesystem::create_symlink(source, link);
    else
        std::filesystem::create_hard_link(source, link);
    // A new plan has an empty base name; the marker tells a plan left alone from one that was
    // cleared.
    plan.PartBaseName = "untouched";
    const PlanOutcome outcome = planTo(source, dir.file("out/other.bin"));
    EXPECT_EQ(outcome.Message, "Split file '" + link + "' is the file to split itself. Choose another folder to save to.");
    EXPECT_EQ(outcome.Reason, "");
    EXPECT_EQ(plan.PartBaseName, "untouched");
}

// Indexes 0, 1 and 2 are the first, middle and last of the three split files, so a check that
// skipped either end would fail here.
INSTANTIATE_TEST_SUITE_P(Links, SplitFileOntoSourceTest,
                         ::testing::Values(LinkRow{"FirstSymbolic", 0, true}, LinkRow{"MiddleHard", 1, false},
                                           LinkRow{"LastSymbolic", 2, true}, LinkRow{"LastHard", 2, false}),
                         RowName());

// One case for the reason text; the size is fixed at "1" and only the unit varies.
struct ReasonRow {
    const char* name;
    bool sourceThere;
    const char* saveTo; // "{dir}" stands for the test's folder
    const char* unit;
    const char* reason; // "{src}" stands for the source path; "" for a designed message or success
};

class PlanSplitReasonTest : public PlanSplitPathsTest, public ::testing::WithParamInterface<ReasonRow> {};

// The general message keeps its words and hands on the failure behind it; a
// designed message or a plan has no reason beside it.
TEST_P(PlanSplitReasonTest, GeneralMessageCarriesTheFailureBehindIt) {
    const ReasonRow& row = GetParam();
    // SetUp has already created the source, so a row that wants it missing takes it away again.
    if (!row.sourceThere) std::filesystem::remove(source);
    std::string saveTo = row.saveTo;
    // The folder path is put directly before "other.bin" in the rows, so it has to end in a
    // separator itself.
    if (auto at = saveTo.find("{dir}"); at != std::string::npos) saveTo.replace(at, 5, dir.path());
    // Calls PlanSplit directly because planTo fixes the unit at KB, and one row needs an unknown
    // unit.
    const PlanOutcome outcome = PlanSplit(SplitInputs{source, saveTo, SplitMode::BySize, "1", row.unit, ""}, plan);
    const std::string reason = replaceSource(row.reason, source);
    EXPECT_EQ(outcome.Reason, reason);
    // An empty reason fits both a designed message and a success, so the message is compared only
    // where a reason is expected.
    if (!reason.empty()) {
        EXPECT_EQ(outcome.Message, replaceSource(kGeneral, source));
    }
}

// The first three rows fail at different steps, measuring the source, finding the Save-to folder
// and dividing by the part size, yet share one general message; only the reason tells them apart.
// The first reason ends in the system's own error text.
INSTANTIATE_TEST_SUITE_P(
    Failures, PlanSplitReasonTest,
    ::testing::Values(ReasonRow{"MissingSource", false, "{dir}other.bin", "KB",
                                "cannot measure '{src}': No such file or directory"},
                      ReasonRow{"SaveToWithoutFolder", true, "other.bin", "KB", "path has no separator: 'other.bin'"},
                      ReasonRow{"UnknownUnit", true, "{dir}other.bin", "kb", "division by zero"},
                      ReasonRow{"DesignedMessage", true, "", "KB", ""},
                      ReasonRow{"Planned", true, "{dir}other.bin", "KB", ""}),
    RowName());
