// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Digests of byte ranges of a file on two threads, on a real file: ranges whole
// when queued, and ranges digested close behind a writer that is still writing
// them, each giving the SHA-256 of exactly its bytes.
#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Lengths around the digest's own read block (1 MiB) and the empty range.
const std::vector<std::size_t> kLengths = {0, 1, 4095, (1u << 20) - 1, (1u << 20) + 1, 3u << 20, 17};

} // namespace

// Ranges written while their digests run, in pieces of every size, with a whole
// range queued between them: each digest is that of its bytes alone, though the
// writer is still ahead of it with the next range.
TEST(RangeDigestsTest, ChasedRangesHaveTheDigestsOfTheirBytes) {
    TempDir dir;
    File file = File::OpenWrite(dir.file("joined"));
    RangeDigests digests(File::OpenRead(dir.file("joined")), Digest::Kind::Sha256);
    std::vector<std::string> expected;
    std::vector<std::size_t> tickets;
    std::int64_t end = 0;
    std::uint32_t seed = 1;
    for (const std::size_t length : kLengths) {
        const std::string bytes = RandomBytes(length, seed++);
        expected.push_back(sha256(bytes));
        const std::size_t ticket = digests.Open(end);
        tickets.push_back(ticket);
        // Pieces of growing size, each made known once written.
        std::size_t written = 0;
        for (std::size_t piece = 1; written < length; piece *= 7) {
            const std::size_t n = std::min(piece, length - written);
            file.WriteAll(bytes.data() + written, n);
            written += n;
            digests.Grow(ticket, static_cast<std::int64_t>(written));
        }
        digests.Close(ticket, static_cast<std::int64_t>(length));
        end += static_cast<std::int64_t>(length);

        // A whole range too: the start of the file once more.
        const std::int64_t head = std::min<std::int64_t>(end, 5000);
        tickets.push_back(digests.Add(0, head));
        expected.push_back(sha256(ReadFile(dir.file("joined")).substr(0, static_cast<std::size_t>(head))));
    }
    for (std::size_t i = 0; i < tickets.size(); ++i) EXPECT_EQ(digests.Take(tickets[i]), expected[i]) << i;
}

// Bytes past a range's written length are not read into its digest before it
// grows: the digest of a range written in two steps, with other bytes past its
// end meanwhile, is that of its own bytes.
TEST(RangeDigestsTest, AChasedRangeReadsOnlyWhatIsWritten) {
    TempDir dir;
    File file = File::OpenWrite(dir.file("joined"));
    RangeDigests digests(File::OpenRead(dir.file("joined")), Digest::Kind::Sha256, 1);
    const std::string first = RandomBytes(3 << 20, 7), later = RandomBytes(2 << 20, 8);
    const std::size_t ticket = digests.Open(0);
    file.WriteAll(first.data(), first.size());
    digests.Grow(ticket, static_cast<std::int64_t>(first.size()));
    // Written past the range before the range is closed: it must not count.
    file.WriteAll(later.data(), later.size());
    digests.Close(ticket, static_cast<std::int64_t>(first.size()));
    EXPECT_EQ(digests.Take(ticket), sha256(first));
}

// A range left open (a copy that was stopped) does not keep the digests from
// going: their threads end though it never closes.
TEST(RangeDigestsTest, GoesWithARangeLeftOpen) {
    TempDir dir;
    File file = File::OpenWrite(dir.file("joined"));
    auto gone = std::async(std::launch::async, [&] {
        RangeDigests digests(File::OpenRead(dir.file("joined")), Digest::Kind::Sha256);
        const std::size_t ticket = digests.Open(0);
        file.WriteAll("abc", 3);
        digests.Grow(ticket, 3);
    });
    // Only a hang fails: the wait is for the threads to have ended at all.
    ASSERT_EQ(gone.wait_for(std::chrono::minutes(2)), std::future_status::ready);
}
