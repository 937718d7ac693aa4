// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/copy/block_copy.h"
#include "tests/support/locked.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>


using namespace kestrova;
using namespace kestrova::testing;

// Exercises the block copy against real files in a temporary folder: the speed texts that choose a
// buffer size, then a range of a source copied to a split file, then a split file copied into a
// joined file at a position. Two fixtures hold the paths and a recording host; a test may repoint
// a path before it copies. Ranges and positions count bytes from 1, and a range includes its end.
// A failure is expected as a message to the host followed by ApplicationEnded, a success as
// correct bytes on disk.
TEST(SpeedBufferSizeTest, FiveExactTextsDoubling) {
    EXPECT_EQ(SpeedBufferSize("1x"), 64000);
    EXPECT_EQ(SpeedBufferSize("2x"), 128000);
    EXPECT_EQ(SpeedBufferSize("3x"), 256000);
    EXPECT_EQ(SpeedBufferSize("4x"), 512000);
    EXPECT_EQ(SpeedBufferSize("5x"), 1024000);
    for (const char* other : {"1X", " 1x", "1x ", "6x", "", "x"}) EXPECT_EQ(SpeedBufferSize(other), 0) << other;
}

class SplitCopyTest : public ::testing::Test {
protected:
    static constexpr std::int64_t B = 64000;
    // Declared before the paths, whose initialisers call dir.file; members are initialised in
    // declaration order.
    TempDir dir;
    RecordingHost host;
    std::string source = dir.file("src.bin");
    std::string split = dir.file("src.bin.0000");
    // 192017 bytes: three whole buffers of 64000 and a remainder of 17.
    std::string bytes = RandomBytes(3 * B + 17);

    // Runs before the test body, so a test that repoints `source` leaves this file in place and
    // copies from elsewhere.
    void SetUp() override { WriteFile(source, bytes); }

    void expectCopied(std::int64_t start, std::int64_t end) {
        SplitCopy(source, split, start, end, static_cast<std::int32_t>(B), host);
        // The range counts from 1 and includes its end, substr counts from 0: 100 to 1099 becomes
        // offset 99, length 1000.
        EXPECT_EQ(ReadFile(split), bytes.substr(start - 1, end - start + 1));
        EXPECT_TRUE(host.calls.empty());
    }

    // For failures that must leave nothing at `split`; a test whose output exists beforehand
    // checks its content instead.
    void expectFailureWithoutSplitFile(std::int64_t start, std::int64_t end, std::int32_t buffer) {
        EXPECT_THROW(SplitCopy(source, split, start, end, buffer, host), ApplicationEnded);
        // Compares the whole call list, so the message must come before the end of the
        // application, with nothing else reported.
        EXPECT_EQ(host.calls, (std::vector<std::string>{std::string("ShowMessage ") + kSplitCopyFailedMessage,
                                                        "EndApplication"}));
        EXPECT_FALSE(Exists(split));
    }
};

TEST_F(SplitCopyTest, TwoWholeBuffers) { expectCopied(1, 2 * B); }
// From 64005 to 128005 is 64001 bytes, so the second read is a single byte, and the start is not
// on a buffer boundary.
TEST_F(SplitCopyTest, OneBufferAndOneByte) { expectCopied(B + 5, 2 * B + 5); }
TEST_F(SplitCopyTest, RemainderOnly) { expectCopied(100, 1099); }
// Position 192017 is the source's last byte, so an end check that is off by one would fail here.
TEST_F(SplitCopyTest, OneByte) { expectCopied(3 * B + 17, 3 * B + 17); }

TEST_F(SplitCopyTest, AdjacentRangesConcatenateToSource) {
    SplitCopy(source, split, 1, 1000, static_cast<std::int32_t>(B), host);
    SplitCopy(source, dir.file("src.bin.0001"), 1001, 1500, static_cast<std::int32_t>(B), host);
    EXPECT_EQ(ReadFile(split) + ReadFile(dir.file("src.bin.0001")), bytes.substr(0, 1500));
}

// A device has no length to check the range against: 11 to 128017 gives 128007 zero bytes, two
// buffers and 7 more.
TEST_F(SplitCopyTest, SourceTheKernelCannotCopyMovesThroughTheBuffer) {
    source = "/dev/zero";
    SplitCopy(source, split, 11, 2 * B + 17, static_cast<std::int32_t>(B), host);
    EXPECT_EQ(ReadFile(split), std::string(2 * B + 7, '\0'));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SplitCopyTest, LongerOldSplitFileIsCut) {
    WriteFile(split, std::string(5000, 'x'));
    expectCopied(1, 10);
}

// The range's length works out as 0, which must be refused rather than produce an empty split
// file.
TEST_F(SplitCopyTest, EndBeforeStartFails) { expectFailureWithoutSplitFile(1001, 1000, B); }
TEST_F(SplitCopyTest, UnknownSpeedFails) { expectFailureWithoutSplitFile(1, 10, SpeedBufferSize("7x")); }

