// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary texts to the reader of the recovery files' record, as the
// checksum file of a few series. Besides crashes it looks for readings that break
// the reader's promises: a refusal names the file; an accepted record belongs to
// a complete series, has 1 to 16 recovery files with one SHA-256 each, the
// layout that the series and that number give (every group's code within 255
// shards, recovery files of a length that fits), and reads back the same once
// written out again.
#include "core/recovery/erasure_code.h"
#include "core/series/recovery_layout.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "tests/support/series_checksums_of.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

using namespace kestrova;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool isHash(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void checkLayout(const RecoveryLayout& layout, const SeriesRecord& series) {
    check(layout.splitFiles == static_cast<std::int64_t>(series.fileLengths.size()));
    check(layout.recoveryFiles >= 1 && layout.recoveryFiles <= kMaxRecoveryFiles);
    check(layout.groups >= 1 && layout.groups <= layout.splitFiles);
    std::int64_t members = 0;
    for (std::int64_t g = 0; g < layout.groups; ++g) {
        check(layout.GroupSize(g) >= 1 &&
              layout.GroupSize(g) + layout.recoveryFiles <= ErasureCode::kMaxShards);
        members += layout.GroupSize(g);
    }
    check(members == layout.splitFiles);
    for (const std::int64_t length : series.fileLengths)
        check(length <= layout.shardSize);
    check(layout.shardSize <= std::numeric_limits<std::int64_t>::max() / layout.groups);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* baseName : {"movie.avi", "a\\b", "m"}) {
        SeriesChecksums series;
        if (ReadSeriesChecksums(text, baseName, "f.sha256", series)) continue;
        std::optional<RecoveryRecord> read;
        if (const auto why = ReadRecoveryRecord(text, series, "f.sha256", read)) {
            check(why->starts_with("The recovery files in 'f.sha256' can not be used: ") && !read);
            continue;
        }
        if (!read) continue;
        check(series.record && series.record->complete);
        checkLayout(read->layout, *series.record);
        check(static_cast<int>(read->fileHashes.size()) == read->layout.recoveryFiles);
        for (const std::string& hash : read->fileHashes)
            check(isHash(hash));

        // Written out again, after the series' own lines, it reads back the same.
        const std::string again =
            ChecksumFileText(*series.record) + RecoveryRecordText(*read, series.record->sourceName);
        SeriesChecksums seriesAgain;
        check(!ReadSeriesChecksums(again, baseName, "f.sha256", seriesAgain));
        std::optional<RecoveryRecord> readAgain;
        check(!ReadRecoveryRecord(again, seriesAgain, "f.sha256", readAgain));
        check(readAgain && readAgain->layout == read->layout &&
              readAgain->fileHashes == read->fileHashes);
    }
    return 0;
}
