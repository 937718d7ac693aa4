// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Waits for the disk in groups, on threads of their own. A run adds one item per
// split file: a wait for its bytes, and a step that may follow only once they are
// on the disk (a rename into place, a check and a delete). The items are gathered
// into groups of some megabytes or some tenths of a second; a thread waits for a
// whole group, and a second takes its steps while the first waits for the next
// group and the run copies the files after it. A few
// hundred waits then do the work of ten thousand, and the disk writes while the
// copies go on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrova {

// When a group is handed to the thread: once it holds this many bytes or items, or
// once this long has passed since its first item.
// A group of at least `shared` items is waited for by the group's own wait alone,
// where one is given (one wait for the whole file system), instead of one wait
// per item.
struct DiskWaitGrouping {
    std::int64_t bytes = 64 << 20;
    std::size_t items = 1024;
    std::chrono::milliseconds age{200};
    std::size_t shared = 16;
};

// The grouping every GroupedDiskWaits made from now on uses; returns the one it
// replaces. For tests, which may wait for each file alone; the program keeps the default.
DiskWaitGrouping SetDiskWaitGrouping(DiskWaitGrouping grouping);
// The grouping a GroupedDiskWaits made now would use.
DiskWaitGrouping DiskWaitGroupingNow();

class GroupedDiskWaits {
public:
    using Step = std::function<void()>;
    // An item's wait; `covered` is true when the group's wait covered it already.
    using Wait = std::function<void(bool covered)>;

    // `groupWait`, when given, is called once at the start of each group, before
    // the items' own waits: one wait that covers every item (a joined file's
    // data, the whole file system). With `always`, every group; else only groups
    // of at least DiskWaitGrouping::shared items.
    explicit GroupedDiskWaits(Step groupWait = {}, bool always = true);
    // Lets the thread end its current step and drops what is left: the steps not
    // taken are released (and with them whatever their captures own).
    ~GroupedDiskWaits();
    GroupedDiskWaits(const GroupedDiskWaits&) = delete;
    GroupedDiskWaits& operator=(const GroupedDiskWaits&) = delete;

    // Adds an item of `bytes` bytes: `wait` (may be empty) is called with the
    // group's other waits, `then` (may be empty) once every wait of the group
    // returned, in the order the items were added. Hands the group over when it is
    // full; with one group already waiting, first waits for that one, so that at
    // most three groups are held at a time: one taking its steps (on a second
    // thread), one waiting, one gathered. Throws what a wait or step threw, the
    // first time it is seen. After a wait that throws no wait is taken, nor the
    // steps of its group and the later ones (those of the group before it still
    // are: its waits returned); after a step that throws, no step.
    void Add(std::int64_t bytes, Wait wait, Step then);
    // Hands the group being gathered to the thread and waits until every step of
    // every group has been taken; throws as Add does.
    void Finish();
    // Throws what a step threw, if one did; else returns at once.
    void ThrowFailure();

private:
    struct Group {
        std::vector<Wait> waits;
        std::vector<Step> thens;
        std::int64_t bytes = 0;
        std::chrono::steady_clock::time_point opened;
    };
    void handOver();
    void wait(std::stop_token stop);
    void takeSteps(std::stop_token stop);

    const DiskWaitGrouping grouping_;
    const Step groupWait_;
    const bool groupWaitAlways_;
    Group gathering_; // the caller's own; the thread never sees it
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<Group> waiting_;  // handed over, its waits not yet done
    std::optional<Group> stepping_; // its waits returned, its steps not yet taken
    std::exception_ptr failure_;    // the first a wait or a step threw
    bool stepFailed_ = false;       // a step threw: no later step is taken
    bool failureSeen_ = false;
    // Last: they start when everything above is ready.
    std::jthread stepper_;
    std::jthread waiter_;
};

} // namespace kestrova
