// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/recovery/erasure_code.h"

#include <isa-l/erasure_code.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace kestrova {

namespace {

// ISA-L takes lengths as int: longer buffers go in pieces.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

void addInPieces(int k, int rows, int vecIndex, const std::vector<unsigned char>& tables,
                 const unsigned char* data, std::size_t length, unsigned char* const* outputs) {
    if (rows == 0) return;
    std::vector<unsigned char*> out(outputs, outputs + rows);
    for (std::size_t done = 0; done < length;) {
        const std::size_t piece = std::min(length - done, kLargestPiece);
        // ISA-L neither writes its tables nor the source, but its prototypes take them non-const.
        ec_encode_data_update(static_cast<int>(piece), k, rows, vecIndex,
                              const_cast<unsigned char*>(tables.data()),
                              const_cast<unsigned char*>(data + done), out.data());
        for (auto& p : out)
            p += piece;
        done += piece;
    }
}

} // namespace

ErasureCode::ErasureCode(int dataShards, int recoveryShards) : k_(dataShards), m_(recoveryShards) {
    if (k_ < 1 || m_ < 1 || k_ > kMaxShards - m_)
        throw std::invalid_argument(
            "an erasure code takes 1 to 254 data shards and 1 to 254 recovery shards, "
            "255 in all");
    matrix_.resize(static_cast<std::size_t>((k_ + m_) * k_));
    gf_gen_cauchy1_matrix(matrix_.data(), k_ + m_, k_);
    tables_.resize(static_cast<std::size_t>(32 * k_ * m_));
    ec_init_tables(k_, m_, matrix_.data() + k_ * k_, tables_.data());
}

void ErasureCode::Add(int index, const unsigned char* data, std::size_t length,
                      unsigned char* const* recovery) const {
    if (index < 0 || index >= k_) throw std::invalid_argument("no such data shard");
    addInPieces(k_, m_, index, tables_, data, length, recovery);
}

unsigned char ErasureCode::Coefficient(int row, int column) const {
    return matrix_.at(static_cast<std::size_t>(row * k_ + column));
}

ErasureDecoder::ErasureDecoder(const ErasureCode& code, std::vector<int> lost,
                               const std::vector<int>& unusable)
    : k_(code.dataShards()), lost_(std::move(lost)) {
    const int total = code.dataShards() + code.recoveryShards();
    std::vector<bool> readable(static_cast<std::size_t>(total), true);
    for (const int shard : unusable) {
        if (shard < 0 || shard >= total) throw std::invalid_argument("no such shard");
        readable[static_cast<std::size_t>(shard)] = false;
    }
    std::vector<bool> toRebuild(static_cast<std::size_t>(k_), false);
    for (const int shard : lost_) {
        if (shard < 0 || shard >= k_ || toRebuild[static_cast<std::size_t>(shard)])
            throw std::invalid_argument("a lost shard is out of range or listed twice");
        toRebuild[static_cast<std::size_t>(shard)] = true;
        readable[static_cast<std::size_t>(shard)] = false;
    }
    // Data shards first: each one read is a row of the identity, which costs
    // nothing to invert and leaves fewer recovery shards to read.
    for (int shard = 0; shard < total && static_cast<int>(sources_.size()) < k_; ++shard)
        if (readable[static_cast<std::size_t>(shard)]) sources_.push_back(shard);
    if (static_cast<int>(sources_.size()) < k_)
        throw std::invalid_argument("too few shards are left to rebuild the lost ones");
    if (lost_.empty()) return;

    // The rows of the shards read form a k x k matrix B with B x data = sources;
    // its inverse gives every data shard from the sources, and the rows of the
    // lost ones are the decoding matrix.
    const auto kk = static_cast<std::size_t>(k_);
    std::vector<unsigned char> rows(kk * kk), inverse(kk * kk);
    for (std::size_t r = 0; r < kk; ++r)
        for (std::size_t c = 0; c < kk; ++c)
            rows[r * kk + c] = code.Coefficient(sources_[r], static_cast<int>(c));
    if (gf_invert_matrix(rows.data(), inverse.data(), k_) != 0)
        throw std::logic_error("the rows of a Cauchy matrix's shards were found dependent");
    std::vector<unsigned char> decoding;
    for (const int shard : lost_)
        decoding.insert(decoding.end(), inverse.begin() + static_cast<std::ptrdiff_t>(shard) * k_,
                        inverse.begin() + static_cast<std::ptrdiff_t>(shard + 1) * k_);
    tables_.resize(32 * kk * lost_.size());
    ec_init_tables(k_, static_cast<int>(lost_.size()), decoding.data(), tables_.data());
}

void ErasureDecoder::Add(std::size_t source, const unsigned char* bytes, std::size_t length,
                         unsigned char* const* rebuilt) const {
    if (source >= sources_.size()) throw std::invalid_argument("no such source");
    addInPieces(k_, static_cast<int>(lost_.size()), static_cast<int>(source), tables_, bytes,
                length, rebuilt);
}

} // namespace kestrova
