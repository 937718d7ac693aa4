// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/published_temporary.h"

#include <array>
#include <atomic>
#include <cstring>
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

} // namespace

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
}

} // namespace kestrova
