// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The formats of the check file beside a series (NAME.sha256, NAME.md5, NAME.crc):
// what each one is and its reader, one file a format (sha256_check_file.cpp, ...),
// and the one table of them. Adding a format is a new reader and a row of the
// table; nothing else knows the formats apart.
#pragma once

#include "core/platform/digest.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrova {

// What a check file says about its series.
struct SeriesCheck {
    SeriesChecksums checks; // split files' and whole file's digests, a split's record
    std::optional<std::int64_t> listedTotal; // the joined file's length, from a .crc file
    std::string wholeName;                   // the joined file's name as the check file gives it
};

// How messages call a check file: one of checksum lines, or another tool's file
// that holds none.
inline constexpr const char* kChecksumFileNoun = "The checksum file";
inline constexpr const char* kCheckFileNoun = "The check file";

// Reads a check file's text for the series `naming` into `out` (emptied first).
// Returns why the text cannot be used, as the end of a sentence about the file
// ("line 3 is not a SHA-256 checksum line"), or nothing.
using CheckFileReader = std::optional<std::string>(const std::string& text, const SeriesNaming& naming,
                                                   SeriesCheck& out);

struct CheckFormat {
    const char* extension; // of the file: ".sha256"
    Digest::Kind kind;     // of its digests
    const char* noun;      // how messages call the file
    CheckFileReader* read;
};

// The formats, in the order a series' check file is looked for.
std::span<const CheckFormat> CheckFormats();

// The format whose extension ends `path`, or nothing.
const CheckFormat* CheckFormatNamed(const std::string& path);

// The first format whose digests are of `kind`, for a check file known by its
// digests alone.
const CheckFormat& CheckFormatOf(Digest::Kind kind);

// "<noun> '<fileName>' can not be used: <why>."
std::string UnusableCheckFile(const char* noun, const std::string& fileName, const std::string& why);

// Reads the text of the check file `fileName` in `format` for the series `naming`:
// one too large for any series is refused. Returns why it cannot be used, naming
// the file, or fills `out`.
std::optional<std::string> ReadCheckText(const CheckFormat& format, const std::string& text,
                                         const SeriesNaming& naming, const std::string& fileName,
                                         SeriesCheck& out);

// The readers, one a file: sha256_check_file.cpp (the series' own, with the
// split's record), md5_check_file.cpp, crc_check_file.cpp.
CheckFileReader ReadSha256CheckFile, ReadMd5CheckFile, ReadCrcCheckFile;

} // namespace kestrova
