// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/recovery_series.h"

#include "core/platform/file_io.h"
#include "core/recovery/recovery_files.h"
#include "core/series/series_guard.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <stdexcept>

namespace kestrova::testing {

// The records returned are parsed from the text that goes into the checksum file, not copied from
// what was written, so a writer and a reader that disagree fail here and not in the test that uses
// the series.
RecoverySeries MakeRecoverySeries(const SeriesNaming& naming, const std::vector<std::size_t>& lengths,
                                  int n) {
    RecoverySeries series;
    SeriesRecord written;
    written.sourceName = EntryName(naming.base());
    written.complete = true;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // Seeds 1, 2, 3 and so on keep the bytes the same from run to run but different between
        // files; with one seed, a shorter file would be the start of a longer one.
        series.contents.push_back(RandomBytes(lengths[i], static_cast<std::uint32_t>(i + 1)));
        WriteFile(naming.FileName(static_cast<std::int64_t>(i)), series.contents.back());
        written.fileLengths.push_back(static_cast<std::int64_t>(lengths[i]));
        written.fileHashes.push_back(sha256(series.contents.back()));
        series.whole += series.contents.back();
    }
    written.sourceLength = static_cast<std::int64_t>(series.whole.size());
    written.sourceHash = sha256(series.whole);
    const auto layout = std::get<RecoveryLayout>(PlanRecovery(written.fileLengths, n));
    // The split files must be on disk by now, since the recovery files are made from them.
    const auto rec = WriteRecoveryFiles(naming, layout, written.fileLengths, SplitFileSources(naming),
                                        SeriesTag(naming.base()));
    if (!rec) throw std::runtime_error("the recovery files were not written");
    const std::string checksumName = EntryName(ChecksumFileName(naming.base()));
    const std::string text = ChecksumFileText(written) + RecoveryRecordText(*rec, written.sourceName);
    WriteFile(ChecksumFileName(naming.base()), text);

    SeriesChecksums checks;
    // Both readers give a message when they refuse the text. The second needs the checksums that
    // the first fills in, so the order matters.
    if (auto why = ReadSeriesChecksums(text, naming, checksumName, checks)) throw std::runtime_error(*why);
    std::optional<RecoveryRecord> read;
    if (auto why = ReadRecoveryRecord(text, checks, checksumName, read)) throw std::runtime_error(*why);
    // Either record can still be empty after a reading without a message, so both are tested
    // before they are dereferenced.
    if (!checks.record || !read) throw std::runtime_error("the checksum file records no recovery files");
    series.record = *checks.record;
    series.recovery = *read;
    // Recovery files count from 1, split files from 0.
    for (int j = 1; j <= n; ++j)
        if (FileLength(RecoveryFileName(naming.base(), j)) != layout.RecoveryFileLength())
            throw std::runtime_error("a recovery file has another length than its layout's");
    return series;
}

// The names stand in the order of the enum's values, which index them: a new value needs its name
// at the same place.
const char* DamageName(Damage damage) {
    static const char* const names[] = {"missing", "flipped", "shorter", "longer"};
    return names[static_cast<int>(damage)];
}

// Starts with the first `count` flags set, the last arrangement in sorted order, and steps back
// through the others. For n = 3 and count = 2 the flags go 110, 101, 011, giving {0,1}, {0,2},
// {1,2}. `count` must lie between 0 and n; 0 gives one empty choice.
std::vector<std::vector<std::int64_t>> Choices(std::int64_t n, int count) {
    std::vector<std::vector<std::int64_t>> out;
    std::vector<bool> pick(static_cast<std::size_t>(n), false);
    std::fill(pick.begin(), pick.begin() + count, true);
    do {
        std::vector<std::int64_t> chosen;
        for (std::int64_t i = 0; i < n; ++i)
            if (pick[static_cast<std::size_t>(i)]) chosen.push_back(i);
        out.push_back(chosen);
    } while (std::prev_permutation(pick.begin(), pick.end()));
    return out;
}

} // namespace kestrova::testing
