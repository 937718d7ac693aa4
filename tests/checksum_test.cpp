// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/bytesum/byte_sum.h"
#include "core/bytesum/byte_sum_run.h"
#include "core/bytesum/file_sums.h"
#include "core/platform/file_io.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sched.h>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

struct TextRow {
    const char* name;
    std::uint64_t sum;
    const char* text;
};

class ChecksumTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(ChecksumTextTest, ShowsSumOrSevenDigitsOfIt) {
    EXPECT_EQ(ChecksumText(GetParam().sum), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sums, ChecksumTextTest,
                         ::testing::Values(TextRow{"Zero", 0, "0"}, TextRow{"OneByte", 255, "255"},
                                           TextRow{"NineDigits", 999999999, "999999999"},
                                           TextRow{"TenDigitsRound", 1000000000, "0000000"},
                                           TextRow{"TenDigits", 1234567890, "2345678"},
                                           TextRow{"SameTextOtherFirstDigit", 2234567899,
                                                   "2345678"},
                                           TextRow{"ElevenDigits", 98765432109, "8765432"}),
                         RowName());

// The sum of the bytes, counted the slow and obvious way.
static std::uint64_t expectedSum(const std::string& bytes) {
    std::uint64_t sum = 0;
    for (unsigned char b : bytes)
        sum += b;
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

struct LayoutRow {
    const char* name;
    SumLayout layout;
};

class SumFilesLayoutTest : public ::testing::TestWithParam<LayoutRow> {};

// Every byte is counted once whatever the ranges, buffers and threads: lengths
// around a range's edges, and files of many ranges that threads share.
TEST_P(SumFilesLayoutTest, CountsEveryByteOnce) {
    const SumLayout layout = GetParam().layout;
    const auto range = static_cast<std::size_t>(layout.rangeBytes);
    TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::uint64_t> expected;
    std::uint32_t seed = 1;
    // The last file has enough ranges that every thread gets some of them.
    const std::size_t many = std::clamp<std::size_t>((2 << 20) / range, 7, 4096);
    for (std::size_t length :
         {std::size_t{0}, std::size_t{1}, range - 1, range, range + 1, many * range + 3}) {
        const std::string bytes = RandomBytes(length, ++seed);
        paths.push_back(dir.file("f" + std::to_string(seed)));
        WriteFile(paths.back(), bytes);
        expected.push_back(expectedSum(bytes));
    }
    const std::vector<FileSum> sums = SumFiles(paths, layout);
    ASSERT_EQ(sums.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_FALSE(sums[i].error) << paths[i];
        EXPECT_EQ(sums[i].sum, expected[i]) << paths[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SumFilesLayoutTest,
    ::testing::Values(LayoutRow{"OneThreadOneRange", {1, 1 << 20, 4096}},
                      LayoutRow{"OneThreadSmallRanges", {1, 4096, 1000}},
                      LayoutRow{"TwoThreadsBufferSplitsRange", {2, 4096, 1000}},
                      LayoutRow{"TwoThreadsBufferOverRange", {2, 1000, 4096}},
                      LayoutRow{"ThreeThreadsOddSizes", {3, 777, 100}},
                      LayoutRow{"MoreThreadsThanRanges", {kMaxSumThreads, 1 << 20, 65536}},
                      LayoutRow{"TinyRangesTinyBuffer", {4, 16, 3}},
                      LayoutRow{"BlocksOfOneMillion", {2, 1024000, 1024000}}),
    RowName());

TEST(ByteSumTest, FileOfManyRangesOnThisMachine) {
    TempDir dir;
    const std::string bytes =
        RandomBytes(2 * static_cast<std::size_t>(DefaultSumLayout().rangeBytes) + 12345, 7);
    WriteFile(dir.file("f"), bytes);
    EXPECT_EQ(ByteSum(dir.file("f")), expectedSum(bytes));
}

TEST(ByteSumTest, AllHighBytesDoNotOverflow) {
    TempDir dir;
    WriteFile(dir.file("f"), std::string(3 * 1024000, '\xFF'));
    EXPECT_EQ(ByteSum(dir.file("f")), 255u * 3 * 1024000);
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

// What becomes of each file when one fails. "unreadable" opens well and fails on
// its first read: the start of a process's memory is never mapped.
struct FailureRow {
    const char* name;
    std::vector<std::string> files; // "good", "missing", "folder" or "unreadable"
    std::string expected;           // per file: 's' a sum, 'e' an error, '-' neither
    int errorCode;                  // of the failed file
};

class SumFilesFailureTest : public ::testing::TestWithParam<FailureRow> {};

TEST_P(SumFilesFailureTest, KeepsEarlierSumsAndGivesUpLaterFiles) {
    TempDir dir;
    const std::string good = RandomBytes(50000, 3);
    WriteFile(dir.file("good"), good);
    std::vector<std::string> paths;
    for (const std::string& file : GetParam().files) {
        paths.push_back(file == "unreadable" ? "/proc/self/mem"
                        : file == "folder"   ? dir.path()
                                             : dir.file(file));
    }
    const std::vector<FileSum> sums = SumFiles(paths, SumLayout{2, 4096, 1000});
    ASSERT_EQ(sums.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const char expected = GetParam().expected[i];
        EXPECT_EQ(sums[i].sum.has_value(), expected == 's') << i;
        EXPECT_EQ(sums[i].error != nullptr, expected == 'e') << i;
        if (expected == 's') {
            EXPECT_EQ(sums[i].sum, expectedSum(good)) << i;
        }
        if (expected == 'e') {
            try {
                std::rethrow_exception(sums[i].error);
            } catch (const FileError& error) {
                EXPECT_EQ(error.code(), GetParam().errorCode) << error.what();
            }
        }
    }
    EXPECT_FALSE(Exists(dir.file("missing")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SumFilesFailureTest,
    ::testing::Values(FailureRow{"SecondMissing", {"good", "missing"}, "se", ENOENT},
                      FailureRow{"FirstMissing", {"missing", "good"}, "e-", ENOENT},
                      FailureRow{"FirstIsFolder", {"folder", "good"}, "e-", EISDIR},
                      FailureRow{"SecondUnreadable", {"good", "unreadable"}, "se", EIO},
                      FailureRow{"FirstUnreadable", {"unreadable", "good"}, "e-", EIO},
                      FailureRow{"MiddleUnreadable", {"good", "unreadable", "good"}, "se-", EIO},
                      FailureRow{
                          "TwoFailFirstCounts", {"good", "unreadable", "missing"}, "se-", EIO}),
    RowName());

// True once this process has `path` open.
static bool openHere(const std::string& path) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    return false;
}

// Each thread opens a file for itself after the sum has measured it: a path that
// names another file by then (a download renamed over it) gives an error, never
// the sum of another file, nor of two mixed. A FIFO read first holds the one
// thread back until the path has changed.
TEST(SumFilesReplacedTest, PathThatNamesAnotherFileByThenFails) {
    TempDir dir;
    const std::string fifo = dir.file("first");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string second = std::filesystem::canonical(dir.path()).string() + "/second";
    WriteFile(second, RandomBytes(100000, 5));
    bool replaced = false;
    std::jthread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY); // once the sum has opened the FIFO
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!openHere(second) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (openHere(second)) {
            WriteFile(dir.file("new"), RandomBytes(100000, 6));
            std::filesystem::rename(dir.file("new"), second);
            replaced = true;
        }
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "abc", 3), 3);
            ::close(fd);
        }
    });
    const std::vector<FileSum> sums = SumFiles({fifo, second}, SumLayout{1, 4096, 1000});
    writer.join();
    ASSERT_TRUE(replaced) << "the sum never opened " << second;
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[0].sum, expectedSum("abc"));
    EXPECT_FALSE(sums[1].sum) << *sums[1].sum;
    EXPECT_TRUE(sums[1].error);
}

