// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The join's copies, checks and deletes, once its plan is made, and its finish.
// Each split file's check, and with the delete option its delete, wait on their
// own thread for a group of copies to be on the disk, while the next ones are
// copied.
#pragma once

#include "core/copy/run_guard.h"
#include "core/join/join_plan.h"
#include "core/join/joined_file.h"
#include "core/platform/digest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova {

// What a join holds while it runs, the joined file its own.
using JoinGuard = RunGuard<JoinedFile>;

class CopyCheckDelete {
public:
    CopyCheckDelete(const JoinPlan& plan, std::int32_t bufferSize, RunHost& host, JoinGuard& guard);

    // The joined file: the unfinished one a join with delete left, cut back to its
    // checked bytes, or a new one. With the delete option split files go into it for
    // good, so it carries the name that says so from the start.
    void begin();

    // Copies split file n, and has it checked and deleted when asked; the message
    // why the join cannot go on, or nothing. A stop asked meanwhile leaves the
    // joined file as it was before split file n and stopped() true.
    std::optional<std::string> joinFile(std::int64_t n);
    bool stopped() const { return stopped_; }

    // Takes every check and delete still waiting for the disk: after a stop too,
    // so that the split files copied whole go once their bytes are on the disk.
    // The message when a check failed, or nothing.
    std::optional<std::string> settle();

    // The split file that a failed check found damaged itself (not only its copy).
    std::optional<std::int64_t> damaged() const { return damaged_; }
    std::string joinedPath() const { return guard_.own->path(); }

    // Goes on from split file n, which a check found damaged and the recovery files
    // rebuilt, once the checks failed: the joined file was cut back before it, and
    // the split files after it are copied and checked again.
    void restartAt(std::int64_t n);

    // Ends a join that copied every split file (finish_join.cpp): every check and
    // delete taken, the joined file checked against the digest recorded for the
    // whole file where the split files' checks do not prove it, given its name, and
    // only then the split files that waited for that check deleted, then the
    // series' checksum and recovery files. The message why it cannot, or nothing.
    std::optional<std::string> finish();

    // What a stopped or failed join leaves: nothing when every split file in the
    // joined file still exists, else the unfinished joined file, named in the note
    // this returns. Call it once settle() returned.
    std::string leave();

    std::vector<std::string> undeleted;         // split files the delete option could not remove
    std::vector<std::string> undeletedRecovery; // recovery files that the delete option could not remove
    std::string undeletedChecksum;              // the checksum file, when it could not be deleted

private:
    File& joined() { return guard_.own->file(); }
    bool resumed() const { return plan_.first > 0; }
    void startChecks();
    template <typename Call> std::optional<std::string> awaitChecks(Call call);
    std::string mismatch(std::int64_t n);
    std::optional<std::string> checkWhole();
    void deleteSplitFile(const std::string& name, const FileStamp& copied);

    const JoinPlan& plan_;
    const std::string& outputPath_;
    const bool deleteSplitFiles_;
    const std::int32_t bufferSize_;
    RunHost& host_;
    JoinGuard& guard_;
    std::int64_t position_;
    const bool wholeProven_;
    std::int64_t runDone_ = 0;
    std::int64_t joinedFiles_ = 0; // split files copied by this run and not cut off again
    // Changed on the thread that waits for the disk while it takes steps, read only
    // once it took them all (settle).
    std::int64_t deleted_ = 0;            // split files this run deleted
    bool stopped_ = false;                // within a split file's copy
    std::optional<std::int64_t> damaged_; // found so by the last failed check
    std::vector<std::int64_t> starts_;    // where each split file copied by this run starts in the joined file
    std::shared_ptr<File> reader_;        // the joined file, for the checks and waits on the other thread
    // The split files' digests; shared with the waits' threads, which may outlive the run's failure.
    std::shared_ptr<RangeDigests> digests_;
    std::int64_t sinceWriteback_ = 0;                         // bytes copied since the disk was last asked to start
    std::vector<std::pair<std::string, FileStamp>> deferred_; // to delete once the whole file is checked
};

// True when checking each split file proves the whole joined file (finish_join.cpp).
bool WholeProvenByFiles(const JoinPlan& plan);

// False when the file stays; the caller names it as what it is.
bool DeleteIfPossible(const std::string& path);

// The end of a join's message after its result: what was rebuilt, what is left in
// NAME.partial (`left`, from leave()), and what could not be deleted.
std::string EndingNote(const JoinPlan& plan, const CopyCheckDelete& run, const std::string& left);

} // namespace kestrova
