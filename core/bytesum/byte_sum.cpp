// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/bytesum/byte_sum.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestrova {

// Adds up byte values exactly, in 64-bit totals. On x86-64, SumBytes picks a 32-byte or a 16-byte
// vector kernel by a processor check; elsewhere it goes straight to the scalar loop. Both vector
// kernels take blocks of two vectors and leave the remaining bytes to the scalar loop, so any n
// works, zero included.
std::uint64_t SumBytesPortable(const unsigned char* bytes, std::size_t n) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += bytes[i];
    return sum;
}

#if defined(__x86_64__)
// "Sum of absolute differences" against zero adds eight bytes into one 64-bit lane
// in a single instruction: the fastest exact byte sum the processor offers.
__attribute__((target("avx2"))) std::uint64_t SumBytesAvx2(const unsigned char* bytes, std::size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i a = zero, b = zero;
    std::size_t i = 0;
    // With n = 150 the blocks start at 0 and 64; i ends at 128 and the scalar loop adds the last
    // 22 bytes.
    for (; i + 64 <= n; i += 64) {
        const auto* p = reinterpret_cast<const __m256i*>(bytes + i);
        // Two running totals let the additions overlap instead of each waiting for the one before.
        a = _mm256_add_epi64(a, _mm256_sad_epu8(_mm256_loadu_si256(p), zero));
        b = _mm256_add_epi64(b, _mm256_sad_epu8(_mm256_loadu_si256(p + 1), zero));
    }
    // The aligned store below needs this alignment.
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(a, b));
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + SumBytesPortable(bytes + i, n - i);
}

std::uint64_t SumBytesSse2(const unsigned char* bytes, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, b = zero;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const auto* p = reinterpret_cast<const __m128i*>(bytes + i);
        a = _mm_add_epi64(a, _mm_sad_epu8(_mm_loadu_si128(p), zero));
        b = _mm_add_epi64(b, _mm_sad_epu8(_mm_loadu_si128(p + 1), zero));
    }
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(a, b));
    return lanes[0] + lanes[1] + SumBytesPortable(bytes + i, n - i);
}

bool HaveAvx2() { return __builtin_cpu_supports("avx2"); }

std::uint64_t SumBytes(const unsigned char* bytes, std::size_t n) {
    // Checked once, on the first call; the initialisation is safe when several summing threads
    // arrive together.
    static const bool avx2 = HaveAvx2();
    return avx2 ? SumBytesAvx2(bytes, n) : SumBytesSse2(bytes, n);
}
#else
std::uint64_t SumBytes(const unsigned char* bytes, std::size_t n) { return SumBytesPortable(bytes, n); }
#endif

} // namespace kestrova
