// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/recovery/recovery_files.h"

#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "core/platform/published_temporary.h"
#include "core/platform/text_helpers.h"
#include "core/recovery/erasure_code.h"
#include "core/series/file_inspection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace kestrova {

namespace {

// How many bytes of each recovery file are written before the disk is asked to
// start on them.
constexpr std::int64_t kWritebackBytes = 16 << 20;

// Temporary files being written, each published in its slot while this holds
// it; deleted when this goes unless kept.
class Temporaries {
  public:
    Temporaries() = default;
    // A copy would hold the same paths, and whichever object went first would delete the other's
    // files.
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;
    ~Temporaries() {
        WithdrawTemporaries();
        // This cleans up after a stop, a failed check and an exception alike. After Release or
        // Take the list is empty, so nothing is deleted here.
        for (const File& file : files_)
            (void)::unlink(file.path().c_str());
    }

    // A new temporary file beside `path`; at most kTemporarySlots at once.
    File& Create(const std::string& path, const std::string& tag) {
        // The slot is the number of files held before this one: 0 for the first, 1 for the second.
        // The returned reference lasts only until the next Create, since a growing vector moves
        // its elements.
        files_.push_back(File::CreateTemporaryBeside(path, tag, PublisherFor(files_.size())));
        return files_.back();
    }
    std::vector<File>& files() { return files_; }
    // Lets go of the files, which the caller has renamed or takes over.
    void Release() {
        // Clearing the list closes the files without deleting them, so the caller must already
        // have their paths on record somewhere that will delete or rename them.
        WithdrawTemporaries();
        files_.clear();
    }
    // Hands the files, still published, to the caller, who deletes them or names them.
    std::vector<File> Take() { return std::move(files_); }

  private:
    std::vector<File> files_;
};

// Stripe buffers for the outputs of a code: `count` of kRecoveryStripeBytes.
class StripeBuffers {
  public:
    // One allocation is cut into equal parts: with three outputs the pointers stand at 0, 1 MiB
    // and 2 MiB.
    explicit StripeBuffers(std::size_t count)
        : bytes_(count * static_cast<std::size_t>(kRecoveryStripeBytes)), pointers_(count) {
        for (std::size_t i = 0; i < count; ++i)
            pointers_[i] = bytes_.data() + i * static_cast<std::size_t>(kRecoveryStripeBytes);
    }
    // Must run before each stripe, because a code adds every shard's share to what the buffers
    // already hold.
    void Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }
    unsigned char* const* pointers() { return pointers_.data(); }
    const char* at(std::size_t i) const { return reinterpret_cast<const char*>(pointers_[i]); }

  private:
    std::vector<unsigned char> bytes_;
    // These point into bytes_, which must therefore keep its size and place for as long as they
    // are used.
    std::vector<unsigned char*> pointers_;
};

// Reads exactly `n` bytes at `offset`; a file that ends before was made shorter.
void readExactly(const File& file, unsigned char* buffer, std::int64_t n, std::int64_t offset) {
    // Callers work out `n` from recorded lengths, skip counts of zero or less and cap it at one
    // stripe, so a short read means that the file no longer has the bytes it was listed with.
    if (file.ReadAt(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n), offset) !=
        static_cast<std::size_t>(n))
        throw FileEndedEarly(file.path());
}

// The files a group reads, open while it is read: at most 254 and the source.
class OpenFiles {
  public:
    // The file at `path`; with `noLink` never opened through a link (ELOOP).
    const File& Get(const std::string& path, bool noLink) {
        // Files are found by path alone, so `noLink` counts only on the first call for a path.
        // Shards that lie at different offsets of one source file share a single open file.
        auto it = files_.find(path);
        if (it == files_.end()) {
            it = files_.emplace(path, noLink ? File::OpenRegularToRead(path) : File::OpenRead(path)).first;
            it->second.AdviseSequential();
        }
        return it->second;
    }
    void Clear() { files_.clear(); }

  private:
    // A map leaves its elements where they are when others are added, so a reference from Get
    // stays good until Clear.
    std::map<std::string, File> files_;
};

std::string quoted(const std::string& path) {
    return "'" + EntryName(path) + "'";
}