// A process pinned to one core sums on one thread; the layout never asks for
// more threads than the cores it may use.
TEST(DefaultSumLayoutTest, FollowsTheCoresThisThreadMayUse) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const auto cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    EXPECT_EQ(DefaultSumLayout().threads, std::min(cores, kMaxSumThreads));
    std::thread pinned([&allowed] {
        int first = 0;
        while (!CPU_ISSET(first, &allowed))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(DefaultSumLayout().threads, 1u);
    });
    pinned.join();
}

// Stopped before it starts: no file gets a sum, nor an error, not even one that
// cannot be opened.
TEST(SumFilesStopTest, StoppedBeforeTheStartGivesNothing) {
    TempDir dir;
    WriteFile(dir.file("good"), RandomBytes(50000, 4));
    std::stop_source stop;
    stop.request_stop();
    const std::vector<FileSum> sums =
        SumFiles({dir.file("good"), dir.file("missing")}, SumLayout{2, 4096, 1000}, stop.get_token());
    ASSERT_EQ(sums.size(), 2u);
    for (const FileSum& sum : sums) {
        EXPECT_FALSE(sum.sum);
        EXPECT_FALSE(sum.error);
    }
}

// A stop while reading ends the reading of a file that has no end: a pipe whose
// writer goes on until its reader is gone. Without the stop this never returns.
TEST(SumFilesStopTest, AStopEndsTheReadingOfAnEndlessPipe) {
    TempDir dir;
    const std::string fifo = dir.file("endless");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::stop_source stop;
    std::jthread writer([&] {
        // Once the reader is gone, a write fails with EPIPE instead of ending the tests.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const std::string block(65536, 'x');
        std::int64_t written = 0;
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
            written += static_cast<std::int64_t>(block.size());
            if (written >= (8 << 20)) stop.request_stop();
        }
        if (fd >= 0) ::close(fd);
    });
    const std::vector<FileSum> sums = SumFiles({fifo}, SumLayout{2, 4096, 65536}, stop.get_token());
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_FALSE(sums[0].sum);
    EXPECT_FALSE(sums[0].error);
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

