// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Reed-Solomon code over ISA-L: recovery shards computed shard by shard and
// in pieces, and every choice of lost shards rebuilt from the others.
#include "core/recovery/erasure_code.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes randomShard(std::size_t n, std::uint32_t seed) {
    const std::string bytes = RandomBytes(n, seed);
    return Bytes(bytes.begin(), bytes.end());
}

std::vector<unsigned char*> pointers(std::vector<Bytes>& buffers) {
    std::vector<unsigned char*> out;
    for (Bytes& b : buffers)
        out.push_back(b.data());
    return out;
}

// The recovery shards of `data`, each as long as the longest data shard, the data
// shards added in pieces of `piece` bytes in the order given.
std::vector<Bytes> encode(const ErasureCode& code, const std::vector<Bytes>& data,
                          std::size_t piece, const std::vector<int>& order) {
    std::size_t longest = 0;
    for (const Bytes& d : data)
        longest = std::max(longest, d.size());
    std::vector<Bytes> recovery(static_cast<std::size_t>(code.recoveryShards()), Bytes(longest, 0));
    for (std::size_t offset = 0; offset < longest; offset += piece) {
        for (const int i : order) {
            const Bytes& shard = data[static_cast<std::size_t>(i)];
            if (offset >= shard.size()) continue;
            std::vector<unsigned char*> out;
            for (Bytes& r : recovery)
                out.push_back(r.data() + offset);
            code.Add(i, shard.data() + offset, std::min(piece, shard.size() - offset), out.data());
        }
    }
    return recovery;
}

// The lost data shards rebuilt from the others and the recovery shards.
std::vector<Bytes> decode(const ErasureCode& code, const std::vector<Bytes>& data,
                          const std::vector<Bytes>& recovery, const std::vector<int>& lost,
                          const std::vector<int>& unusable) {
    const ErasureDecoder decoder(code, lost, unusable);
    const std::size_t longest = recovery.front().size();
    std::vector<Bytes> rebuilt(lost.size(), Bytes(longest, 0));
    auto out = pointers(rebuilt);
    for (std::size_t s = 0; s < decoder.sources().size(); ++s) {
        const int shard = decoder.sources()[s];
        EXPECT_TRUE(std::find(lost.begin(), lost.end(), shard) == lost.end())
            << "read lost shard " << shard;
        EXPECT_TRUE(std::find(unusable.begin(), unusable.end(), shard) == unusable.end())
            << "read unusable shard " << shard;
        const Bytes& bytes = shard < code.dataShards()
                                 ? data[static_cast<std::size_t>(shard)]
                                 : recovery[static_cast<std::size_t>(shard - code.dataShards())];
        decoder.Add(s, bytes.data(), bytes.size(), out.data());
    }
    return rebuilt;
}

// Every choice of `count` of the numbers 0 to n - 1.
std::vector<std::vector<int>> choices(int n, int count) {
    std::vector<std::vector<int>> out;
    std::vector<bool> pick(static_cast<std::size_t>(n), false);
    std::fill(pick.begin(), pick.begin() + count, true);
    do {
        std::vector<int> chosen;
        for (int i = 0; i < n; ++i)
            if (pick[static_cast<std::size_t>(i)]) chosen.push_back(i);
        out.push_back(chosen);
    } while (std::prev_permutation(pick.begin(), pick.end()));
    return out;
}

} // namespace

struct CodeRow {
    const char* name;
    std::vector<std::size_t> lengths; // of the data shards
    int recoveryShards;
};

class ErasureCodeRoundTrip : public ::testing::TestWithParam<CodeRow> {};