std::string nameList(const SeriesNaming& naming, const std::vector<std::int64_t>& positions) {
    std::vector<std::string> names;
    for (const std::int64_t position : positions) names.push_back(quoted(naming.FileName(position)));
    return NamesListed(names);
}

// What `usable` of `total` recovery files can rebuild, for a refusal.
std::string rebuildLimit(int usable, int total) {
    // The equal case comes first, so the later wordings are for when some recovery file is
    // unusable. With 2 usable of 4 it reads "only 2 of the 4 recovery files can be used, which
    // rebuild at most 2".
    const std::string all = std::to_string(total);
    if (usable == total)
        return total == 1 ? "the recovery file rebuilds only one"
                          : "the " + all + " recovery files rebuild at most " + all;
    if (usable == 0)
        return total == 1 ? "the recovery file can not be used"
                          : "none of the " + all + " recovery files can be used";
    const std::string some = std::to_string(usable);
    return "only " + some + " of the " + all +
           " recovery files can be used, which rebuild at most " + some;
}

// Why the damaged split files of one group cannot all be rebuilt by `usable`
// recovery files, or nothing.
std::optional<std::string> groupRefusal(const SeriesNaming& naming, const RecoveryLayout& layout,
                                        const std::vector<std::int64_t>& damaged, int usable) {
    // Each usable recovery file makes up for one lost split file in every group, so the limit
    // holds for each group by itself: with 2 usable, a group missing 2 can be rebuilt and one
    // missing 3 is refused.
    if (static_cast<std::int64_t>(damaged.size()) <= usable) return std::nullopt;
    const std::string count =
        std::to_string(damaged.size()) + (damaged.size() == 1 ? " split file" : " split files");
    const std::string limit = rebuildLimit(usable, layout.recoveryFiles);
    if (layout.groups == 1)
        return count + (damaged.size() == 1 ? " is" : " are") + " missing or damaged (" +
               nameList(naming, damaged) + "), and " + limit + ".";
    // The list is longer than `usable`, so it has a first element. The group's number serves as a
    // position here, to name the split file from which the one-in-every count starts.
    return count + " that share their recovery data (one in every " +
           std::to_string(layout.groups) + ", from " +
           quoted(naming.FileName(layout.GroupOf(damaged.front()))) + ") " +
           (damaged.size() == 1 ? "is" : "are") + " missing or damaged (" +
           nameList(naming, damaged) + "), and " + limit + ".";
}

} // namespace

// The naming is captured by value, so the returned function may outlive the argument. Each split
// file is a shard by itself, read from its first byte.
ShardSources SplitFileSources(const SeriesNaming& naming) {
    return [naming](std::int64_t position) { return ShardSource{naming.FileName(position), 0}; };
}

