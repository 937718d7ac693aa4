// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a split by number of files cuts its source. The checksum files of series
// already written record these lengths, so a split of the same source must cut
// at the same bytes forever. The boundaries are PartSize x index rounded half to
// even, in double arithmetic; the integer formulas one might replace that with
// cut elsewhere for sources that are split every day, as the cases below show.
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The plan PlanSplit makes for `length` bytes into `count` split files, without
// a file of that length (SplitFileLengthsTest checks it against PlanSplit).
SplitPlan planByCount(std::int64_t length, std::int64_t count) {
    const auto source = static_cast<double>(length);
    return SplitPlan{static_cast<double>(count), source / static_cast<double>(count), source, "", ""};
}

// Split file `index`'s start if the remainder of length / count went a byte each
// to the first split files.
std::int64_t evenSpreadStart(std::int64_t length, std::int64_t count, std::int64_t index) {
    return index * (length / count) + std::min(index, length % count);
}

// index x length / count exactly, as a whole part and a remainder over `count`:
// length = q x count + r makes it index x q + index x r / count, and index x r
// stays below count x count.
struct ExactQuotient {
    std::int64_t whole;
    std::int64_t remainder;
};
ExactQuotient exactQuotient(std::int64_t length, std::int64_t count, std::int64_t index) {
    const std::int64_t spread = index * (length % count);
    return {index * (length / count) + spread / count, spread % count};
}

// Split file `index`'s start if index x length / count were rounded half to even
// without rounding anything before.
std::int64_t exactRoundedStart(std::int64_t length, std::int64_t count, std::int64_t index) {
    const auto [whole, remainder] = exactQuotient(length, count, index);
    const bool up = 2 * remainder > count || (2 * remainder == count && whole % 2 != 0);
    return whole + (up ? 1 : 0);
}

bool exactlyHalfWay(std::int64_t length, std::int64_t count, std::int64_t index) {
    return 2 * exactQuotient(length, count, index).remainder == count;
}

// Problems found over many plans: how many, and the first few described.
class Findings {
public:
    void add(std::int64_t length, std::int64_t files, std::int64_t index, const std::string& what) {
        if (++count_ <= 5) text_ << "\n  " << length << " bytes into " << files << ", file " << index << ": " << what;
    }
    std::int64_t count() const { return count_; }
    std::string text() const { return text_.str(); }

private:
    std::int64_t count_ = 0;
    std::ostringstream text_;
};

// What comparing today's boundaries with the integer formulas found.
struct Comparison {
    Findings broken;        // a rule below broken
    Findings evenSpread;    // plans the first files' extra bytes would cut elsewhere
    Findings exactRounding; // plans exact rounding would cut elsewhere
    Findings offHalfWay;    // of these, boundaries not exactly half-way between two bytes
};

// Compares today's boundaries of one plan with both integer formulas and checks
// what every split by count must keep: file 0 from byte 0, no empty split file,
// the files together as long as the source, and each boundary within a byte of
// index x length / count.
void comparePlan(std::int64_t length, std::int64_t count, Comparison& found) {
    const SplitPlan plan = planByCount(length, count);
    if (PartBoundary(plan, 0) != 0) found.broken.add(length, count, 0, "does not start at byte 0");
    std::int64_t total = 0;
    bool spreadDiffers = false;
    bool roundingDiffers = false;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t start = PartBoundary(plan, i);
        const std::int64_t spread = evenSpreadStart(length, count, i);
        const std::int64_t exact = exactRoundedStart(length, count, i);
        const std::string where = "starts at " + std::to_string(start) + ", not ";
        if (start != spread && !spreadDiffers) {
            spreadDiffers = true;
            found.evenSpread.add(length, count, i, where + std::to_string(spread));
        }
        if (start != exact && !roundingDiffers) {
            roundingDiffers = true;
            found.exactRounding.add(length, count, i, where + std::to_string(exact));
        }
        if (start != exact && !exactlyHalfWay(length, count, i))
            found.offHalfWay.add(length, count, i, where + std::to_string(exact));
        if (std::max(start, exact) - std::min(start, exact) > 1)
            found.broken.add(length, count, i, where + "within a byte of " + std::to_string(exact));
        const std::int64_t fileLength = PartLength(plan, i);
        if (fileLength < 1) found.broken.add(length, count, i, "is empty");
        total += fileLength;
    }
    if (total != length) found.broken.add(length, count, count - 1, "ends at " + std::to_string(total));
}