// Every choice of as many lost data shards as there are recovery shards, and of
// fewer, comes back byte for byte; the padding of a shorter shard rebuilds as zeros.
TEST_P(ErasureCodeRoundTrip, EveryChoiceOfLostShardsIsRebuilt) {
    const CodeRow& row = GetParam();
    const int k = static_cast<int>(row.lengths.size());
    const ErasureCode code(k, row.recoveryShards);
    std::vector<Bytes> data;
    for (std::size_t i = 0; i < row.lengths.size(); ++i)
        data.push_back(randomShard(row.lengths[i], static_cast<std::uint32_t>(i + 7)));
    std::vector<int> order(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i)
        order[static_cast<std::size_t>(i)] = i;
    const auto recovery = encode(code, data, 1 << 20, order);

    for (int lostCount = 1; lostCount <= std::min(k, row.recoveryShards); ++lostCount) {
        for (const auto& lost : choices(k, lostCount)) {
            const auto rebuilt = decode(code, data, recovery, lost, {});
            for (std::size_t d = 0; d < lost.size(); ++d) {
                Bytes expected = data[static_cast<std::size_t>(lost[d])];
                expected.resize(recovery.front().size(), 0);
                ASSERT_EQ(rebuilt[d], expected)
                    << "shard " << lost[d] << " of " << lostCount << " lost";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErasureCodeRoundTrip,
    ::testing::Values(CodeRow{"OneShardOneRecovery", {1000}, 1},
                      CodeRow{"FiveEqualOneRecovery", {64, 64, 64, 64, 64}, 1},
                      CodeRow{"FiveEqualTwoRecovery", {4096, 4096, 4096, 4096, 4096}, 2},
                      CodeRow{"ShortestLastTwoRecovery", {5000, 5000, 5000, 1234}, 2},
                      CodeRow{"ShortestFirstAndEmptyThreeRecovery", {3, 700, 0, 700, 699, 1}, 3},
                      CodeRow{"OddLengthsFourRecovery", {1, 31, 33, 65, 127, 129, 255}, 4}),
    RowName());

// Shards added a piece at a time, in any order, give the same recovery shards as
// whole shards added in order: the split can feed its split files as it writes them.
TEST(ErasureCode, PiecesInAnyOrderGiveTheSameRecoveryShards) {
    const ErasureCode code(4, 3);
    std::vector<Bytes> data;
    for (std::uint32_t i = 0; i < 4; ++i)
        data.push_back(randomShard(10000 - 1000 * i, i + 1));
    const auto whole = encode(code, data, 1 << 20, {0, 1, 2, 3});
    EXPECT_EQ(encode(code, data, 333, {3, 1, 0, 2}), whole);
    EXPECT_EQ(encode(code, data, 64, {2, 3, 1, 0}), whole);
    // The recovery shards are not the data: the code computed something.
    EXPECT_NE(whole[0], data[0]);
    EXPECT_NE(whole[0], whole[1]);
}

// The largest codes ISA-L allows: 254 data shards and one recovery shard, and 239
// with 16, rebuilding the first, the last and shards read through recovery only.
TEST(ErasureCode, LargestCodesRebuildTheirLostShards) {
    for (const auto& [k, m] : {std::pair{254, 1}, std::pair{239, 16}}) {
        const ErasureCode code(k, m);
        std::vector<Bytes> data;
        for (int i = 0; i < k; ++i)
            data.push_back(randomShard(96, static_cast<std::uint32_t>(i + 100)));
        std::vector<int> order(static_cast<std::size_t>(k));
        for (int i = 0; i < k; ++i)
            order[static_cast<std::size_t>(i)] = k - 1 - i;
        const auto recovery = encode(code, data, 1 << 20, order);
        std::vector<int> lost{0, k - 1};
        for (int i = 1; static_cast<int>(lost.size()) < m; ++i)
            lost.push_back(i * 13 % (k - 1));
        std::sort(lost.begin(), lost.end());
        lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
        lost.resize(std::min<std::size_t>(lost.size(), static_cast<std::size_t>(m)));
        const auto rebuilt = decode(code, data, recovery, lost, {});
        for (std::size_t d = 0; d < lost.size(); ++d)
            EXPECT_EQ(rebuilt[d], data[static_cast<std::size_t>(lost[d])])
                << k << "+" << m << " shard " << lost[d];
    }
}

// Recovery shards that cannot be read are passed over for the others.
TEST(ErasureCode, UnusableRecoveryShardsArePassedOver) {
    const ErasureCode code(5, 3);
    std::vector<Bytes> data;
    for (std::uint32_t i = 0; i < 5; ++i)
        data.push_back(randomShard(500, i + 40));
    const auto recovery = encode(code, data, 1 << 20, {0, 1, 2, 3, 4});
    for (const int bad : {5, 6, 7}) {
        const auto rebuilt = decode(code, data, recovery, {1, 4}, {bad});
        EXPECT_EQ(rebuilt[0], data[1]) << "recovery shard " << bad << " unusable";
        EXPECT_EQ(rebuilt[1], data[4]) << "recovery shard " << bad << " unusable";
    }
    const auto rebuilt = decode(code, data, recovery, {2}, {5, 7});
    EXPECT_EQ(rebuilt[0], data[2]);
}

TEST(ErasureCode, ImpossibleCodesAndLossesAreRefused) {
    EXPECT_THROW(ErasureCode(0, 1), std::invalid_argument);
    EXPECT_THROW(ErasureCode(3, 0), std::invalid_argument);
    EXPECT_THROW(ErasureCode(240, 16), std::invalid_argument);
    EXPECT_NO_THROW(ErasureCode(239, 16));
    const ErasureCode code(4, 2);
    // Three lost of four with two recovery shards; two lost with one recovery shard unusable.
    EXPECT_THROW(ErasureDecoder(code, {0, 1, 2}, {}), std::invalid_argument);
    EXPECT_THROW(ErasureDecoder(code, {0, 1}, {4}), std::invalid_argument);
    EXPECT_THROW(ErasureDecoder(code, {4}, {}), std::invalid_argument);
    EXPECT_THROW(ErasureDecoder(code, {1, 1}, {}), std::invalid_argument);
    EXPECT_THROW(ErasureDecoder(code, {1}, {6}), std::invalid_argument);
}