// Works group by group and, within a group, stripe by stripe: each member's bytes are added into
// one buffer per recovery file, then the buffers are appended to the temporary files. Every group
// thus takes exactly shardSize bytes in each recovery file, one group after the other. With a
// shard size of 2.5 MiB the stripes are 1, 1 and 0.5 MiB, and the second group starts at 2.5 MiB.
std::optional<PendingRecoveryFiles> EncodeRecoveryFiles(
    const SeriesNaming& naming, const RecoveryLayout& layout,
    const std::vector<std::int64_t>& lengths, const ShardSources& sources, const std::string& tag,
    const StopAsked& stop, const RecoveryProgress& progress) {
    // `lengths` is indexed by position below without further checks, and each temporary file needs
    // a slot of its own.
    if (static_cast<std::int64_t>(lengths.size()) != layout.splitFiles ||
        layout.recoveryFiles > static_cast<int>(kTemporarySlots))
        throw std::invalid_argument("the layout is not the series'");
    const auto n = static_cast<std::size_t>(layout.recoveryFiles);
    Temporaries temporaries;
    for (std::size_t j = 0; j < n; ++j)
        temporaries.Create(RecoveryFileName(naming.base(), static_cast<int>(j) + 1), tag);
    // Each recovery file is hashed on a thread of its own, from memory, while
    // the next stripes are read and encoded.
    std::vector<std::unique_ptr<BackgroundDigest>> digests;
    // Made once all the temporary files exist, because adding another could move the File objects.
    // Declared after `temporaries`, so an early return or an exception ends the digests before the
    // files are closed and deleted.
    for (const File& file : temporaries.files())
        digests.push_back(std::make_unique<BackgroundDigest>(file));
    StripeBuffers outputs(n);
    std::vector<unsigned char> input(static_cast<std::size_t>(kRecoveryStripeBytes));
    // Progress counts the bytes of all recovery files together: with 3 of them, a full stripe adds
    // 3 MiB.
    const std::int64_t total = layout.RecoveryFileLength() * layout.recoveryFiles;
    // `written` is the offset in each recovery file and runs on across groups, unlike `offset`
    // below, which starts again at 0 for each. `unflushed` also counts the bytes of one file, not
    // of all.
    std::int64_t done = 0, written = 0, unflushed = 0;
    OpenFiles open;
    for (std::int64_t group = 0; group < layout.groups; ++group) {
        // Built anew for each group, since the number of split files can differ between groups.
        const ErasureCode code(static_cast<int>(layout.GroupSize(group)), layout.recoveryFiles);
        for (std::int64_t offset = 0; offset < layout.shardSize; offset += kRecoveryStripeBytes) {
            // Asked once a stripe, so a stop waits for one stripe at most. Returning here deletes
            // the temporary files through their holder.
            if (stop && stop()) return std::nullopt;
            const std::int64_t stripe = std::min(kRecoveryStripeBytes, layout.shardSize - offset);
            outputs.Clear();
            for (int shard = 0; shard < code.dataShards(); ++shard) {
                const std::int64_t position = layout.Member(group, shard);
                // Goes negative once a split file has ended: a file of 1.5 MiB in a shard of 3 MiB
                // gives 1 MiB, 0.5 MiB, then -0.5 MiB, which is skipped.
                const std::int64_t count =
                    std::min(stripe, lengths[static_cast<std::size_t>(position)] - offset);
                if (count <= 0) continue; // the zeros that pad a shorter split file add nothing
                const ShardSource source = sources(position);
                readExactly(open.Get(source.path, false), input.data(), count, source.offset + offset);
                code.Add(shard, input.data(), static_cast<std::size_t>(count), outputs.pointers());
            }
            for (std::size_t j = 0; j < n; ++j) {
                // The bytes go to the file before the digest is told of them. Add gets a range and
                // not the buffer, so the buffers can be cleared for the next stripe.
                temporaries.files()[j].WriteAll(outputs.at(j), static_cast<std::size_t>(stripe));
                digests[j]->Add(written, stripe);
            }
            written += stripe;
            // The disk starts on the bytes written while the rest is computed,
            // leaving less for the wait at the end.
            if ((unflushed += stripe) >= kWritebackBytes) {
                for (File& file : temporaries.files())
                    file.StartWriteback();
                unflushed = 0;
            }
            done += stripe * layout.recoveryFiles;
            if (progress) progress(done, total);
        }
        // The next group reads other split files, so closing these keeps the number of open files
        // to that of one group.
        open.Clear();
    }
    RecoveryRecord record;
    record.layout = layout;
    for (std::size_t j = 0; j < n; ++j) {
        // Covers the last bytes, which may not have reached the threshold above. The hashes are
        // stored in file order: entry 0 belongs to the first recovery file, as CheckRecoveryFiles
        // expects.
        temporaries.files()[j].StartWriteback();
        record.fileHashes.push_back(digests[j]->Finish());
    }
    return PendingRecoveryFiles(temporaries.Take(), std::move(record));
}

PendingRecoveryFiles::PendingRecoveryFiles(std::vector<File> files, RecoveryRecord record)
    : files_(std::move(files)), record_(std::move(record)) {}

PendingRecoveryFiles::PendingRecoveryFiles(PendingRecoveryFiles&& other) noexcept
    : files_(std::move(other.files_)), record_(std::move(other.record_)) {
    // The object moved from must hold no paths, or its destructor would delete the files that now
    // belong to this one.
    other.files_.clear();
}

