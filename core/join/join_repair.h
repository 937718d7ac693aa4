// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A join's repairs: the missing and damaged split files of a series that has
// recovery files, rebuilt into temporary files beside the series that the join
// copies in their place. A rebuilt file is used only once it matched its SHA-256;
// a damaged split file is left as it is, never overwritten or deleted.
#pragma once

#include "core/copy/block_copy.h"
#include "core/recovery/recovery_files.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_description.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

class JoinRepair {
  public:
    // The repair of the series: nothing when its check file records no recovery
    // files that can be used (the description's recoveryProblem says why, if so).
    static std::optional<JoinRepair> Of(const SeriesDescription& series);

    // The file to copy split file `position` from: the one rebuilt for it, or
    // the split file itself.
    std::string SourceOf(std::int64_t position) const;
    bool Rebuilt(std::int64_t position) const { return rebuilt_.count(position) > 0; }

    // Rebuilds the split files at `positions`, reading the first `joinedFiles`
    // split files of the series from `joinedPath`, where they are joined and
    // checked already (`joinedPath` is not read when `joinedFiles` is 0). When a
    // rebuilt file fails its SHA-256 because another split file of its group is
    // damaged too, reads those of the group to find which, and rebuilds them as
    // well. Returns why they cannot all be rebuilt, or nothing: with `stopped`
    // set when `stop` asked to stop meanwhile. Nothing is rebuilt for a refusal.
    std::optional<std::string> Rebuild(std::vector<std::int64_t> positions,
                                       const std::string& joinedPath, std::int64_t joinedFiles,
                                       const StopAsked& stop, bool& stopped);

    // " Rebuilt from the recovery files: 'NAME.0001' (missing), 'NAME.0003'
    // (damaged, kept as it is)." and the recovery files that could not be used;
    // "" when nothing was rebuilt.
    std::string Note() const;

  private:
    JoinRepair(SeriesNaming naming, SeriesRecord record, RecoveryRecord recovery)
        : naming_(std::move(naming)), record_(std::move(record)), recovery_(std::move(recovery)) {}

    // The split files of the groups of `positions` after the first `joinedFiles`,
    // read as they are now, that fail their SHA-256 and are not rebuilt already.
    std::vector<std::int64_t> damagedInGroupsOf(const std::vector<std::int64_t>& positions,
                                                std::int64_t joinedFiles) const;

    SeriesNaming naming_;
    SeriesRecord record_;
    RecoveryRecord recovery_;
    std::optional<RecoveryFilesCheck> check_; // read once, at the first rebuild
    std::vector<RebuiltSplitFiles> files_;    // deleted when the join ends
    struct Done {
        std::string path;  // of the rebuilt file
        bool wasThere;     // a damaged split file had the name, and keeps it
    };
    std::map<std::int64_t, Done> rebuilt_;
};

} // namespace kestrova
