// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/series_description.h"

#include "core/platform/file_io.h"

namespace kestrova {

// Builds the description of a series from one read of its check file. DescribeSeries keeps the
// text it read, so that the recovery data comes from the same contents as the checksums, and the
// accessors then answer from the filled result.
std::string SeriesDescription::checkFileName() const { return checkFile ? EntryName(checkFile->path) : ""; }

const std::string* SeriesDescription::HashOf(std::int64_t position) const {
    const auto& hashes = check.checks.fileHashes;
    const auto it = hashes.find(position);
    // Points into the description's own map, so it must not outlive the description.
    return it == hashes.end() ? nullptr : &it->second;
}

std::optional<std::string> DescribeSeries(const SeriesNaming& naming, SeriesDescription& out,
                                          const std::optional<CheckFile>& named) {
    out = SeriesDescription{naming, named ? named : FindCheckFile(naming), {}, {}, {}, {}};
    if (!out.checkFile) return std::nullopt;
    std::string text;
    if (auto why = ReadCheckFile(*out.checkFile, naming, out.check, &text)) return why;
    // Only a split's checksum file records recovery files, and only it has a record.
    if (!out.record()) return std::nullopt;
    // An unusable recovery record does not fail the description: the reason is kept and the
    // checksums still serve.
    if (auto why = ReadRecoveryRecord(text, out.check.checks, out.checkFileName(), out.recovery))
        out.recoveryProblem = *why;
    out.recoveryFiles = RecoveryFilesListedIn(text, naming.base());
    return std::nullopt;
}

} // namespace kestrova