constexpr std::int64_t kTwoPow53 = std::int64_t{1} << 53;
constexpr auto kMaxCount = static_cast<std::int64_t>(kMaxSplitFiles);

} // namespace

// Every small source, split into every number of files up to 300 bytes, and above
// into up to 32 files or into as many as it has bytes or a few fewer. Double
// arithmetic errs only on boundaries exactly half-way between two bytes, rounding
// them away from the even one; each integer formula cuts some sources elsewhere.
TEST(SplitBoundariesTest, SmallSourcesDifferFromBothIntegerFormulas) {
    Comparison found;
    for (std::int64_t length = 1; length <= 2000; ++length)
        for (std::int64_t count = 1; count <= length; ++count) {
            if (length > 300 && count > 32 && count < length - 4) count = length - 4;
            comparePlan(length, count, found);
        }
    EXPECT_EQ(found.broken.count(), 0) << found.broken.text();
    EXPECT_EQ(found.offHalfWay.count(), 0) << found.offHalfWay.text();
    EXPECT_GT(found.evenSpread.count(), 0);
    EXPECT_GT(found.exactRounding.count(), 0);
}

// Large sources into any number of files, and sources just below 2^53 bytes,
// where a double stops holding every length: the same rules hold, and exact
// rounding differs off the half-way points too.
TEST(SplitBoundariesTest, LargeSourcesDifferFromBothIntegerFormulas) {
    Comparison found;
    std::mt19937_64 random(20260503);
    for (int plan = 0; plan < 1500; ++plan) {
        const std::int64_t length = std::uniform_int_distribution<std::int64_t>(1 << 20, std::int64_t{1} << 50)(random);
        const std::int64_t count = std::uniform_int_distribution<std::int64_t>(1, kMaxCount)(random);
        comparePlan(length, count, found);
    }
    for (std::int64_t length = kTwoPow53 - 3; length <= kTwoPow53; ++length)
        for (std::int64_t count : {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{7}, kMaxCount - 1,
                                   kMaxCount})
            comparePlan(length, count, found);
    EXPECT_EQ(found.broken.count(), 0) << found.broken.text();
    EXPECT_GT(found.evenSpread.count(), 0);
    EXPECT_GT(found.offHalfWay.count(), 0);

    // Beyond 2^53 bytes the plan holds the length rounded to a double, so its
    // files need not add up to the source: only the formulas are compared.
    Comparison beyond;
    for (int plan = 0; plan < 200; ++plan) {
        const std::int64_t length =
            std::uniform_int_distribution<std::int64_t>(kTwoPow53 + 1, std::int64_t{1} << 62)(random);
        const std::int64_t count = std::uniform_int_distribution<std::int64_t>(2, kMaxCount)(random);
        comparePlan(length, count, beyond);
    }
    EXPECT_GT(beyond.evenSpread.count(), 0);
    EXPECT_GT(beyond.exactRounding.count(), 0);
}

// A source whose length rounds to 2^63 as a double has no plan: its last split
// file's end is out of range, which planning reports with its general message.
TEST(SplitBoundariesTest, LengthRoundingTo2Pow63HasNoEnd) {
    const SplitPlan plan = planByCount(std::numeric_limits<std::int64_t>::max(), 2);
    EXPECT_NO_THROW(PartBoundary(plan, 1));
    EXPECT_THROW(PartLength(plan, 1), std::overflow_error);
}

struct LengthsRow {
    const char* name;
    std::int64_t length;
    const char* count;
    std::vector<std::int64_t> fileLengths; // as split today
    const char* outputSize;                // the summary's fifth text
};

class SplitFileLengthsTest : public ::testing::TestWithParam<LengthsRow> {};

