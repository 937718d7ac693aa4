// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/disk_waits.h"

#include <algorithm>

namespace kestrova {

namespace {

// Waits and steps are gathered on the caller's thread into a group; a full group passes through
// the single slot waiting_ to a worker thread, which takes its waits and then its steps. What the
// worker throws is kept in failure_ and rethrown once, by a later Add or Finish. The mutex covers
// the slot and the failure but not the gathering group, so one thread at a time may add. Without
// Finish, destruction drops what is still gathered.
std::mutex groupingMutex;
DiskWaitGrouping currentGrouping; // guarded by groupingMutex

} // namespace

DiskWaitGrouping DiskWaitGroupingNow() {
    const std::lock_guard lock(groupingMutex);
    return currentGrouping;
}

DiskWaitGrouping SetDiskWaitGrouping(DiskWaitGrouping grouping) {
    const std::lock_guard lock(groupingMutex);
    std::swap(currentGrouping, grouping);
    return grouping;
}

// The grouping is copied here, so a later SetDiskWaitGrouping does not change this object.
GroupedDiskWaits::GroupedDiskWaits(Step groupWait, bool always)
    : grouping_(DiskWaitGroupingNow()), groupWait_(std::move(groupWait)), groupWaitAlways_(always),
      thread_([this](std::stop_token stop) { work(stop); }) {}

GroupedDiskWaits::~GroupedDiskWaits() {
    thread_.request_stop();
    // jthread's destructor joins; the stop wakes the thread wherever it waits, and
    // it takes no further step.
}

void GroupedDiskWaits::ThrowFailure() {
    const std::lock_guard lock(mutex_);
    if (failure_ && !failureSeen_) {
        failureSeen_ = true;
        std::rethrow_exception(failure_);
    }
}

void GroupedDiskWaits::Add(std::int64_t bytes, Wait wait, Step then) {
    ThrowFailure();
    if (gathering_.waits.empty() && gathering_.thens.empty()) gathering_.opened = std::chrono::steady_clock::now();
    if (wait) gathering_.waits.push_back(std::move(wait));
    if (then) gathering_.thens.push_back(std::move(then));
    gathering_.bytes += bytes;
    // A wait and a step added together count once: 3 waits and 5 steps make 5 items.
    const std::size_t items = std::max(gathering_.waits.size(), gathering_.thens.size());
    if (gathering_.bytes >= grouping_.bytes || items >= grouping_.items ||
        std::chrono::steady_clock::now() - gathering_.opened >= grouping_.age)
        handOver();
}

void GroupedDiskWaits::handOver() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ || failure_; });
    if (failure_) {
        if (failureSeen_) return; // seen and thrown before: nothing more is taken
        failureSeen_ = true;
        std::rethrow_exception(failure_);
    }
    waiting_ = std::move(gathering_);
    // Moving a number only copies it, so without this the next group would start with the old byte
    // count.
    gathering_ = Group{};
    lock.unlock();
    changed_.notify_all();
}

void GroupedDiskWaits::Finish() {
    if (!gathering_.waits.empty() || !gathering_.thens.empty()) handOver();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !waiting_ || failure_; });
    }
    ThrowFailure();
}

void GroupedDiskWaits::work(std::stop_token stop) {
    for (;;) {
        Group group;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [this] { return waiting_.has_value(); })) return;
            // waiting_ still holds a value after this move, which keeps handOver and Finish
            // blocked until the group is done.
            group = std::move(*waiting_);
        }
        try {
            // With shared at 4, a group of 3 waits goes uncovered unless groupWaitAlways_ is set.
            const bool covered =
                groupWait_ && (groupWaitAlways_ || group.waits.size() >= grouping_.shared);
            if (covered) groupWait_();
            for (const Wait& wait : group.waits) {
                if (stop.stop_requested()) return;
                wait(covered);
            }
            for (const Step& then : group.thens) {
                if (stop.stop_requested()) return;
                then();
            }
        } catch (...) {
            // Kept before the slot is emptied, or Finish could find it empty and return as if all
            // went well.
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            waiting_.reset();
        }
        changed_.notify_all();
        // The group's steps, and what they hold, go here, outside the lock.
    }
}

} // namespace kestrova
