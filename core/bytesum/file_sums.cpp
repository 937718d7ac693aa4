// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/bytesum/file_sums.h"

#include "core/bytesum/byte_sum.h"
#include "core/platform/file_io.h"
#include "core/platform/page_buffer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <stop_token>
#include <thread>

namespace kestrova {

SumLayout DefaultSumLayout() {
    unsigned cores = 0;
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    if (cores == 0) cores = std::thread::hardware_concurrency(); // 0 when unknown
    SumLayout layout;
    layout.threads = std::clamp(cores, 1u, kMaxSumThreads);
    return layout;
}

namespace {

constexpr std::int64_t kToTheEnd = std::numeric_limits<std::int64_t>::max();

// One file's shared state while the threads sum it.
struct Slot {
    std::optional<File> opened; // what every thread's own handle must be
    std::int64_t length = 0;    // measured at the start; 0: read to the end in one range
    std::size_t firstRange = 0;
    std::size_t rangeCount = 0;
    std::atomic<std::uint64_t> sum{0};
    std::mutex errorLock;
    std::exception_ptr error;
};

struct Range {
    std::size_t file;
    std::int64_t begin;
    std::int64_t end;
};

class Summing {
public:
    Summing(const std::vector<std::string>& paths, const SumLayout& layout, std::stop_token stop);
    std::size_t RangeCount() const { return rangeCount_; }
    // Takes ranges until none is left. Every range it takes is either summed or
    // its file marked failed: an exception that escaped would leave a range
    // silently missing from a sum, so it ends the program instead (noexcept).
    void Work() noexcept;
    std::vector<FileSum> Results();

private:
    Range rangeAt(std::size_t index) const;
    std::uint64_t sumRange(File& file, const Range& range, char* buffer) const;
    void fail(std::size_t file, std::exception_ptr error) noexcept;
    // Closes a handle; a failure to close counts as a failure of its file.
    void closeQuietly(File& handle, std::size_t file) noexcept;

    const std::vector<std::string>& paths_;
    const SumLayout layout_;
    const std::stop_token stop_;
    std::unique_ptr<Slot[]> slots_;
    std::size_t rangeCount_ = 0;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> stopAt_; // the first failed file; files from it on are not read
};

// A range or buffer of no bytes would never get anywhere.
SumLayout atLeastOneByte(SumLayout layout) {
    layout.rangeBytes = std::max<std::int64_t>(layout.rangeBytes, 1);
    layout.bufferBytes = std::max<std::size_t>(layout.bufferBytes, 1);
    return layout;
}

Summing::Summing(const std::vector<std::string>& paths, const SumLayout& layout, std::stop_token stop)
    : paths_(paths), layout_(atLeastOneByte(layout)), stop_(std::move(stop)),
      slots_(std::make_unique<Slot[]>(paths.size())), stopAt_(paths.size()) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Slot& slot = slots_[i];
        try {
            slot.opened = File::OpenRead(paths[i]);
            slot.length = slot.opened->Length();
        } catch (...) {
            // A later file is not even opened: its sum would not be shown anyway.
            fail(i, std::current_exception());
            break;
        }
        slot.firstRange = rangeCount_;
        slot.rangeCount = slot.length > 0
                              ? static_cast<std::size_t>((slot.length - 1) / layout_.rangeBytes + 1)
                              : 1;
        rangeCount_ += slot.rangeCount;
    }
}

Range Summing::rangeAt(std::size_t index) const {
    std::size_t file = 0;
    while (index >= slots_[file].firstRange + slots_[file].rangeCount)
        ++file;
    const Slot& slot = slots_[file];
    const std::size_t k = index - slot.firstRange;
    const std::int64_t begin = static_cast<std::int64_t>(k) * layout_.rangeBytes;
    // The last range goes on to wherever the file ends by then, so that a file
    // that grows meanwhile is summed as one stream would have found it.
    const std::int64_t end = k + 1 == slot.rangeCount ? kToTheEnd : begin + layout_.rangeBytes;
    return {file, begin, end};
}

std::uint64_t Summing::sumRange(File& file, const Range& range, char* buffer) const {
    // Ranges are taken in increasing order, so a thread meets a file's first range
    // only with a fresh handle; not seeking there lets a pipe be read too.
    if (range.begin != 0) file.Seek(range.begin);
    std::uint64_t sum = 0;
    for (std::int64_t at = range.begin; at < range.end && !stop_.stop_requested();) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(layout_.bufferBytes), range.end - at));
        const std::size_t got = file.ReadFull(buffer, want);
        sum += SumBytes(reinterpret_cast<const unsigned char*>(buffer), got);
        if (got < want) break; // the file ends here
        at += static_cast<std::int64_t>(got);
    }
    return sum;
}

void Summing::fail(std::size_t file, std::exception_ptr error) noexcept {
    Slot& slot = slots_[file];
    {
        std::lock_guard lock(slot.errorLock);
        if (!slot.error) slot.error = std::move(error);
    }
    std::size_t stop = stopAt_.load();
    while (file < stop && !stopAt_.compare_exchange_weak(stop, file)) {
    }
}

void Summing::Work() noexcept {
    PageBuffer buffer;
    std::optional<File> handle; // this thread's own, of file `handleOf`
    std::size_t handleOf = 0;
    for (;;) {
        const std::size_t index = next_.fetch_add(1);
        if (index >= rangeCount_ || stop_.stop_requested()) break;
        const Range range = rangeAt(index);
        if (range.file >= stopAt_.load()) continue;
        try {
            if (!buffer.data()) buffer = PageBuffer(layout_.bufferBytes);
            if (!handle || handleOf != range.file) {
                // This thread is done with the earlier file: ranges come in file order.
                if (handle) closeQuietly(*handle, handleOf);
                handle.reset();
                handleOf = range.file;
                handle = File::OpenRead(paths_[range.file]);
                // Each thread opens the file itself, so that each reads its ranges
                // as its own stream, with its own read-ahead; a path that names
                // another file by now would mix two files into one sum.
                if (!handle->SameFileAs(*slots_[range.file].opened))
                    throw FileError("read", paths_[range.file], ESTALE);
                handle->AdviseSequential();
            }
            slots_[range.file].sum += sumRange(*handle, range, buffer.data());
        } catch (...) {
            fail(range.file, std::current_exception());
        }
    }
    if (handle) closeQuietly(*handle, handleOf);
}

void Summing::closeQuietly(File& handle, std::size_t file) noexcept {
    try {
        handle.Close();
    } catch (...) {
        fail(file, std::current_exception());
    }
}

std::vector<FileSum> Summing::Results() {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (slots_[i].opened) closeQuietly(*slots_[i].opened, i);
    }
    std::vector<FileSum> results(paths_.size());
    // Sums cut short are no sums, and a failure met meanwhile is beside the point.
    if (stop_.stop_requested()) return results;
    const std::size_t stop = stopAt_.load();
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (i < stop) results[i].sum = slots_[i].sum.load();
        if (i == stop) results[i].error = slots_[i].error;
    }
    return results;
}

} // namespace

std::vector<FileSum> SumFiles(const std::vector<std::string>& paths, const SumLayout& layout,
                              std::stop_token stop) {
    Summing summing(paths, layout, std::move(stop));
    {
        const std::size_t threads =
            std::min<std::size_t>(std::max(layout.threads, 1u), summing.RangeCount());
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back([&summing] { summing.Work(); });
            } catch (const std::exception&) {
                // No more threads to be had: the ones running take every range.
                break;
            }
        }
        summing.Work();
    } // the helpers join here
    return summing.Results();
}

} // namespace kestrova
