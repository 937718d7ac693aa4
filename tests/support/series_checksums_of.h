// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A shorter way for tests to read a checksum file's text: for the series
// `baseName` + ".0000", ... in sha256sum's format.
#pragma once

#include "core/series/series_checksums.h"

namespace kestrova {

inline std::optional<std::string> ReadSeriesChecksums(const std::string& text, const std::string& baseName,
                                                      const std::string& fileName, SeriesChecksums& out) {
    return ReadSeriesChecksums(text, SeriesNaming(baseName, Numbering::FourDigits, 0), fileName, out);
}

} // namespace kestrova
