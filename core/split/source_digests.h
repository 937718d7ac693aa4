// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The two digests a split records, from one read of its source: each split
// file's and the whole source's. One thread reads the source behind the copies
// and hashes the whole; a second hashes each split file from the same blocks, so
// that both cores hash and the source is read from the page cache once.
#pragma once

#include "core/platform/digest.h"
#include "core/platform/file_io.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrova {

class SourceDigests {
public:
    // Opens the source; throws FileError when it cannot, and what Digest throws
    // when it cannot start one (no libcrypto), before any thread starts.
    explicit SourceDigests(const std::string& path);
    // Stops at once when the digests were not finished.
    ~SourceDigests();
    SourceDigests(const SourceDigests&) = delete;
    SourceDigests& operator=(const SourceDigests&) = delete;

    // The next split file's bytes: `length` bytes from where the one before ended
    // (from 0 for the first).
    void AddPart(std::int64_t length);
    struct Result {
        std::vector<std::string> parts; // each split file's digest, in hex, in order
        std::string whole;              // the digest of all of them together
    };
    // Waits until every part added is digested. Throws what a thread met (a
    // failed or short read).
    Result Finish();

private:
    struct Block {
        std::size_t buffer; // which of buffers_
        std::size_t length;
        std::vector<std::size_t> partEnds; // where parts end within it, each after the one before
    };
    void read(std::stop_token stop);
    void hashParts(std::stop_token stop);
    void fail(std::exception_ptr failure);

    File file_;
    Digest whole_; // the reader's
    Digest part_;  // the parts' thread's
    std::vector<std::unique_ptr<char[], void (*)(char*)>> buffers_;
    Result result_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::int64_t> partsToRead_; // lengths added, not yet read
    std::int64_t unread_ = 0;              // their sum
    std::deque<Block> blocks_;             // read, for the parts' thread
    std::vector<std::size_t> free_;        // buffers neither thread holds
    bool finishing_ = false;
    bool readerDone_ = false;
    bool partsDone_ = false;
    std::exception_ptr failure_;
    std::jthread partsThread_; // last two: they start when everything above is ready
    std::jthread reader_;
};

} // namespace kestrova
