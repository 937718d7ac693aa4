// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a split or join run holds while it works: its series' lock, a join's joined
// file and its lock, the threads that digest the source or the joined file, and
// the one that waits for the disk. A failed step ends the application as a failed
// copy does, and that ending does not unwind, so the guard lets go of them first.
#pragma once

#include "core/block_copy.h"
#include "core/digest.h"
#include "core/disk_waits.h"
#include "core/joined_file.h"
#include "core/series_guard.h"
#include "core/source_digests.h"

#include <exception>
#include <optional>

namespace kestrova {

class RunGuard {
public:
    // `failureMessage`: the message a failed step shows before the application ends.
    RunGuard(RunHost& host, const char* failureMessage) : host_(host), failureMessage_(failureMessage) {}

    std::optional<SeriesLock> lock;
    std::optional<SeriesLock> outputLock; // a join's, when its joined file has a lock of its own
    std::optional<JoinedFile> joined;     // removed when temporary, kept when partial
    std::optional<BackgroundDigest> whole;
    std::optional<SourceDigests> source; // a split's digests of its source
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

    // Lets go of everything, the locks last: call it before the run's ending
    // message, which a window shows until the user dismisses it, so that no lock
    // or temporary file of a run that has ended outlives it.
    void LetGo() noexcept {
        waits.reset();
        whole.reset();
        source.reset();
        joined.reset();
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