TEST_F(SplitCopyTest, MissingSourceFails) {
    source = dir.file("missing.bin");
    expectFailureWithoutSplitFile(1, 10, B);
}

// The range ends at 256000, 63983 bytes past the end of the source.
TEST_F(SplitCopyTest, SourceShorterThanRangeFails) {
    EXPECT_THROW(SplitCopy(source, split, 1, 4 * B, static_cast<std::int32_t>(B), host), ApplicationEnded);
    EXPECT_EQ(host.messages, std::vector<std::string>{kSplitCopyFailedMessage});
}

TEST_F(SplitCopyTest, MissingFolderFails) {
    split = dir.file("no/such/folder.0000");
    expectFailureWithoutSplitFile(1, 10, B);
}

// Opening the output with truncation would empty the source before a byte was read, so its content
// is compared afterwards.
TEST_F(SplitCopyTest, CopyOntoTheSourceFailsAndKeepsIt) {
    split = source;
    EXPECT_THROW(SplitCopy(source, split, 1, 10, static_cast<std::int32_t>(B), host), ApplicationEnded);
    EXPECT_EQ(ReadFile(source), bytes);
}

TEST_F(SplitCopyTest, LockedOutputFailsAndKeepsIt) {
    WriteFile(split, "old");
    Locked lock(split);
    if (!lock.active()) GTEST_SKIP() << "no way to lock a file here";
    // A read-only file is replaced by a new split file; only the immutable flag keeps it.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file that cannot be replaced";
    EXPECT_THROW(SplitCopy(source, split, 1, 10, static_cast<std::int32_t>(B), host), ApplicationEnded);
    EXPECT_EQ(ReadFile(split), "old");
}

class JoinCopyTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingHost host;
    std::string output = dir.file("joined.bin");
    std::int32_t buffer = SpeedBufferSize("1x");
};

TEST_F(JoinCopyTest, AppendsAtPosition) {
    const std::string first = RandomBytes(100, 1), second = RandomBytes(50, 2);
    WriteFile(dir.file("p.0000"), first);
    WriteFile(dir.file("p.0001"), second);
    JoinCopy(dir.file("p.0000"), output, 1, buffer, host);
    EXPECT_EQ(ReadFile(output), first);
    // The first file filled positions 1 to 100, so the next one starts at 101.
    JoinCopy(dir.file("p.0001"), output, 101, buffer, host);
    EXPECT_EQ(ReadFile(output), first + second);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(JoinCopyTest, ManyBuffersAndRemainder) {
    const std::string big = RandomBytes(3 * 64000 + 1, 3);
    WriteFile(dir.file("p.0000"), big);
    JoinCopy(dir.file("p.0000"), output, 1, buffer, host);
    EXPECT_EQ(ReadFile(output), big);
}

TEST_F(JoinCopyTest, EmptySplitFileCreatesEmptyOutput) {
    WriteFile(dir.file("p.0000"), "");
    JoinCopy(dir.file("p.0000"), output, 1, buffer, host);
    // Stops here if the output is absent, so that a missing file is not taken for an empty one.
    ASSERT_TRUE(Exists(output));
    EXPECT_EQ(ReadFile(output), "");
}

TEST_F(JoinCopyTest, KeepsBytesBeforePositionAndCutsStaleOnesAfter) {
    WriteFile(output, "ABCDEFGHIJ");
    WriteFile(dir.file("p.0001"), "xy");
    // Position 4 keeps "ABC", "xy" lands on 4 and 5, and the old "FGHIJ" must be cut off.
    JoinCopy(dir.file("p.0001"), output, 4, buffer, host);
    EXPECT_EQ(ReadFile(output), "ABCxy");
}

TEST_F(JoinCopyTest, UnknownSpeedFailsBeforeOutputIsOpened) {
    WriteFile(dir.file("p.0000"), "data");
    EXPECT_THROW(JoinCopy(dir.file("p.0000"), output, 1, 0, host), ApplicationEnded);
    EXPECT_EQ(host.calls, (std::vector<std::string>{std::string("ShowMessage ") + kJoinCopyFailedMessage,
                                                    "EndApplication"}));
    EXPECT_FALSE(Exists(output));
}

TEST_F(JoinCopyTest, MissingSplitFileFails) {
    EXPECT_THROW(JoinCopy(dir.file("p.0000"), output, 1, buffer, host), ApplicationEnded);
    // The missing input must be noticed before the output is created.
    EXPECT_FALSE(Exists(output));
}

TEST_F(JoinCopyTest, CopyOntoItselfFailsAndKeepsTheSplitFile) {
    WriteFile(dir.file("p.0000"), "precious");
    EXPECT_THROW(JoinCopy(dir.file("p.0000"), dir.file("p.0000"), 1, buffer, host), ApplicationEnded);
    EXPECT_EQ(ReadFile(dir.file("p.0000")), "precious");
}
