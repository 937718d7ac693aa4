// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The lines of coreutils' sha256sum and md5sum, written and read: one a file,
// plain ("HASH  NAME", "HASH *NAME") or tagged ("SHA256 (NAME) = HASH"), a name
// with a backslash or a line break escaped after a leading backslash. The
// series' checksum file and an md5sum file are both made of them.
#pragma once

#include "core/platform/digest.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrova {

struct SeriesChecksums;

// The name as sha256sum starts a line of its output with it: unchanged, or, when
// it holds a backslash or a line break, escaped ("\\", "\n", "\r") after a
// leading backslash.
std::string EscapedLineName(const std::string& name);

// The line sha256sum writes for the file `name` with this hash, line end included.
std::string ChecksumLineText(const std::string& hash, const std::string& name);

// One line of sha256sum's (or md5sum's) output, plain ("HASH  NAME", "HASH *NAME")
// or tagged ("SHA256 (NAME) = HASH"): the hash in lower case and the name
// unescaped, without a leading "./". Nothing when the line is not one.
struct ChecksumLine {
    std::string hash;
    std::string name;
};
std::optional<ChecksumLine> ReadChecksumLine(const std::string& line, Digest::Kind kind = Digest::Kind::Sha256);

// The name with its backslashes and line breaks escaped ("\\", "\n", "\r"), as
// sha256sum writes it after a line's leading backslash.
std::string EscapedName(const std::string& name);

// The name that `text` escapes as EscapedName does; nothing for an escape it
// never writes.
std::optional<std::string> UnescapedName(const std::string& text);

// Reads the `kind` checksum lines of a check file's text for the series `naming`
// into `out` (emptied first): a line is matched only against the names of the
// series' split files and of the whole file, never taken as a path. Comment lines
// go to `comment` when given, with their number; it returns why one cannot be
// used. Returns why the text cannot be used ("line 3 is not a SHA-256 checksum
// line"), or nothing.
using CommentReader = std::function<std::optional<std::string>(const std::string& line, std::int64_t number)>;
std::optional<std::string> ReadChecksumLines(const std::string& text, const SeriesNaming& naming,
                                             Digest::Kind kind, SeriesChecksums& out,
                                             const CommentReader& comment = nullptr);

} // namespace kestrova
