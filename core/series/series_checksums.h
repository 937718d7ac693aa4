// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The checksum file of a series, NAME.sha256 beside its split files: in the
// format of coreutils' sha256sum (one "<hash>  <name>" line a file), so that
// `sha256sum -c` checks the split files, with comment lines that describe the
// series as the split wrote it. The reader also takes a plain sha256sum file.
// The formats of check files are read in formats/, one file each.
#pragma once

#include "core/platform/digest.h"
#include "core/series/formats/checksum_lines.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// The first line of a checksum file that a split wrote.
inline constexpr const char* kSeriesMarker = "# Kestrova series checksums, format 1";

// A checksum file larger than this is refused: it would list far more than a
// series of split files.
inline constexpr std::size_t kMaxChecksumFileBytes = 16 << 20;

// The checksum file of the split files named `partBaseName` + "." + index.
std::string ChecksumFileName(const std::string& partBaseName);

// What a split records about its series.
struct SeriesRecord {
    std::string sourceName;  // the source's file name; the split files are named after it
    Numbering numbering = Numbering::FourDigits;
    std::int64_t firstIndex = 0; // the first split file's index
    std::int64_t sourceLength = 0;
    std::vector<std::int64_t> fileLengths; // one a split file, in index order
    bool complete = false;                 // every split file was written
    std::vector<std::string> fileHashes;   // SHA-256 of each split file, when complete
    std::string sourceHash;                // SHA-256 of the whole source, when complete
};

// The text of the checksum file for the record.
std::string ChecksumFileText(const SeriesRecord& record);

// True when the text starts as a checksum file that a split wrote, with Unix or
// Windows line ends, with or without a UTF-8 byte-order mark before it.
bool WrittenBySplit(const std::string& text);

// What a checksum file says about the series of split files named
// `baseName` + "." + index (baseName: a file name without its folder).
struct SeriesChecksums {
    std::optional<SeriesRecord> record;             // present when a split wrote the file
    std::map<std::int64_t, std::string> fileHashes; // by split file index
    std::vector<std::string> wholeHashes;           // for the whole file (the source, or the joined file)
    std::vector<std::string> otherLines;            // "line N: NAME" for lines that name other files
};

// Reads a checksum file's text (in sha256sum's format, or md5sum's for Md5: the
// check file format whose digests are of `kind`) for the series `naming`;
// fileHashes are keyed by position in the series. A line is matched only against
// the names of the series' split files and of the whole file, never taken as a
// path. Returns why the text cannot be used (naming `fileName`), or fills `out`.
std::optional<std::string> ReadSeriesChecksums(const std::string& text, const SeriesNaming& naming,
                                               const std::string& fileName, SeriesChecksums& out,
                                               Digest::Kind kind = Digest::Kind::Sha256);

// What the check file that several file managers write beside a series
// (NAME.crc, lines "filename=", "size=", "crc32=") records of the joined file.
struct CrcRecord {
    std::string fileName;
    std::int64_t length = 0;
    std::string crc32; // eight lower-case hex digits
};

// Reads a .crc file's text for the series `baseName` + ".001", ...: one that
// gives the name `baseName`, or the name of the file that was split, when that
// starts with `baseName` and a dot ("film.mkv" for "film"), not a split file's name.
// Returns why it cannot be used (naming `fileName`), or fills `out`.
std::optional<std::string> ReadCrcFile(const std::string& text, const std::string& baseName,
                                       const std::string& fileName, CrcRecord& out);

} // namespace kestrova
