// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/disk_waits.h"

#include <algorithm>

namespace kestrova {

namespace {

// Passes each group of items through two one-place slots. The caller gathers items, handOver puts
// the group in waiting_, one thread runs its waits and moves it to stepping_, and a second thread
// runs its steps. A slot stays occupied until its thread has finished with the group, and that
// holds back whoever would fill it next. Add and Finish must come from one thread at a time, as
// the group being gathered has no lock.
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

GroupedDiskWaits::GroupedDiskWaits(Step groupWait, bool always)
    : grouping_(DiskWaitGroupingNow()), groupWait_(std::move(groupWait)), groupWaitAlways_(always),
      stepper_([this](std::stop_token stop) { takeSteps(stop); }),
      waiter_([this](std::stop_token stop) { wait(stop); }) {}

GroupedDiskWaits::~GroupedDiskWaits() {
    waiter_.request_stop();
    stepper_.request_stop();
    // The jthreads join; the stop wakes each wherever it waits, and neither takes
    // a further step.
}

// The failure is thrown once but stays in failure_, which keeps later groups from being worked on.
void GroupedDiskWaits::ThrowFailure() {
    const std::lock_guard lock(mutex_);
    if (failure_ && !failureSeen_) {
        failureSeen_ = true;
        std::rethrow_exception(failure_);
    }
}

void GroupedDiskWaits::Add(std::int64_t bytes, Wait wait, Step then) {
    ThrowFailure();
    // The age is looked at only when an item is added: with 200 ms, an item alone stays gathered
    // until the next Add or Finish, however late that comes.
    if (gathering_.waits.empty() && gathering_.thens.empty()) gathering_.opened = std::chrono::steady_clock::now();
    if (wait) gathering_.waits.push_back(std::move(wait));
    if (then) gathering_.thens.push_back(std::move(then));
    gathering_.bytes += bytes;
    // The larger count, not the sum, so that an item with both a wait and a step counts once: 1000
    // such items make 1000, not 2000.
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
    // Moving a group leaves its byte count as it was; without a fresh one the next group would
    // count as full at its first item.
    gathering_ = Group{};
    lock.unlock();
    changed_.notify_all();
}

void GroupedDiskWaits::Finish() {
    if (!gathering_.waits.empty() || !gathering_.thens.empty()) handOver();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !waiting_ && !stepping_; });
    }
    ThrowFailure();
}

void GroupedDiskWaits::wait(std::stop_token stop) {
    for (;;) {
        Group group;
        bool failed;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [this] { return waiting_.has_value(); })) return;
            // The emptied group stays in waiting_, so has_value() still holds and handOver and
            // Finish go on waiting while the waits run.
            group = std::move(*waiting_);
            failed = failure_ != nullptr;
        }
        if (!failed) {
            try {
                // Only waits count towards `shared`: at 16, a group of 15 waits has each wait for
                // itself, unless groupWaitAlways_ is set.
                const bool covered = groupWait_ && (groupWaitAlways_ || group.waits.size() >= grouping_.shared);
                if (covered) groupWait_();
                for (const Wait& each : group.waits) {
                    if (stop.stop_requested()) return;
                    each(covered);
                }
            } catch (...) {
                const std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                failed = true;
            }
        }
        {
            std::unique_lock lock(mutex_);
            if (!failed) {
                // One group takes its steps while the next waits.
                if (!changed_.wait(lock, stop, [this] { return !stepping_ || failure_; })) return;
                if (!failure_) stepping_ = std::move(group);
            }
            // Cleared under the same lock that filled stepping_, so Finish cannot find both slots
            // empty while a group passes between them.
            waiting_.reset();
        }
        changed_.notify_all();
        // A group dropped goes here, outside the lock, with what its steps hold.
    }
}

void GroupedDiskWaits::takeSteps(std::stop_token stop) {
    for (;;) {
        Group group;
        bool failed;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [this] { return stepping_.has_value(); })) return;
            group = std::move(*stepping_);
            failed = stepFailed_;
        }
        // Every wait of this group returned: a wait of a later one that failed
        // since takes nothing from it.
        if (!failed) {
            try {
                for (const Step& then : group.thens) {
                    if (stop.stop_requested()) return;
                    then();
                }
            } catch (...) {
                const std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                stepFailed_ = true;
            }
        }
        {
            const std::lock_guard lock(mutex_);
            // Cleared only after the last step returned, as Finish takes an empty slot to mean
            // that the steps are over.
            stepping_.reset();
        }
        changed_.notify_all();
    }
}

} // namespace kestrova