PendingRecoveryFiles& PendingRecoveryFiles::operator=(PendingRecoveryFiles&& other) noexcept {
    // Without this test, assigning an object to itself would delete its own files.
    if (this != &other) {
        deleteAll();
        files_ = std::move(other.files_);
        record_ = std::move(other.record_);
        other.files_.clear();
    }
    return *this;
}

PendingRecoveryFiles::~PendingRecoveryFiles() { deleteAll(); }

void PendingRecoveryFiles::deleteAll() noexcept {
    if (files_.empty()) return;
    WithdrawTemporaries();
    // One that cannot be deleted is left to the next run of the series, which
    // removes the temporary files it finds with its tag.
    for (const File& file : files_)
        (void)::unlink(file.path().c_str());
    files_.clear();
}

void PendingRecoveryFiles::Place(const SeriesNaming& naming) {
    // All the data is flushed before the first rename, so that a crash can not leave a final name
    // on a file whose bytes never reached the disk.
    for (File& file : files_)
        file.SyncData();
    // All or none: a failure deletes those named so far too, which no record
    // lists, as well as those still unnamed.
    std::vector<std::string> named;
    try {
        // files_ holds only the files still unnamed. If the second of three renames fails, the
        // first file is deleted in the handler below, while the second and third stay in files_
        // and go with this object.
        for (int number = 1; !files_.empty(); ++number) {
            files_.front().Rename(RecoveryFileName(naming.base(), number));
            named.push_back(files_.front().path());
            files_.erase(files_.begin());
        }
    } catch (const FileError&) {
        for (const std::string& path : named)
            (void)::unlink(path.c_str());
        throw;
    }
    WithdrawTemporaries();
    // A rename is an entry in the folder, so it outlasts a crash for sure only once the folder
    // itself is flushed.
    SyncFolderOf(naming.base());
}

std::optional<RecoveryRecord> WriteRecoveryFiles(const SeriesNaming& naming,
                                                 const RecoveryLayout& layout,
                                                 const std::vector<std::int64_t>& lengths,
                                                 const ShardSources& sources,
                                                 const std::string& tag, const StopAsked& stop,
                                                 const RecoveryProgress& progress) {
    auto pending = EncodeRecoveryFiles(naming, layout, lengths, sources, tag, stop, progress);
    if (!pending) return std::nullopt;
    // Place empties the list of files, so the end of `pending` deletes nothing and only its record
    // is copied out.
    pending->Place(naming);
    return pending->record();
}


int RecoveryFilesCheck::UsableCount() const {
    return static_cast<int>(std::count(usable.begin(), usable.end(), true));
}

RecoveryFilesCheck CheckRecoveryFiles(const SeriesNaming& naming, const RecoveryRecord& record) {
    RecoveryFilesCheck check;
    const std::int64_t expected = record.layout.RecoveryFileLength();
    for (std::size_t j = 0; j < record.fileHashes.size(); ++j) {
        const std::string path = RecoveryFileName(naming.base(), static_cast<int>(j) + 1);
        const FileVerdict verdict = JudgeFile(path, FileRole::RecoveryFile, {expected, {record.fileHashes[j]}});
        std::string problem;
        // An empty `problem` is what marks a file as usable, so every state but Intact has to set
        // one; a new state without a case here would pass as usable.
        switch (verdict.state) {
        case FileVerdict::State::Intact:
            break;
        case FileVerdict::State::Missing:
            problem = quoted(path) + " is missing.";
            break;
        case FileVerdict::State::Link:
            problem = quoted(path) + " is a link.";
            break;
        case FileVerdict::State::NotAFile:
            problem = quoted(path) + " is not a file.";
            break;
        case FileVerdict::State::Unreadable:
            problem = quoted(path) + " can not be read (" +
                      (verdict.error != 0 ? std::strerror(verdict.error) : verdict.reason) + ").";
            break;
        case FileVerdict::State::WrongLength:
            problem = quoted(path) + " has the wrong length (" + std::to_string(verdict.length) +
                      " bytes, listed " + std::to_string(expected) + ").";
            break;
        case FileVerdict::State::Damaged:
            problem = quoted(path) + " is damaged: it fails its SHA-256 check.";
            break;
        }
        check.usable.push_back(problem.empty());
        // Only unusable files add a sentence, so `problems` does not run parallel to `usable`.
        if (!problem.empty()) check.problems.push_back(problem);
    }
    return check;
}

