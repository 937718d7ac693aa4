// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Byte sums of whole files on several threads: each file is cut into ranges that
// the threads take in file order, each range read front to back, and the range
// sums added up exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrova {

// How the files are read: by how many threads, in ranges of how many bytes, each
// range through a buffer of how many bytes.
struct SumLayout {
    unsigned threads = 1;
    // Long enough that a cold file is read in long sequential stretches, short
    // enough that the threads share a file's end evenly and stay near each other.
    std::int64_t rangeBytes = 8 << 20;
    // Small enough to stay in the processor's cache between reading and summing.
    std::size_t bufferBytes = 256 << 10;
};

// The layout for this machine: one thread per core this process may run on, at
// most kMaxSumThreads, with the default range and buffer sizes.
SumLayout DefaultSumLayout();

// Measured only up to 2 cores; beyond a few threads the memory bus, not the
// cores, limits how fast bytes come out of the page cache.
inline constexpr unsigned kMaxSumThreads = 8;

// What became of one file: its sum, or the error that stopped it, or neither when
// it was given up because a file before it failed.
struct FileSum {
    std::optional<std::uint64_t> sum;
    std::exception_ptr error;
};

// Sums every byte of each file once, all files at once on `layout.threads`
// threads (the calling thread is one of them). A regular file of known length is
// read in ranges, the last of which goes on to wherever the file then ends; any
// other file (a pipe, a file under /proc) is read front to back by one thread to
// its end. Once a file fails, neither it nor any file after it is read further:
// the earlier files' sums are kept and the later files get neither sum nor error.
// Every file is opened, read only, and closed before this returns. Sizes below
// one byte in the layout count as one. Once `stop` is requested every thread
// ends within one buffer, and no file gets a sum or an error.
std::vector<FileSum> SumFiles(const std::vector<std::string>& paths, const SumLayout& layout,
                              std::stop_token stop = {});

} // namespace kestrova
