// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/split/source_watch.h"

#include "core/platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace kestrova {

namespace {

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The state of the file at `path`; false, with errno set, when it cannot be measured.
bool stateOf(const std::string& path, SourceState& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    out = {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    return true;
}

std::int64_t coarseNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

} // namespace

SourceWatch::SourceWatch(std::string path) : path_(std::move(path)) {
    // Where a file's times come from the coarse clock (kernels before 6.13, file
    // systems without fine-grained times), a write within the tick of the last one
    // leaves them as they were. Once that clock has passed them, every later write
    // shows; a file that is still being written is waited for a few ticks at most.
    timespec tick{0, 4000000};
    ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
    for (int attempt = 0;; ++attempt) {
        if (!stateOf(path_, first_)) throw FileError("measure", path_, errno);
        if (coarseNow() > std::max(first_.modifiedNs, first_.changedNs) || attempt == 10) return;
        ::nanosleep(&tick, nullptr);
    }
}

SourceChange SourceWatch::Check() const {
    SourceState now;
    if (!stateOf(path_, now)) return SourceChange::Gone;
    if (now == first_) return SourceChange::None;
    if (now.device == first_.device && now.inode == first_.inode && now.length < first_.length)
        return SourceChange::Shorter;
    return SourceChange::Changed;
}

} // namespace kestrova
