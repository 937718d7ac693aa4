// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/published_temporary.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace kestrova {

namespace {

// Two buffers, used in turn: a handler still reading the path published last
// never reads it half replaced by the next one.
char buffers[2][4096];
int lastWritten = 1; // the buffer written last; only Publish, one copy at a time, uses it
std::atomic<const char*> published{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");

} // namespace

void PublishTemporary(const std::string& path) noexcept {
    published.store(nullptr);
    if (path.size() >= sizeof buffers[0]) return;
    lastWritten = 1 - lastWritten;
    std::memcpy(buffers[lastWritten], path.c_str(), path.size() + 1);
    published.store(buffers[lastWritten]);
}

void WithdrawTemporary() noexcept { published.store(nullptr); }

void DeletePublishedTemporary() noexcept {
    // The file may not exist yet, or be renamed already: then there is nothing to delete.
    if (const char* path = published.load()) (void)::unlink(path);
}

} // namespace kestrova