std::vector<std::int64_t> DamagedSplitFiles(const SeriesNaming& naming, const SeriesRecord& record,
                                            bool checkContents) {
    const std::size_t count = record.fileLengths.size();
    // One flag a file, each written by one thread only.
    std::vector<char> intact(count, 0);
    // The flags are chars because two threads may write neighbouring chars at once, which the
    // packed bits of a vector<bool> do not allow. They start at 0, so a file that is skipped
    // counts as damaged.
    const auto check = [&](std::size_t from, std::size_t step) {
        for (std::size_t i = from; i < count; i += step) {
            // A split file without its line cannot be checked: its bytes must come
            // from elsewhere, as a missing one's do.
            if (checkContents && i >= record.fileHashes.size()) continue;
            // Without a digest the file is judged on its recorded length alone, which keeps the
            // check without contents cheap.
            ListedFile listed{record.fileLengths[i], {}};
            if (checkContents) listed.digests.push_back(record.fileHashes[i]);
            intact[i] = JudgeFile(naming.FileName(static_cast<std::int64_t>(i)), FileRole::SplitFile, listed).intact();
        }
    };
    if (checkContents && count > 1) {
        // Hashing is the work: every other file on a second thread.
        std::jthread second(check, 1, 2);
        // With five files this thread takes 0, 2 and 4 and the other 1 and 3. The jthread joins at
        // the end of this block, so all the flags are set before they are read below.
        check(0, 2);
    } else {
        check(0, 1);
    }
    std::vector<std::int64_t> damaged;
    for (std::size_t i = 0; i < count; ++i)
        if (!intact[i]) damaged.push_back(static_cast<std::int64_t>(i));
    return damaged;
}

RebuiltSplitFiles::RebuiltSplitFiles(RebuiltSplitFiles&& other) noexcept
    : files_(std::move(other.files_)) {
    // Only paths are held here, so they must be dropped from the other object, whose destructor
    // would otherwise delete the files.
    other.files_.clear();
}

RebuiltSplitFiles& RebuiltSplitFiles::operator=(RebuiltSplitFiles&& other) noexcept {
    if (this != &other) {
        deleteAll();
        files_ = std::move(other.files_);
        other.files_.clear();
    }
    return *this;
}

RebuiltSplitFiles::~RebuiltSplitFiles() {
    deleteAll();
}

void RebuiltSplitFiles::deleteAll() noexcept {
    // A file that cannot be deleted is left to the next run of the series, which
    // removes the temporary files it finds with its tag.
    for (const Rebuilt& rebuilt : files_)
        (void)::unlink(rebuilt.path.c_str());
    files_.clear();
}

std::vector<RebuiltSplitFiles::Placed> RebuiltSplitFiles::PutInPlace(const SeriesNaming& naming) {
    std::vector<Placed> placed;
    // The files were closed after they were written, so each is opened again to flush it. All are
    // flushed before the first name changes hands.
    for (const Rebuilt& rebuilt : files_)
        File::OpenRead(rebuilt.path).SyncData();
    while (!files_.empty()) {
        // A reference into the list, good until the erase at the end of this pass. Because each
        // file is erased once named, an exception leaves in files_ only those not yet placed, and
        // they are deleted with this object; those already placed stay.
        const Rebuilt& rebuilt = files_.front();
        const std::string name = naming.FileName(rebuilt.position);
        placed.push_back({rebuilt.position, ""});
        if (NameTaken(name)) {
            std::string keep = name + ".damaged";
            // Earlier kept files are not overwritten: when ".damaged" is taken, ".damaged2" is
            // tried, then ".damaged3".
            for (int n = 2; NameTaken(keep); ++n)
                keep = name + ".damaged" + std::to_string(n);
            // A second name for the damaged file, so that the split file's name
            // never goes missing; a file system without links moves it instead.
            if (::link(name.c_str(), keep.c_str()) != 0) {
                // These errors mean that no further link can be made here, because the file system
                // refuses links or the file has reached its limit. Any other error ends the work
                // with this split file's name untouched.
                if (errno != EPERM && errno != ENOTSUP && errno != EMLINK)
                    throw FileError("keep", name, errno);
                RenameFile(name, keep);
            }
            placed.back().keptAs = keep;
        }
        // After a successful link, `name` still leads to the damaged file up to this point, and
        // its bytes live on under the second name.
        RenameFile(rebuilt.path, name);
        files_.erase(files_.begin());
    }
    SyncFolderOf(naming.base());
    return placed;
}

