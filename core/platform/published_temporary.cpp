// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/published_temporary.h"

#include <array>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace kestrova {

namespace {

// Two buffers a place, used in turn: a handler still reading the path published
// last never reads it half replaced by the next one.
struct Place {
    char buffers[2][4096];
    int lastWritten = 1; // the buffer written last; only Publish, one copy at a time, uses it
    std::atomic<const char*> published{nullptr};
};
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");

// Place 0 is PublishTemporary's, then the slots.
Place places[1 + kTemporarySlots];

void publish(Place& place, const std::string& path) noexcept {
    place.published.store(nullptr);
    if (path.size() >= sizeof place.buffers[0]) return;
    place.lastWritten = 1 - place.lastWritten;
    std::memcpy(place.buffers[place.lastWritten], path.c_str(), path.size() + 1);
    place.published.store(place.buffers[place.lastWritten]);
}

template <std::size_t Slot>
void publishInSlot(const std::string& path) noexcept {
    publish(places[1 + Slot], path);
}

template <std::size_t... Slots>
constexpr std::array<Publisher, sizeof...(Slots)> publishers(std::index_sequence<Slots...>) {
    return {&publishInSlot<Slots>...};
}

constexpr auto slotPublishers = publishers(std::make_index_sequence<kTemporarySlots>());

// The folder and name prefix, in the same way: two slots used in turn.
struct FolderSlot {
    char folder[4096];
    char prefix[256];
};
FolderSlot folderSlots[2];
int lastFolderWritten = 1;
std::atomic<const FolderSlot*> publishedFolder{nullptr};

bool endsWithTmp(const char* name) {
    const std::size_t n = std::strlen(name);
    return n >= 4 && std::strcmp(name + n - 4, ".tmp") == 0;
}

// Deletes the slot's files with raw system calls only, as a signal handler may.
void deleteFolderTemporaries(const FolderSlot& slot) noexcept {
    const int dir = ::open(slot.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    const std::size_t prefixLength = std::strlen(slot.prefix);
    alignas(8) char entries[8192];
    // Deleting while reading may make the listing skip a name: read it again until
    // a pass deletes nothing, a few times at most.
    for (int pass = 0; pass < 8; ++pass) {
        bool deleted = false;
        (void)::lseek(dir, 0, SEEK_SET);
        for (;;) {
            const long got = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                if (std::strncmp(entry->d_name, slot.prefix, prefixLength) == 0 && endsWithTmp(entry->d_name) &&
                    ::unlinkat(dir, entry->d_name, 0) == 0)
                    deleted = true;
            }
        }
        if (!deleted) break;
    }
    ::close(dir);
}

} // namespace

void PublishTemporaryFolder(const std::string& folder, const std::string& namePrefix) noexcept {
    publishedFolder.store(nullptr);
    if (folder.size() >= sizeof folderSlots[0].folder || namePrefix.size() >= sizeof folderSlots[0].prefix ||
        namePrefix.empty())
        return;
    lastFolderWritten = 1 - lastFolderWritten;
    FolderSlot& slot = folderSlots[lastFolderWritten];
    std::memcpy(slot.folder, folder.c_str(), folder.size() + 1);
    std::memcpy(slot.prefix, namePrefix.c_str(), namePrefix.size() + 1);
    publishedFolder.store(&slot);
}

void WithdrawTemporaryFolder() noexcept { publishedFolder.store(nullptr); }

void PublishTemporary(const std::string& path) noexcept { publish(places[0], path); }

void WithdrawTemporary() noexcept { places[0].published.store(nullptr); }

void PublishTemporaryIn(std::size_t slot, const std::string& path) noexcept {
    if (slot < kTemporarySlots) publish(places[1 + slot], path);
}

Publisher PublisherFor(std::size_t slot) noexcept {
    return slot < kTemporarySlots ? slotPublishers[slot] : nullptr;
}

void WithdrawTemporaries() noexcept {
    for (std::size_t slot = 0; slot < kTemporarySlots; ++slot) places[1 + slot].published.store(nullptr);
}

void DeletePublishedTemporary() noexcept {
    // A file may not exist yet, or be renamed already: then there is nothing to delete.
    for (Place& place : places)
        if (const char* path = place.published.load()) (void)::unlink(path);
    if (const FolderSlot* slot = publishedFolder.load()) deleteFolderTemporaries(*slot);
}

} // namespace kestrova
