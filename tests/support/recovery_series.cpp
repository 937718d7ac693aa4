// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/recovery_series.h"

#include "core/file_io.h"
#include "core/recovery_files.h"
#include "core/series_guard.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace kestrova::testing {

RecoverySeries MakeRecoverySeries(const SeriesNaming& naming, const std::vector<std::size_t>& lengths,
                                  int n) {
    RecoverySeries series;
    SeriesRecord written;
    written.sourceName = EntryName(naming.base());
    written.complete = true;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        series.contents.push_back(RandomBytes(lengths[i], static_cast<std::uint32_t>(i + 1)));
        WriteFile(naming.FileName(static_cast<std::int64_t>(i)), series.contents.back());
        written.fileLengths.push_back(static_cast<std::int64_t>(lengths[i]));
        written.fileHashes.push_back(sha256(series.contents.back()));
        series.whole += series.contents.back();
    }
    written.sourceLength = static_cast<std::int64_t>(series.whole.size());
    written.sourceHash = sha256(series.whole);
    const auto layout = std::get<RecoveryLayout>(PlanRecovery(written.fileLengths, n));
    const auto rec = WriteRecoveryFiles(naming, layout, written.fileLengths, SplitFileSources(naming),
                                        SeriesTag(naming.base()));
    EXPECT_TRUE(rec);
    if (!rec) return series;
    const std::string checksumName = EntryName(ChecksumFileName(naming.base()));
    const std::string text = ChecksumFileText(written) + RecoveryRecordText(*rec, written.sourceName);
    WriteFile(ChecksumFileName(naming.base()), text);

    SeriesChecksums checks;
    EXPECT_FALSE(ReadSeriesChecksums(text, naming, checksumName, checks));
    std::optional<RecoveryRecord> read;
    EXPECT_FALSE(ReadRecoveryRecord(text, checks, checksumName, read));
    EXPECT_TRUE(checks.record && read);
    if (!checks.record || !read) return series;
    series.record = *checks.record;
    series.recovery = *read;
    for (int j = 1; j <= n; ++j)
        EXPECT_EQ(FileLength(RecoveryFileName(naming.base(), j)), layout.RecoveryFileLength());
    return series;
}

} // namespace kestrova::testing
