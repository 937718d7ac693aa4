#include "core/byte_sum.h"
#include "core/checksum.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace kestrova;
using namespace kestrova::testing;

struct TextRow {
    const char* name;
    std::uint64_t sum;
    const char* text;
};

class ChecksumTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(ChecksumTextTest, ShowsSumOrSevenDigitsOfIt) { EXPECT_EQ(ChecksumText(GetParam().sum), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Sums, ChecksumTextTest,
                         ::testing::Values(TextRow{"Zero", 0, "0"}, TextRow{"OneByte", 255, "255"},
                                           TextRow{"NineDigits", 999999999, "999999999"},
                                           TextRow{"TenDigitsRound", 1000000000, "0000000"},
                                           TextRow{"TenDigits", 1234567890, "2345678"},
                                           TextRow{"SameTextOtherFirstDigit", 2234567899, "2345678"},
                                           TextRow{"ElevenDigits", 98765432109, "8765432"}),
                         RowName());

// The sum of the bytes, counted the slow and obvious way.
static std::uint64_t expectedSum(const std::string& bytes) {
    std::uint64_t sum = 0;
    for (unsigned char b : bytes) sum += b;
    return sum;
}

// Every kernel gives the plain loop's sum, for every length and start around the
// vector widths, on bytes up to 255.
TEST(SumBytesTest, KernelsAgreeWithPlainLoop) {
    const std::string random = RandomBytes(400, 9);
    const std::string high(400, '\xFF');
    for (const std::string* data : {&random, &high}) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data->data());
        for (std::size_t start = 0; start < 4; ++start) {
            for (std::size_t n = 0; start + n <= data->size(); ++n) {
                const std::uint64_t expected = SumBytesPortable(bytes + start, n);
                ASSERT_EQ(SumBytes(bytes + start, n), expected) << start << "+" << n;
#if defined(__x86_64__)
                ASSERT_EQ(SumBytesSse2(bytes + start, n), expected) << start << "+" << n;
                if (HaveAvx2()) {
                    ASSERT_EQ(SumBytesAvx2(bytes + start, n), expected) << start << "+" << n;
                }
#endif
            }
        }
    }
}

class ByteSumTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ByteSumTest, CountsEveryByteOnceAcrossBlocks) {
    TempDir dir;
    const std::string bytes = RandomBytes(GetParam(), 7);
    WriteFile(dir.file("f"), bytes);
    EXPECT_EQ(ByteSum(dir.file("f")), expectedSum(bytes));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ByteSumTest,
                         ::testing::Values(0, 1, kChecksumBlock - 1, kChecksumBlock, kChecksumBlock + 1,
                                           2 * kChecksumBlock, 2 * kChecksumBlock + 12345));

TEST(ByteSumTest, AllHighBytesDoNotOverflow) {
    TempDir dir;
    WriteFile(dir.file("f"), std::string(3 * kChecksumBlock, '\xFF'));
    EXPECT_EQ(ByteSum(dir.file("f")), 255u * 3 * kChecksumBlock);
}

TEST(ByteSumTest, SumsTheBytesFoundNotTheMeasuredLength) {
    // Files under /proc report a length of 0 yet hold bytes: the sum follows the bytes.
    EXPECT_GT(ByteSum("/proc/self/cmdline"), 0u);
}

TEST(ByteSumTest, MissingFileOrFolderFails) {
    TempDir dir;
    EXPECT_THROW(ByteSum(dir.file("missing")), std::exception);
    EXPECT_THROW(ByteSum(dir.path()), std::exception);
    EXPECT_FALSE(Exists(dir.file("missing")));
}

class RunChecksumTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string a = dir.file("a"), b = dir.file("b");
    void SetUp() override {
        WriteFile(a, "\x01\x02\x03");
        WriteFile(b, "\x03\x02\x01\x04");
    }
};

TEST_F(RunChecksumTest, BothSums) {
    const ChecksumOutcome outcome = RunChecksum(a, b);
    EXPECT_EQ(outcome.FirstText, "6");
    EXPECT_EQ(outcome.SecondText, "10");
    EXPECT_FALSE(outcome.MessageText);
}

TEST_F(RunChecksumTest, SameBytesInOtherOrderAndSamePathTwice) {
    WriteFile(b, "\x03\x01\x02");
    const ChecksumOutcome outcome = RunChecksum(a, b);
    EXPECT_EQ(outcome.FirstText, outcome.SecondText);
    const ChecksumOutcome twice = RunChecksum(a, a);
    EXPECT_EQ(twice.FirstText, "6");
    EXPECT_EQ(twice.SecondText, "6");
}

TEST_F(RunChecksumTest, EmptyPathsInOrder) {
    EXPECT_EQ(RunChecksum("", "").MessageText, "Enter the name of the first file.");
    EXPECT_EQ(RunChecksum("", b).MessageText, "Enter the name of the first file.");
    const ChecksumOutcome second = RunChecksum(a, "");
    EXPECT_EQ(second.MessageText, "Enter the name of the second file.");
    EXPECT_FALSE(second.FirstText);
    EXPECT_FALSE(second.SecondText);
}

TEST_F(RunChecksumTest, MissingFirstFileGivesNoText) {
    const ChecksumOutcome outcome = RunChecksum(dir.file("missing"), b);
    EXPECT_EQ(outcome.MessageText, "File not found or some unexpected error.");
    EXPECT_FALSE(outcome.FirstText);
    EXPECT_FALSE(outcome.SecondText);
    EXPECT_FALSE(Exists(dir.file("missing")));
}

TEST_F(RunChecksumTest, MissingSecondFileKeepsFirstText) {
    const ChecksumOutcome outcome = RunChecksum(a, " ");
    EXPECT_EQ(outcome.FirstText, "6");
    EXPECT_FALSE(outcome.SecondText);
    EXPECT_EQ(outcome.MessageText, "File not found or some unexpected error.");
    EXPECT_FALSE(Exists(" "));
}
