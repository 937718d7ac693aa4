// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One description of a series, read once from its check file: how its split
// files are named, what the check file says of them (in whichever format), the
// split's record, and the recovery files it records. The join, verify and repair
// all start from it.
#pragma once

#include "core/series/check_file.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

struct SeriesDescription {
    SeriesNaming naming;
    std::optional<CheckFile> checkFile; // none when the series has no check file
    SeriesCheck check;                  // what the check file says; empty without one

    // The recovery files the checksum file records, when it is a split's and
    // records them in a way that can be used; else why not (recoveryProblem, ""
    // when it records none).
    std::optional<RecoveryRecord> recovery;
    std::string recoveryProblem;
    // The recovery files it lists, usable or not: deleted with the series, and
    // replaced by newer ones.
    ListedRecoveryFiles recoveryFiles;

    const SeriesChecksums& checks() const { return check.checks; }
    const std::optional<SeriesRecord>& record() const { return check.checks.record; }
    bool hasCheckFile() const { return checkFile.has_value(); }
    Digest::Kind kind() const { return checkFile ? checkFile->kind : Digest::Kind::Sha256; }
    // The check file's name within its folder, "" without one.
    std::string checkFileName() const;
    // The digest its line gives split file `position`, or nothing.
    const std::string* HashOf(std::int64_t position) const;
};

// Describes the series `naming`: reads its check file once, with its recovery
// record: the one `named` (a check file the user named), or the one it has
// (FindCheckFile). Returns why the check file cannot be used (ReadCheckFile's
// message), or fills `out`; a series without a check file is described by its
// naming alone. Throws nothing for the files' sake.
std::optional<std::string> DescribeSeries(const SeriesNaming& naming, SeriesDescription& out,
                                          const std::optional<CheckFile>& named = std::nullopt);

} // namespace kestrova
