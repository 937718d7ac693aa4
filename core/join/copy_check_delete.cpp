// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/join/copy_check_delete.h"

#include "core/copy/block_copy.h"
#include "core/series/series_guard.h"

namespace kestrova {

namespace {

constexpr std::int64_t kStartWritebackEvery = 8 << 20;

// What a check on the thread that waits for the disk throws when a split file's
// bytes in the joined file do not match its line: no step after it is taken.
struct CopyDiffers {
    std::int64_t index;
};

} // namespace

CopyCheckDelete::CopyCheckDelete(const JoinPlan& plan, std::int32_t bufferSize, RunHost& host, JoinGuard& guard)
    : plan_(plan), outputPath_(plan.outputPath), deleteSplitFiles_(plan.deleteSplitFiles), bufferSize_(bufferSize),
      host_(host), guard_(guard), position_(plan.joinedBytes + 1), wholeProven_(WholeProvenByFiles(plan)) {}

// Runs a call on the waits; a check found failing cuts the joined file back to
// the checked bytes before the split file it failed on, so that a join of a
// mended series can go on from there, and gives the message why.
template <typename Call> std::optional<std::string> CopyCheckDelete::awaitChecks(Call call) {
    std::optional<std::int64_t> differs;
    guard_.Run([&] {
        try {
            call();
        } catch (const CopyDiffers& d) {
            differs = d.index;
        }
    });
    if (!differs) return std::nullopt;
    const auto at = static_cast<std::size_t>(*differs - plan_.first);
    guard_.Run([&] { joined().CutTo(starts_[at]); });
    joinedFiles_ = *differs - plan_.first;
    return mismatch(*differs);
}

void CopyCheckDelete::begin() {
    guard_.Run([&] {
        if (plan_.joinedAlready) {
            guard_.own.emplace(JoinedFile::Named(outputPath_));
        } else if (resumed()) {
            guard_.own.emplace(JoinedFile::Resume(outputPath_));
            joined().CutTo(plan_.joinedBytes);
        } else {
            guard_.own.emplace(JoinedFile::Create(outputPath_, SeriesTag(outputPath_)));
            if (deleteSplitFiles_) guard_.own->KeepAsPartial();
        }
        reader_ = std::make_shared<File>(joined().Duplicate());
        startChecks();
    });
}

void CopyCheckDelete::restartAt(std::int64_t n) {
    const auto at = static_cast<std::size_t>(n - plan_.first);
    const std::int64_t end = starts_[at];
    guard_.Run([&] {
        guard_.waits.reset(); // stops its threads; no step of it is left to take
        startChecks();
        if (guard_.whole) {
            guard_.whole.emplace(joined(), plan_.series.kind());
            guard_.whole->Add(0, end);
        }
    });
    runDone_ -= position_ - 1 - end;
    position_ = end + 1;
    starts_.resize(at);
    damaged_.reset();
}

std::optional<std::string> CopyCheckDelete::joinFile(std::int64_t n) {
    // A rebuilt split file is copied from where it was rebuilt, and never deleted.
    const std::string name = plan_.sourceOf(n);
    const bool rebuilt = plan_.repair && plan_.repair->Rebuilt(n);
    const std::int64_t runDone = runDone_;
    const std::int64_t expectedLength = plan_.lengths[static_cast<std::size_t>(n - plan_.first)];
    std::int64_t length = 0;
    FileStamp copied;
    // Without the delete option a split file's bytes in the joined file are
    // hashed close behind its copy, which leaves little to hash once it ends.
    std::optional<std::size_t> chased;
    guard_.Run([&] {
        if (digests_ && !deleteSplitFiles_ && plan_.series.HashOf(n)) chased = digests_->Open(position_ - 1);
        std::int64_t reported = 0;
        const auto appended = AppendToJoinedFile(
            name, joined(), position_, bufferSize_, false,
            [&](std::int64_t done) {
                host_.ReportBytes({done, expectedLength, runDone + done, plan_.lengthToJoin});
                if (chased) digests_->Grow(*chased, done);
                // The disk can start on the copy while it goes on, a few megabytes
                // at a time: a start for each small split file would cost more
                // than its writing.
                if ((sinceWriteback_ += done - reported) >= kStartWritebackEvery) {
                    joined().StartWriteback();
                    sinceWriteback_ = 0;
                }
                reported = done;
            },
            &copied, [&] { return host_.StopRequested(); });
        // A stopped copy's digest is left open; it goes with the digests.
        if ((stopped_ = !appended)) return;
        length = *appended;
        if (chased) digests_->Close(*chased, length);
        if (plan_.series.checks().wholeHashes.empty() || wholeProven_) return;
        if (!guard_.whole) {
            guard_.whole.emplace(joined(), plan_.series.kind());
            guard_.whole->Add(0, plan_.joinedBytes);
        }
        guard_.whole->Add(position_ - 1, length);
    });
    if (stopped_) return std::nullopt;
    const std::int64_t offset = position_ - 1;
    starts_.push_back(offset);
    position_ += length;
    runDone_ += length;
    ++joinedFiles_;
    const std::string* expected = plan_.series.HashOf(n);
    // A split file checked only through the whole file waits for that check.
    const bool deferred = deleteSplitFiles_ && !expected && !plan_.series.checks().wholeHashes.empty();
    if (deferred) deferred_.push_back({name, copied});
    const bool deleteNow = deleteSplitFiles_ && !deferred && !rebuilt;
    if (!expected && !deleteNow) return std::nullopt;
    auto ticket = std::make_shared<std::size_t>(0);
    GroupedDiskWaits::Wait hashWhenOnDisk;
    if (expected && digests_) {
        // With the delete option its bytes are hashed only once the wait that
        // covers them returned: what is deleted is checked as it was written to
        // the disk. The waiting thread hands them to the digests' threads and
        // goes on with the next wait, so that two split files are hashed at once.
        if (deleteSplitFiles_)
            hashWhenOnDisk = [digests = digests_, ticket, offset, length](bool) {
                *ticket = digests->Add(offset, length);
            };
        else
            *ticket = *chased;
    }
    // Small: thousands of these wait at a time. The name and the line are
    // found again from the index.
    GroupedDiskWaits::Step then = [this, n, copied, offset, length, deleteNow, ticket, digests = digests_] {
        const std::string* hash = plan_.series.HashOf(n);
        if (hash &&
            (digests ? digests->Take(*ticket) : DigestOfRange(*reader_, offset, length, plan_.series.kind())) != *hash)
            throw CopyDiffers{n};
        if (deleteNow) deleteSplitFile(plan_.sourceOf(n), copied);
    };
    return awaitChecks([&] {
        guard_.waits->Add(length, std::move(hashWhenOnDisk), std::move(then));
        if (plan_.roomForOneFile) guard_.waits->Finish();
    });
}

std::optional<std::string> CopyCheckDelete::settle() {
    if (!guard_.waits) return std::nullopt;
    return awaitChecks([&] { guard_.waits->Finish(); });
}

// The digests' threads and the waits for the disk, new.
void CopyCheckDelete::startChecks() {
    // Split files are hashed two at a time, on threads of their own.
    if (!plan_.series.checks().fileHashes.empty()) digests_ = std::make_shared<RangeDigests>(joined(), plan_.series.kind());
    GroupedDiskWaits::Step groupWait;
    // With the delete option the joined bytes must be on disk before their
    // only other copy goes.
    if (deleteSplitFiles_) groupWait = [synced = reader_] { synced->SyncData(); };
    guard_.waits.emplace(std::move(groupWait));
}

// Why the bytes copied into the joined file differ from the line for split file
// `name`: the split file itself differs from it, or only its copy does (a failing
// disk or memory), and then the split file is not to blame.
std::string CopyCheckDelete::mismatch(std::int64_t n) {
    const std::string name = plan_.fileName(n);
    const std::string& expected = *plan_.series.HashOf(n);
    std::string own;
    try {
        const File split = File::OpenRead(plan_.sourceOf(n));
        own = DigestOfRange(split, 0, split.Length(), plan_.series.kind());
    } catch (const FileError&) {
        // Unreadable now: damaged as far as this join can tell.
    }
    const std::string kept = "The join stopped; no split file from '" + EntryName(name) + "' on was deleted.";
    if (own == expected)
        return "The copy of split file '" + name + "' into '" + guard_.own->path() +
               "' does not match it: the disk or the memory may be failing. " + kept;
    damaged_ = n;
    return "Split file '" + name + "' is damaged: its " + Digest::Name(plan_.series.kind()) + " does not match the checksum file '" +
           plan_.series.checkFileName() + "'. " + kept;
}

// Deletes the split file only while it is still the file that was copied, as
// it was: one that another program has replaced or written to since holds
// bytes that are not in the joined file.
void CopyCheckDelete::deleteSplitFile(const std::string& name, const FileStamp& copied) {
    if (StampOf(name) != copied) {
        undeleted.push_back(name);
        return;
    }
    if (DeleteIfPossible(name)) ++deleted_;
    else undeleted.push_back(name);
}

} // namespace kestrova
