// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What keeps a series whole against a second run and against interruptions: a
// lock that one split or join of a name holds while it runs, and the removal of
// temporary files that an interrupted run left behind.
#pragma once

#include <optional>
#include <string>

namespace kestrova {

// A short tag for the file or series named `name` (a series: its split files' path
// less "." and the index), the same for every spelling of the name within its
// folder; it names the lock and the temporary files that belong to that name.
std::string SeriesTag(const std::string& name);

// The lock of a name in its folder: the series "movie.avi" (its split files) and
// the file movie.avi share it, so that no two runs write either at once.
class SeriesLock {
public:
    enum class State {
        Held,     // this run holds it, or the folder cannot be written, so no run can change anything there
        InUse,    // another run holds it
        Unusable, // something other than a lock file of ours has its name
    };

    // Takes the lock of `name` without waiting. Throws FileError on failures other
    // than the three states.
    explicit SeriesLock(const std::string& name);
    ~SeriesLock();
    SeriesLock(const SeriesLock&) = delete;
    SeriesLock& operator=(const SeriesLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // Why a run cannot go on without the lock: `inUse` when another run holds it,
    // else why the lock's name cannot be used and what to do.
    std::string Refusal(const std::string& inUse) const;

private:
    std::string path_;
    int fd_ = -1;
    State state_ = State::Unusable;
};

// True when a run holds the lock of `name` now. Only looks: creates no lock
// file, and holds the lock (shared, so that another look does not see a run) no
// longer than the look takes. Never throws; false when it cannot tell.
bool LockedByARun(const std::string& name);

// True when the two names share one lock: the same name in the same folder,
// however either folder is spelt.
bool SameLock(const std::string& a, const std::string& b);

// The message for a series whose lock another run holds.
std::string SeriesInUseMessage(const std::string& partBaseName);
// The message for a file (a joined file) whose lock another run holds.
std::string FileInUseMessage(const std::string& path);

// Deletes the temporary files that an interrupted run on the name left in its
// folder; call it only while holding the name's lock. Never throws: a file that
// cannot be deleted stays, as it did before.
void RemoveLeftoverTemporaries(const std::string& name);

// Takes the lock of `name` into `lock` for a run that writes there, and then
// removes what an interrupted run on the name left: the one way every run takes
// its lock. Returns why the lock cannot be had (`inUse` when another run holds
// it), or nothing. Throws FileError as SeriesLock does.
std::optional<std::string> TakeRunLock(std::optional<SeriesLock>& lock, const std::string& name,
                                       const std::string& inUse);

} // namespace kestrova
