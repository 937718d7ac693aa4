// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Summing the values of a run of bytes, exactly, as fast as the processor allows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrova {

// The sum of the n byte values, with the fastest kernel this processor has.
std::uint64_t SumBytes(const unsigned char* bytes, std::size_t n);

// The kernels, each giving the same result; SumBytes picks one.
std::uint64_t SumBytesPortable(const unsigned char* bytes, std::size_t n);
#if defined(__x86_64__)
std::uint64_t SumBytesSse2(const unsigned char* bytes, std::size_t n);
std::uint64_t SumBytesAvx2(const unsigned char* bytes, std::size_t n); // only where HaveAvx2()
bool HaveAvx2();
#endif

} // namespace kestrova