RebuildResult RebuildSplitFiles(const SeriesNaming& naming, const SeriesRecord& series,
                                const RecoveryRecord& recovery, const RecoveryFilesCheck& check,
                                std::vector<std::int64_t> damaged, const std::string& tag,
                                const StopAsked& stop, const RecoveryProgress& progress,
                                const ShardSources& givenSources) {
    const RecoveryLayout& layout = recovery.layout;
    // Everything below indexes the lengths and the usable flags by the layout's counts, so they
    // must agree first.
    if (!series.complete ||
        layout.splitFiles != static_cast<std::int64_t>(series.fileLengths.size()) ||
        check.usable.size() != static_cast<std::size_t>(layout.recoveryFiles))
        throw std::invalid_argument("the recovery record is not the series'");
    const ShardSources sourceOf = givenSources ? givenSources : SplitFileSources(naming);
    // Adds split files that the caller did not list but whose presence or length is wrong. One
    // whose bytes are read from elsewhere is left out, since the state of its own file does not
    // matter as a source.
    for (const std::int64_t position : DamagedSplitFiles(naming, series, false))
        if (sourceOf(position).path == naming.FileName(position)) damaged.push_back(position);
    // Sorts the positions and drops repeats, which would otherwise name one shard as lost twice:
    // 7, 3, 7 becomes 3, 7. Positions outside the series are ignored.
    std::set<std::int64_t> unique;
    for (const std::int64_t position : damaged)
        if (position >= 0 && position < layout.splitFiles) unique.insert(position);

    // The damaged split files by group; every group must be within reach before
    // anything is written.
    std::map<std::int64_t, std::vector<std::int64_t>> byGroup;
    for (const std::int64_t position : unique)
        byGroup[layout.GroupOf(position)].push_back(position);
    RebuildResult result;
    const int usable = check.UsableCount();
    // A single group out of reach refuses the whole rebuild, and no temporary file exists yet at
    // this point.
    for (const auto& [group, positions] : byGroup)
        if (const auto why = groupRefusal(naming, layout, positions, usable)) {
            result.refusal = *why;
            for (const std::string& problem : check.problems)
                result.refusal += " " + problem;
            return result;
        }

    // Holds the finished files of earlier groups. A stop, a refusal or an exception in a later
    // group destroys it and so deletes them too: the result is all or nothing.
    RebuiltSplitFiles rebuiltFiles;
    std::int64_t total = 0, done = 0;
    for (const std::int64_t position : unique)
        total += series.fileLengths[static_cast<std::size_t>(position)];
    std::vector<unsigned char> input(static_cast<std::size_t>(kRecoveryStripeBytes));
    for (const auto& [group, positions] : byGroup) {
        // Must be built with the same counts as when the recovery files were encoded, or the
        // shards would not fit together.
        const ErasureCode code(static_cast<int>(layout.GroupSize(group)), layout.recoveryFiles);
        std::vector<int> lost, unusable;
        for (const std::int64_t position : positions)
            lost.push_back(static_cast<int>(layout.ShardOf(position)));
        // Recovery shards are numbered after the data shards: with 10 split files in the group,
        // the second recovery file (j = 1) is shard 11.
        for (int j = 0; j < layout.recoveryFiles; ++j)
            if (!check.usable[static_cast<std::size_t>(j)])
                unusable.push_back(code.dataShards() + j);
        const ErasureDecoder decoder(code, lost, unusable);

        // Where each source's bytes are, and how many it has.
        struct Source {
            std::string path;
            std::int64_t offset;
            std::int64_t length;
            bool recoveryFile; // never read through a link
        };
        // Kept in the order of decoder.sources(), because decoder.Add takes the index in that list
        // and not the shard number.
        std::vector<Source> sources;
        for (const int shard : decoder.sources()) {
            if (shard < code.dataShards()) {
                const std::int64_t position = layout.Member(group, shard);
                const ShardSource source = sourceOf(position);
                sources.push_back({source.path, source.offset,
                                   series.fileLengths[static_cast<std::size_t>(position)], false});
            } else {
                // Turns the shard back into a file number: shard 11 with 10 data shards gives 11 -
                // 10 + 1 = 2. The group's bytes are one run of shardSize within that file.
                sources.push_back({RecoveryFileName(naming.base(), shard - code.dataShards() + 1),
                                   layout.StripeOffset(group), layout.shardSize, true});
            }
        }
        std::vector<std::int64_t> lengths;
        for (const std::int64_t position : positions)
            lengths.push_back(series.fileLengths[static_cast<std::size_t>(position)]);
        // Nothing past the longest lost file is needed, so the sources are read only that far. A
        // group in the map has at least one position, so there is a maximum.
        const std::int64_t longest = *std::max_element(lengths.begin(), lengths.end());

        // Lives for one group, so its slots are free again for the next. The refusal test above
        // keeps the number of files within that of the usable recovery files.
        Temporaries temporaries;
        for (const std::int64_t position : positions)
            temporaries.Create(naming.FileName(position), tag);
        std::vector<std::unique_ptr<BackgroundDigest>> digests;
        for (const File& file : temporaries.files())
            digests.push_back(std::make_unique<BackgroundDigest>(file));
        StripeBuffers outputs(positions.size());
        OpenFiles open;
        for (std::int64_t offset = 0; offset < longest; offset += kRecoveryStripeBytes) {
            if (stop && stop()) {
                result.stopped = true;
                return result;
            }
            const std::int64_t stripe = std::min(kRecoveryStripeBytes, longest - offset);
            outputs.Clear();
            for (std::size_t s = 0; s < sources.size(); ++s) {
                const std::int64_t count = std::min(stripe, sources[s].length - offset);
                if (count <= 0) continue;
                readExactly(open.Get(sources[s].path, sources[s].recoveryFile), input.data(), count,
                            sources[s].offset + offset);
                decoder.Add(s, input.data(), static_cast<std::size_t>(count), outputs.pointers());
            }
            for (std::size_t d = 0; d < positions.size(); ++d) {
                // Each file is cut to its own recorded length, leaving out the padding. With lost
                // files of 3 and 1.5 MiB, the second stripe writes 1 and 0.5 MiB and the third
                // writes only to the first file.
                const std::int64_t count = std::min(stripe, lengths[d] - offset);
                if (count <= 0) continue;
                temporaries.files()[d].WriteAll(outputs.at(d), static_cast<std::size_t>(count));
                digests[d]->Add(offset, count);
                done += count;
            }
            if (progress) progress(done, total);
        }
        for (std::size_t d = 0; d < positions.size(); ++d) {
            const std::int64_t position = positions[d];
            // The decoder can not tell a source with wrong bytes from a good one and would turn it
            // into wrong output; this comparison is what finds it. A lost file of length 0 skips
            // the loop above and is still compared, as an empty file.
            if (digests[d]->Finish() != series.fileHashes[static_cast<std::size_t>(position)]) {
                result.refusal = quoted(naming.FileName(position)) +
                                 " as rebuilt from the recovery files does not match its SHA-256: "
                                 "another of the files it was rebuilt from is damaged too.";
                result.sourceDamaged = true;
                return result;
            }
        }
        for (File& file : temporaries.files())
            file.Close();
        // The paths are handed over before the temporaries are released, so that at each moment
        // some object is there to delete them.
        for (std::size_t d = 0; d < positions.size(); ++d)
            rebuiltFiles.Add({positions[d], temporaries.files()[d].path()});
        temporaries.Release();
    }
    // With nothing damaged, this is a result that holds an empty list, which differs from the
    // unset one of a refusal or a stop.
    result.files = std::move(rebuiltFiles);
    return result;
}

} // namespace kestrova
