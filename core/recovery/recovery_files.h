// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writing the recovery files of a series, and rebuilding its missing or damaged
// split files from them (recovery_layout.h says how they are laid out,
// recovery_record.h how the checksum file records them). The caller holds the
// series' lock (SeriesLock) throughout, and removes the temporary files of an
// interrupted run (RemoveLeftoverTemporaries) as a split or join does.
//
// Both stream the split files in stripes of kRecoveryStripeBytes: memory stays
// below (N + 1) stripes whatever the size of the series.
#pragma once

#include "core/copy/block_copy.h"
#include "core/platform/file_io.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

inline constexpr std::int64_t kRecoveryStripeBytes = 1 << 20;

// The split files of `naming` themselves.
ShardSources SplitFileSources(const SeriesNaming& naming);

// Bytes of recovery files written (or of split files rebuilt) so far, of `total`.
using RecoveryProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Recovery files written whole under temporary names (published while they are
// held), waiting for their names; deleted when this goes unless placed.
class PendingRecoveryFiles {
  public:
    PendingRecoveryFiles(std::vector<File> files, RecoveryRecord record);
    PendingRecoveryFiles(PendingRecoveryFiles&& other) noexcept;
    PendingRecoveryFiles& operator=(PendingRecoveryFiles&& other) noexcept;
    ~PendingRecoveryFiles();

    // What the series' checksum file records of them.
    const RecoveryRecord& record() const { return record_; }
    // Once their bytes are on the disk, gives each its name NAME.recoveryK in the
    // series `naming`, replacing what had it, and flushes the folder. Throws
    // FileError; every one is deleted then, those already named too.
    void Place(const SeriesNaming& naming);

  private:
    void deleteAll() noexcept;
    std::vector<File> files_;
    RecoveryRecord record_;
};

// Computes the recovery files of the series `naming` laid out by `layout` into
// temporary files tagged `tag` beside it, reading the split files' bytes where
// `sources` says (the source of a split, or the split files), and asks the disk to
// start writing them. Returns them with their record, or nothing when `stop`
// asked to stop (then nothing is left written). Throws FileError when a file
// cannot be read or written, FileEndedEarly when a source is shorter than the
// layout says; the temporary files are deleted then too.
std::optional<PendingRecoveryFiles> EncodeRecoveryFiles(
    const SeriesNaming& naming, const RecoveryLayout& layout,
    const std::vector<std::int64_t>& lengths, const ShardSources& sources, const std::string& tag,
    const StopAsked& stop = {}, const RecoveryProgress& progress = {});

// EncodeRecoveryFiles, then Place: returns the record for the series' checksum
// file, or nothing when stopped. Throws as both do.
std::optional<RecoveryRecord> WriteRecoveryFiles(const SeriesNaming& naming,
                                                 const RecoveryLayout& layout,
                                                 const std::vector<std::int64_t>& lengths,
                                                 const ShardSources& sources,
                                                 const std::string& tag, const StopAsked& stop = {},
                                                 const RecoveryProgress& progress = {});

// What the recovery files of a series are worth now.
struct RecoveryFilesCheck {
    std::vector<bool> usable;          // by recovery file, the first being NAME.recovery1
    std::vector<std::string> problems; // why each one that is not usable is not, one sentence each
    int UsableCount() const;
};
// Judges each recovery file (JudgeFile, read whole): usable when it is a regular
// file (never read through a link: a link is not usable) of the layout's length
// with its recorded SHA-256. Never throws: a recovery file that cannot be read
// is not usable, and its problem says why.
RecoveryFilesCheck CheckRecoveryFiles(const SeriesNaming& naming, const RecoveryRecord& record);

// The positions of the split files of a complete series that JudgeFile finds
// not intact: missing, not regular files, of another length than recorded, or
// unreadable; with `checkContents`, which reads them all, also those that fail
// their SHA-256.
std::vector<std::int64_t> DamagedSplitFiles(const SeriesNaming& naming, const SeriesRecord& record,
                                            bool checkContents);

// Split files rebuilt into temporary files beside their series, each one checked
// against its recorded SHA-256. The temporary files still held are deleted when
// this goes.
class RebuiltSplitFiles {
  public:
    struct Rebuilt {
        std::int64_t position; // in the series
        std::string path;      // of the temporary file
    };

    RebuiltSplitFiles() = default;
    RebuiltSplitFiles(RebuiltSplitFiles&& other) noexcept;
    RebuiltSplitFiles& operator=(RebuiltSplitFiles&& other) noexcept;
    ~RebuiltSplitFiles();

    const std::vector<Rebuilt>& files() const { return files_; }
    void Add(Rebuilt rebuilt) { files_.push_back(std::move(rebuilt)); }

    struct Placed {
        std::int64_t position;
        std::string keptAs; // the path of the damaged file it replaced, or "" when there was none
    };
    // Gives each rebuilt split file its name in the series `naming`, once on the
    // disk; a file that had the name (damaged) keeps its bytes as NAME.NNNN.damaged
    // (or .damaged2, ... when that is taken), the name never missing meanwhile;
    // then the folder is flushed. Returns what it did, in the order of files().
    // Throws FileError.
    std::vector<Placed> PutInPlace(const SeriesNaming& naming);

  private:
    void deleteAll() noexcept;
    std::vector<Rebuilt> files_;
};

struct RebuildResult {
    std::optional<RebuiltSplitFiles> files; // when every damaged split file was rebuilt and checked
    std::string refusal;                    // else why none was, when not stopped
    // The refusal is that a rebuilt file failed its SHA-256: a file it was
    // rebuilt from is damaged too, in its contents, which only reading it finds.
    bool sourceDamaged = false;
    bool stopped = false;
};

// Rebuilds the split files at `damaged` of the complete series `series`, named
// `naming`, into temporary files tagged `tag`, from the other split files, read
// where `sources` says (by default the split files themselves), and the recovery
// files that `check` found usable, never read through a link. A split file read
// from its own name that is missing or has another length than recorded is
// rebuilt too. Returns them all,
// checked; or, with nothing left written, why they cannot all be rebuilt (more
// damaged split files in a group than usable recovery files, or a rebuilt file
// that fails its SHA-256 because a file it was rebuilt from is damaged too), or
// that it was stopped. Throws FileError when a file cannot be read or written.
RebuildResult RebuildSplitFiles(const SeriesNaming& naming, const SeriesRecord& series,
                                const RecoveryRecord& recovery, const RecoveryFilesCheck& check,
                                std::vector<std::int64_t> damaged, const std::string& tag,
                                const StopAsked& stop = {}, const RecoveryProgress& progress = {},
                                const ShardSources& sources = {});

} // namespace kestrova
