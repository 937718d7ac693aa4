// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/split/source_digests.h"

#include "core/platform/page_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kestrova {

namespace {

// Large enough that the hashing, not the reads, sets the pace; small enough that
// a block is still in the processor's cache when the second thread hashes it.
constexpr std::size_t kBlock = 256 << 10;
// Enough for the reader to run a little ahead of the parts' thread.
constexpr std::size_t kBuffers = 4;
// Bytes of split files added before the reader is woken: a few split files of
// 100 MiB, or a batch of small ones.
constexpr std::int64_t kWakeBytes = 1 << 20;

char* newBuffer() {
    auto* p = static_cast<char*>(std::aligned_alloc(PageBuffer::kPage, kBlock));
    if (!p) throw std::bad_alloc();
    return p;
}
void freeBuffer(char* p) { std::free(p); }

} // namespace

SourceDigests::SourceDigests(const std::string& path) : file_(File::OpenRead(path)), whole_(), part_() {
    for (std::size_t i = 0; i < kBuffers; ++i) {
        buffers_.emplace_back(newBuffer(), freeBuffer);
        free_.push_back(i);
    }
    partsThread_ = std::jthread([this](std::stop_token stop) { hashParts(stop); });
    reader_ = std::jthread([this](std::stop_token stop) { read(stop); });
}

SourceDigests::~SourceDigests() {
    reader_.request_stop();
    partsThread_.request_stop();
    // The jthreads join, the reader first; the stop wakes each wherever it waits.
}

void SourceDigests::AddPart(std::int64_t length) {
    bool wake;
    {
        const std::lock_guard lock(mutex_);
        partsToRead_.push_back(length);
        unread_ += length;
        wake = unread_ >= kWakeBytes;
    }
    // Small split files are read a batch at a time: a wake-up for each would
    // cost more than its hashing.
    if (wake) changed_.notify_all();
}

SourceDigests::Result SourceDigests::Finish() {
    {
        std::unique_lock lock(mutex_);
        finishing_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return (readerDone_ && partsDone_) || failure_; });
    }
    reader_.request_stop();
    partsThread_.request_stop();
    reader_.join();
    partsThread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(result_);
}

void SourceDigests::fail(std::exception_ptr failure) {
    {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = failure;
    }
    changed_.notify_all();
}

void SourceDigests::read(std::stop_token stop) {
    try {
        std::int64_t offset = 0;
        std::deque<std::int64_t> batch; // lengths left of the parts taken, the first one perhaps begun
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, stop, [this] { return unread_ >= kWakeBytes || finishing_; })) return;
                if (partsToRead_.empty()) break; // finishing, and everything read
                batch.swap(partsToRead_);
                unread_ = 0;
            }
            while (!batch.empty()) {
                std::size_t buffer;
                {
                    std::unique_lock lock(mutex_);
                    if (!changed_.wait(lock, stop, [this] { return !free_.empty(); })) return;
                    buffer = free_.back();
                    free_.pop_back();
                }
                // One read for as many parts as fit, each part's end noted.
                Block block{buffer, 0, {}};
                while (!batch.empty() && block.length < kBlock) {
                    const auto take =
                        static_cast<std::size_t>(std::min<std::int64_t>(batch.front(), static_cast<std::int64_t>(kBlock - block.length)));
                    block.length += take;
                    batch.front() -= static_cast<std::int64_t>(take);
                    if (batch.front() == 0) {
                        block.partEnds.push_back(block.length);
                        batch.pop_front();
                    }
                }
                char* data = buffers_[buffer].get();
                if (file_.ReadAt(data, block.length, offset) != block.length)
                    throw FileError("read all of", file_.path(), EIO);
                whole_.Update(data, block.length);
                offset += static_cast<std::int64_t>(block.length);
                {
                    const std::lock_guard lock(mutex_);
                    blocks_.push_back(std::move(block));
                }
                changed_.notify_all();
            }
        }
        std::string hex = whole_.Hex();
        {
            const std::lock_guard lock(mutex_);
            result_.whole = std::move(hex);
            readerDone_ = true;
        }
        changed_.notify_all();
    } catch (...) {
        fail(std::current_exception());
    }
}

void SourceDigests::hashParts(std::stop_token stop) {
    try {
        for (;;) {
            Block block;
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, stop, [this] { return !blocks_.empty() || readerDone_; })) return;
                if (blocks_.empty()) break;
                block = std::move(blocks_.front());
                blocks_.pop_front();
            }
            const char* data = buffers_[block.buffer].get();
            std::vector<std::string> ended;
            std::size_t at = 0;
            for (const std::size_t end : block.partEnds) {
                part_.Update(data + at, end - at);
                ended.push_back(part_.Hex());
                part_ = Digest();
                at = end;
            }
            part_.Update(data + at, block.length - at);
            {
                const std::lock_guard lock(mutex_);
                free_.push_back(block.buffer);
                for (auto& hex : ended) result_.parts.push_back(std::move(hex));
            }
            changed_.notify_all();
        }
        {
            const std::lock_guard lock(mutex_);
            partsDone_ = true;
        }
        changed_.notify_all();
    } catch (...) {
        fail(std::current_exception());
    }
}

} // namespace kestrova
