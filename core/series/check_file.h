// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The check file of a series (NAME.sha256, NAME.md5 or NAME.crc beside its split
// files): which one a series has, reading it, and what it says about the split
// files present. The join and the check of a series both go through these, so
// that they find and judge a series alike.
#pragma once

#include "core/platform/digest.h"
#include "core/series/formats/check_format.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

struct CheckFile {
    std::string path;
    Digest::Kind kind = Digest::Kind::Sha256; // of its digests, told by its extension
    // How it is read and how messages call it, told by its extension (or, for a
    // file of another name, by its kind of digest).
    const CheckFormat& format() const;
};

// The check file of the series, looked for beside its split files in this order:
// BASE.sha256, BASE.md5, BASE.crc (anything of that name counts, so that one that
// cannot be read is refused, not passed over). Nothing when the series has none.
std::optional<CheckFile> FindCheckFile(const SeriesNaming& naming);

// The check file at `path`, known by its extension (.sha256, .md5, .crc), and the
// base of its series ("d/film" for "d/film.crc"); nothing for any other name.
std::optional<CheckFile> CheckFileNamed(const std::string& path, std::string& base);

// The series beside the check file whose base is `base`: numbered as
// RecogniseSeries finds it from the split files present, or, when none is there,
// as the check file names them.
SeriesNaming SeriesOfCheckFile(const CheckFile& file, const std::string& base);

// SeriesCheck, what a check file says about its series: formats/check_format.h.

// Reads the check file of the series `naming`. Returns why it cannot be used (it
// cannot be read, is not a check file, describes another file, or lists no file of
// the series and so checks nothing), naming the file; or fills `out`, and
// `text` with the file's text when asked.
std::optional<std::string> ReadCheckFile(const CheckFile& file, const SeriesNaming& naming,
                                         SeriesCheck& out, std::string* text = nullptr);

// "The split of 'NAME' did not complete: K of N split files were written.", K
// counting the split files present with the length the record gives them, so that
// the files of an older series of that name are not counted.
std::string IncompleteSplitMessage(const SeriesRecord& record, const SeriesNaming& naming);

// The positions from `from` on of the series' split files that exist, in order.
std::vector<std::int64_t> SplitFilesFrom(const SeriesNaming& naming, std::int64_t from);

// The positions of split files that exist but that a check file without a
// record does not list, after the last one it lists; none when it lists no split
// file (the whole file is then checked) or has a record (which says how many
// split files the series has: a higher one is left over from an older series).
std::vector<std::int64_t> UnlistedSplitFiles(const SeriesNaming& naming,
                                             const SeriesChecksums& checks);

} // namespace kestrova