// The split files of a real split by count, from the user's inputs to the files
// on the disk, and the summary the user confirmed it with.
TEST_P(SplitFileLengthsTest, SplitFilesAreCutAsEver) {
    const LengthsRow& row = GetParam();
    TempDir dir;
    const std::string source = dir.file("data.bin");
    const std::string bytes = RandomBytes(static_cast<std::size_t>(row.length));
    WriteFile(source, bytes);
    std::filesystem::create_directory(dir.file("parts"));

    SplitPlan plan;
    const SplitInputs inputs{source, dir.file("parts/"), SplitMode::ByCount, "", "KB", row.count};
    const PlanOutcome outcome = PlanSplit(inputs, plan);
    ASSERT_TRUE(outcome.ok()) << outcome.Message;
    EXPECT_EQ(outcome.Summary[4], row.outputSize);
    const SplitPlan expected = planByCount(row.length, std::stoll(row.count));
    EXPECT_EQ(plan.PartSize, expected.PartSize);
    EXPECT_EQ(plan.PartCount, expected.PartCount);
    EXPECT_EQ(plan.SourceLength, expected.SourceLength);

    RecordingHost host;
    RunSplit(plan, SpeedBufferSize("1x"), host);
    ASSERT_EQ(host.messages, std::vector<std::string>{kSplitCompleteMessage});
    std::size_t offset = 0;
    for (std::size_t i = 0; i < row.fileLengths.size(); ++i) {
        const auto length = static_cast<std::size_t>(row.fileLengths[i]);
        EXPECT_EQ(ReadFile(SplitFileName(plan, static_cast<std::int64_t>(i))), bytes.substr(offset, length)) << i;
        offset += length;
    }
    EXPECT_EQ(offset, bytes.size());
    EXPECT_FALSE(Exists(SplitFileName(plan, static_cast<std::int64_t>(row.fileLengths.size()))));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SplitFileLengthsTest,
    ::testing::Values(
        // Spreading the remainder over the first files would give 2 2 1.
        LengthsRow{"FiveIntoThree", 5, "3", {2, 1, 2}, "Part '0 to 1' of 1Byte & Part '2' of 1Byte"},
        // 2.5 and 7.5 go to the even neighbours; the first files would get 3 3 2 2.
        LengthsRow{"TenIntoFour", 10, "4", {2, 3, 3, 2}, "Part '0 to 2' of 2Byte & Part '3' of 2Byte"},
        // 11 x 25 / 22 is 12.5, but 25 / 22 x 11 in doubles is a little more: file 10
        // ends at byte 13, where exact rounding would end it at 12.
        LengthsRow{"TwentyFiveIntoTwentyTwo", 25, "22",
                   {1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1},
                   "Part '0 to 20' of 1Byte & Part '21' of 1Byte"},
        // 21 x 34 / 28 is 25.5, but in doubles a little less: file 20 ends at 25, not 26.
        LengthsRow{"ThirtyFourIntoTwentyEight", 34, "28",
                   {1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1},
                   "Part '0 to 26' of 1Byte & Part '27' of 1Byte"},
        // 7 x 29 / 14 is 14.5: exact rounding would give file 7 the third byte, not file 6.
        LengthsRow{"TwentyNineIntoFourteen", 29, "14", {2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2},
                   "Part '0 to 12' of 2Byte & Part '13' of 2Byte"},
        // The first files' extra bytes would give 3334 3333 3333.
        LengthsRow{"TenThousandIntoThree", 10000, "3", {3333, 3334, 3333},
                   "Part '0 to 1' of 3.25KB & Part '2' of 3.25KB"}),
    RowName());

struct BoundaryRow {
    const char* name;
    std::int64_t length;
    std::int64_t count;
    std::int64_t index;
    std::int64_t start; // split file `index`'s first byte, as split today
};

class LargeSourceBoundaryTest : public ::testing::TestWithParam<BoundaryRow> {};

// Sources too large to split here, cut where a plan by count puts them: where
// double arithmetic is a byte off the exact quotient's rounding, off the half-way
// point, existing series keep that byte.
TEST_P(LargeSourceBoundaryTest, BoundaryIsWhereItWas) {
    const BoundaryRow& row = GetParam();
    const SplitPlan plan = planByCount(row.length, row.count);
    EXPECT_EQ(PartBoundary(plan, row.index), row.start);
    EXPECT_EQ(PartLength(plan, row.index - 1) + PartBoundary(plan, row.index - 1), row.start);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LargeSourceBoundaryTest,
    ::testing::Values(
        // Exact rounding: 939927354009; the first files' extra bytes: 939927354175.
        BoundaryRow{"OneTerabyteInto3579", 1000000000000, 3579, 3364, 939927354010},
        // Exact rounding: 1052385057859; the first files' extra bytes: 1052385057861.
        BoundaryRow{"OneTebibyteInto3383", std::int64_t{1} << 40, 3383, 3238, 1052385057860},
        // A third of it is ...998.67 but a double there holds only halves: ...998.5,
        // and even. Exact rounding and the first files' extra bytes: 3002399751546999.
        BoundaryRow{"NearlyTwoPow53IntoThree", 9007199254640996, 3, 1, 3002399751546998}),
    RowName());
