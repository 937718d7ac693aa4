// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a split or join run holds while it works: its series' lock, a join's
// joined file's lock, the thread that digests the whole file, the one that waits
// for the disk, and what the run holds of its own (`Own`: a split's digests of its
// source, a join's joined file). A failed step ends the application as a failed
// copy does, and that ending does not unwind, so the guard lets go of them first.
#pragma once

#include "core/copy/block_copy.h"
#include "core/platform/digest.h"
#include "core/platform/disk_waits.h"
#include "core/series/series_guard.h"

#include <exception>
#include <optional>
#include <string>

namespace kestrova {

template <typename Own> class RunGuard {
public:
    // `failureMessage`: the message a failed step shows before the application ends.
    RunGuard(RunHost& host, const char* failureMessage) : host_(host), failureMessage_(failureMessage) {}

    std::optional<SeriesLock> lock;
    std::optional<SeriesLock> outputLock; // a join's, when its joined file has a lock of its own
    std::optional<Own> own; // the run's own, let go after the waits and the whole file's digest
    std::optional<BackgroundDigest> whole;
    // Declared last, so that it goes first: its steps use the files above.
    std::optional<GroupedDiskWaits> waits;

    // Runs the step; on any failure lets go of the threads and the lock and ends
    // the application through the host.
    template <typename Step> void Run(Step step) {
        try {
            step();
        } catch (const std::exception& e) {
            settleWaits();
            LetGo();
            EndAfterCopyFailure(host_, failureMessage_, e);
        }
    }

    // Takes the lock of `name` into `into` (lock, or a join's outputLock); why it
    // cannot be had, or nothing.
    std::optional<std::string> TakeLock(std::optional<SeriesLock>& into, const std::string& name,
                                        const std::string& inUse) {
        std::optional<std::string> why;
        Run([&] { why = TakeRunLock(into, name, inUse); });
        return why;
    }

    // Lets go of everything, the locks last: call it before the run's ending
    // message, which a window shows until the user dismisses it, so that no lock
    // or temporary file of a run that has ended outlives it.
    void LetGo() noexcept {
        waits.reset();
        whole.reset();
        own.reset();
        outputLock.reset();
        lock.reset();
    }

private:
    // Files written whole before the failure stay, as a run without grouped
    // waits would have left them: their waits and steps are taken first.
    void settleWaits() noexcept {
        if (!waits) return;
        try {
            waits->Finish();
        } catch (...) {
            // The run ends for the first failure; one met while settling only means
            // that the files of the group that met it keep no name.
        }
    }

    RunHost& host_;
    const char* failureMessage_;
};

} // namespace kestrova