TEST_F(RunChecksumTest, StoppedGivesNeitherTextNorMessage) {
    std::stop_source stop;
    stop.request_stop();
    const ChecksumOutcome outcome = RunChecksum(a, b, stop.get_token());
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_FALSE(outcome.Refused);
    EXPECT_FALSE(outcome.FirstText);
    EXPECT_FALSE(outcome.SecondText);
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

TEST_F(RunChecksumTest, SpecialFilesAreRefusedBeforeAnythingIsRead) {
    // A device has no end: summing it would never return.
    for (const auto& [first, second] : {std::pair<std::string, std::string>{"/dev/zero", b}, {a, "/dev/zero"},
                                        {dir.path(), b}}) {
        const ChecksumOutcome outcome = RunChecksum(first, second);
        const std::string special = first == a ? second : first;
        EXPECT_EQ(outcome.MessageText,
                  "File '" + special + "' is not a regular file (it is a device, a pipe or a folder).");
        EXPECT_TRUE(outcome.Refused);
        EXPECT_FALSE(outcome.FirstText || outcome.SecondText);
    }
    EXPECT_TRUE(RunChecksum("", b).Refused);
    EXPECT_FALSE(RunChecksum(a, dir.file("missing")).Refused);
}

TEST_F(RunChecksumTest, MissingFirstFileGivesNoText) {
    const ChecksumOutcome outcome = RunChecksum(dir.file("missing"), b);
    EXPECT_EQ(outcome.MessageText, "File not found or some unexpected error.");
    EXPECT_FALSE(outcome.FirstText);
    EXPECT_FALSE(outcome.SecondText);
    EXPECT_FALSE(Exists(dir.file("missing")));
}

// Files of different sums summed at once: each text belongs to its own file.
TEST_F(RunChecksumTest, EachTextIsItsOwnFiles) {
    const std::string first = RandomBytes(3000000, 11), second = RandomBytes(3500000, 12);
    WriteFile(a, first);
    WriteFile(b, second);
    const ChecksumOutcome outcome = RunChecksum(a, b);
    EXPECT_EQ(outcome.FirstText, ChecksumText(expectedSum(first)));
    EXPECT_EQ(outcome.SecondText, ChecksumText(expectedSum(second)));
    EXPECT_NE(outcome.FirstText, outcome.SecondText);
    EXPECT_FALSE(outcome.MessageText);
}

// Which file failed and why, for a host that shows more than the message: one
// that cannot be opened is told from one that fails while it is read.
TEST_F(RunChecksumTest, FailuresCarryTheirReason) {
    const ChecksumOutcome missing = RunChecksum(a, dir.file("missing"));
    EXPECT_EQ(missing.Reason,
              "cannot open '" + dir.file("missing") + "': No such file or directory");
    EXPECT_TRUE(missing.NotOpened);
    const ChecksumOutcome missingFirst = RunChecksum(dir.file("missing"), b);
    EXPECT_EQ(missingFirst.Reason,
              "cannot open '" + dir.file("missing") + "': No such file or directory");
    EXPECT_TRUE(missingFirst.NotOpened);
    const ChecksumOutcome unreadable = RunChecksum(a, "/proc/self/mem");
    EXPECT_EQ(unreadable.Reason, "cannot read '/proc/self/mem': Input/output error");
    EXPECT_FALSE(unreadable.NotOpened);
    const ChecksumOutcome summed = RunChecksum(a, b);
    EXPECT_EQ(summed.Reason, "");
    EXPECT_FALSE(summed.NotOpened);
}

TEST_F(RunChecksumTest, UnreadableFilesGiveTheFailureInOrder) {
    const ChecksumOutcome second = RunChecksum(a, "/proc/self/mem");
    EXPECT_EQ(second.FirstText, "6");
    EXPECT_FALSE(second.SecondText);
    EXPECT_EQ(second.MessageText, "File not found or some unexpected error.");
    const ChecksumOutcome first = RunChecksum("/proc/self/mem", b);
    EXPECT_FALSE(first.FirstText);
    EXPECT_FALSE(first.SecondText);
    EXPECT_EQ(first.MessageText, "File not found or some unexpected error.");
}

TEST_F(RunChecksumTest, MissingSecondFileKeepsFirstText) {
    const ChecksumOutcome outcome = RunChecksum(a, " ");
    EXPECT_EQ(outcome.FirstText, "6");
    EXPECT_FALSE(outcome.SecondText);
    EXPECT_EQ(outcome.MessageText, "File not found or some unexpected error.");
    EXPECT_FALSE(Exists(" "));
}
