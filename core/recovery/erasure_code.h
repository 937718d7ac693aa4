// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A Reed-Solomon erasure code over GF(2^8), from Intel's ISA-L: k data shards and
// m recovery shards, of which any k give back every data shard. The code's
// matrix is ISA-L's Cauchy matrix under an identity: the data shards are kept as
// they are, and every k rows of it are independent. Shards of unequal length are
// taken as zero-padded to the longest, without the padding being stored or read.
#pragma once

#include "core/series/recovery_layout.h"

#include <cstddef>
#include <vector>

namespace kestrova {

class ErasureCode {
  public:
    // What ISA-L's tables allow: data and recovery shards together.
    static constexpr int kMaxShards = kMaxGroupShards;

    // Throws std::invalid_argument unless dataShards >= 1, recoveryShards >= 1 and
    // their sum is at most kMaxShards.
    ErasureCode(int dataShards, int recoveryShards);

    int dataShards() const { return k_; }
    int recoveryShards() const { return m_; }

    // Adds `length` bytes of data shard `index` (0 to k - 1) into the m recovery
    // buffers, which hold the recovery shards' bytes at the same offset: zeroed
    // before the first shard is added, then each data shard added once, in any
    // order. A shard shorter than the others is added only as far as it goes.
    void Add(int index, const unsigned char* data, std::size_t length,
             unsigned char* const* recovery) const;

    // The coefficient by which row `row` (0 to k + m - 1; data shards first) takes
    // data shard `column`.
    unsigned char Coefficient(int row, int column) const;

  private:
    int k_;
    int m_;
    std::vector<unsigned char> matrix_; // (k + m) rows of k coefficients
    std::vector<unsigned char> tables_; // ISA-L's expanded form of the m recovery rows
};

// Rebuilds lost data shards of a code from k shards that survive.
class ErasureDecoder {
  public:
    // `lost`: the data shards to rebuild (0 to k - 1, each once). `unusable`: the
    // shards that cannot be read (data 0 to k - 1, recovery k to k + m - 1); the
    // lost ones are unusable too, whether listed or not. Throws
    // std::invalid_argument when fewer than k shards are left to read, or an
    // index is out of range.
    ErasureDecoder(const ErasureCode& code, std::vector<int> lost,
                   const std::vector<int>& unusable);

    // The k shards to read (data shards first, then recovery shards k + j).
    const std::vector<int>& sources() const { return sources_; }
    const std::vector<int>& lost() const { return lost_; }

    // Adds `length` bytes of the shard sources()[source] into the buffers of the
    // lost shards (in the order of lost()) at the same offset: zeroed before the
    // first source is added, then each source added once, in any order.
    void Add(std::size_t source, const unsigned char* bytes, std::size_t length,
             unsigned char* const* rebuilt) const;

  private:
    int k_;
    std::vector<int> lost_;
    std::vector<int> sources_;
    std::vector<unsigned char> tables_;
};

} // namespace kestrova
