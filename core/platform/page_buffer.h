// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A buffer for reads that starts on a page boundary: the kernel copies from the
// page cache into such a buffer measurably faster than into one a few bytes off.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace kestrova {

class PageBuffer {
public:
    static constexpr std::size_t kPage = 4096;

    PageBuffer() = default; // none yet
    explicit PageBuffer(std::size_t bytes)
        : size_(bytes),
          // aligned_alloc wants a whole number of pages; no bytes still gets one.
          data_(static_cast<char*>(
              std::aligned_alloc(kPage, std::max<std::size_t>(1, (bytes + kPage - 1) / kPage) * kPage))) {
        if (!data_) throw std::bad_alloc();
    }
    char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(char* p) const noexcept { std::free(p); }
    };
    std::size_t size_ = 0;
    std::unique_ptr<char, Free> data_;
};

} // namespace kestrova
