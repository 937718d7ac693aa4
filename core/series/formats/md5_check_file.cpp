// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// NAME.md5 as md5sum writes it, plain or tagged ("MD5 (NAME) = HASH"), for the
// split files, the joined file or both. This is where such a file is read.
#include "core/series/formats/check_format.h"
#include "core/series/formats/checksum_lines.h"

namespace kestrova {

std::optional<std::string> ReadMd5CheckFile(const std::string& text, const SeriesNaming& naming, SeriesCheck& out) {
    // Comment lines are md5sum's own, or a person's: none records a series.
    if (auto why = ReadChecksumLines(text, naming, Digest::Kind::Md5, out.checks)) return why;
    out.wholeName = naming.entryBase();
    return std::nullopt;
}

} // namespace kestrova
