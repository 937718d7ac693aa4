// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/source_digests.h"

#include "core/page_buffer.h"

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

// aligned_alloc expects a size that is a multiple of the alignment, so kBlock must stay a multiple
// of kPage.
char* newBuffer() {
    auto* p = static_cast<char*>(std::aligned_alloc(PageBuffer::kPage, kBlock));
    if (!p) throw std::bad_alloc();
    return p;
}
// Memory from aligned_alloc must go back through free; this is the buffers' deleter because
// delete[] would be wrong for them.
void freeBuffer(char* p) { std::free(p); }

} // namespace

SourceDigests::SourceDigests(const std::string& path) : file_(File::OpenRead(path)) {
    for (std::size_t i = 0; i < kBuffers; ++i) {
        buffers_.emplace_back(newBuffer(), freeBuffer);
        free_.push_back(i);
    }
    // Started only when every buffer is in place: both threads index buffers_ without the lock, so
    // it must not change from here on.
    partsThread_ = std::jthread([this](std::stop_token stop) { hashParts(stop); });
    reader_ = std::jthread([this](std::stop_token stop) { read(stop); });
}

SourceDigests::~SourceDigests() {
    reader_.request_stop();
    partsThread_.request_stop();
    // The jthreads join, the reader first; the stop wakes each wherever it waits.
}

// Parts are consecutive ranges, read in the order they are added. Call it before Finish: once
// finishing_ is set, the reader ends as soon as the queue is empty.
void SourceDigests::AddPart(std::int64_t length) {
    {
        const std::lock_guard lock(mutex_);
        partsToRead_.push_back(length);
    }
    changed_.notify_all();
}

SourceDigests::Result SourceDigests::Finish() {
    {
        std::unique_lock lock(mutex_);
        finishing_ = true;
        changed_.notify_all();
        // A failure must end the wait too, because a thread that failed never sets its done flag.
        changed_.wait(lock, [this] { return (readerDone_ && partsDone_) || failure_; });
    }
    // After a failure the other thread may still be waiting for work that will not come; the stop
    // releases it so that the joins return. Once both are joined, failure_ and result_ can be read
    // without the lock.
    reader_.request_stop();
    partsThread_.request_stop();
    reader_.join();
    partsThread_.join();
    if (failure_) std::rethrow_exception(failure_);
    // Moves the result out of threads already joined, so Finish can be called only once.
    return std::move(result_);
}

void SourceDigests::fail(std::exception_ptr failure) {
    {
        const std::lock_guard lock(mutex_);
        // Keeps the first failure; a later one from the other thread is dropped.
        if (!failure_) failure_ = failure;
    }
    changed_.notify_all();
}

void SourceDigests::read(std::stop_token stop) {
    try {
        Digest whole;
        std::int64_t offset = 0;
        for (;;) {
            std::int64_t left;
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, stop, [this] { return !partsToRead_.empty() || finishing_; })) return;
                // An empty queue here means finishing_ is set; parts still queued at that time are
                // read first.
                if (partsToRead_.empty()) break;
                left = partsToRead_.front();
                partsToRead_.pop_front();
            }
            // An empty part still ends one.
            do {
                std::size_t buffer;
                {
                    std::unique_lock lock(mutex_);
                    // With all kBuffers blocks queued or being hashed, the reader waits here,
                    // which bounds the memory in use however long the source is.
                    if (!changed_.wait(lock, stop, [this] { return !free_.empty(); })) return;
                    buffer = free_.back();
                    free_.pop_back();
                }
                const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlock));
                char* data = buffers_[buffer].get();
                const std::size_t got = file_.ReadAt(data, want, offset);
                // A short read means the source ends before the lengths added do, so it counts as
                // a failure.
                if (got != want) throw FileError("read all of", file_.path(), EIO);
                whole.Update(data, got);
                offset += static_cast<std::int64_t>(got);
                left -= static_cast<std::int64_t>(got);
                {
                    const std::lock_guard lock(mutex_);
                    // A part of 600 KiB becomes blocks of 256, 256 and 88 KiB, and only the third
                    // has endsPart set. Blocks do not span two parts.
                    blocks_.push_back({buffer, got, left == 0});
                }
                changed_.notify_all();
            } while (left > 0);
        }
        std::string hex = whole.Hex();
        {
            const std::lock_guard lock(mutex_);
            result_.whole = std::move(hex);
            // Set after the last block was queued, so an empty blocks_ together with readerDone_
            // means that nothing more will come.
            readerDone_ = true;
        }
        changed_.notify_all();
    } catch (...) {
        fail(std::current_exception());
    }
}

void SourceDigests::hashParts(std::stop_token stop) {
    try {
        Digest part;
        for (;;) {
            Block block;
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, stop, [this] { return !blocks_.empty() || readerDone_; })) return;
                if (blocks_.empty()) break;
                block = blocks_.front();
                blocks_.pop_front();
            }
            // Hashed without the lock: the buffer is in neither free_ nor blocks_ now, so the
            // reader cannot refill it.
            part.Update(buffers_[block.buffer].get(), block.length);
            std::string hex;
            if (block.endsPart) {
                hex = part.Hex();
                part = Digest();
            }
            {
                const std::lock_guard lock(mutex_);
                // Returned only after hashing, since the reader may overwrite it at once. As this
                // one thread takes blocks in queue order, result_.parts keeps the order of the
                // AddPart calls.
                free_.push_back(block.buffer);
                if (block.endsPart) result_.parts.push_back(std::move(hex));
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
