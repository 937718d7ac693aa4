// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/series_checksums.h"

#include "core/series/formats/check_format.h"

namespace kestrova {

// Read by the reader of the check file format of those digests (formats/).
std::optional<std::string> ReadSeriesChecksums(const std::string& text, const SeriesNaming& naming,
                                               const std::string& fileName, SeriesChecksums& out,
                                               Digest::Kind kind) {
    SeriesCheck check;
    auto why = ReadCheckText(CheckFormatOf(kind), text, naming, fileName, check);
    out = std::move(check.checks);
    return why;
}

} // namespace kestrova
