// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the split files of a series are named: the rules that the split, the join,
// the check of a series and both front ends share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace kestrova {

// The most split files a series has: a split makes at most this many, a join reads
// back at most this many.
inline constexpr std::int64_t kMaxSeriesFiles = 10000;

enum class Numbering {
    FourDigits,  // NAME.0000, NAME.0001, ...: ours, and coreutils' split -d -a 4
    ThreeDigits, // NAME.001, NAME.002, ... (or from NAME.000), NAME.1000 after NAME.999: archivers, file managers
};

// The index as a split file's extension: zero-filled to four or three digits, wider
// when the number needs it (FourDigits 7 gives "0007", ThreeDigits 1000 "1000").
std::string IndexText(Numbering numbering, std::int64_t index);

// The index zero-filled to at least four digits: 7 gives "0007", 10000 "10000".
std::string PartIndexText(std::int64_t index);

// The name of the unfinished joined file of `outputPath`: movie.avi.partial.
std::string PartialJoinedName(const std::string& outputPath);

// Where the bytes of a split file are: in the file `path`, from `offset` on.
struct ShardSource {
    std::string path;
    std::int64_t offset = 0;
};
// Where the bytes of the split file at `position` (0 = the first) are.
using ShardSources = std::function<ShardSource(std::int64_t position)>;

class SeriesNaming {
public:
    // `base` is the split files' path less "." and the index ("/d/movie.avi"); the
    // first split file has the index `first`.
    SeriesNaming(std::string base, Numbering numbering, std::int64_t first);

    const std::string& base() const { return base_; }
    // The base's name within its folder ("movie.avi").
    std::string entryBase() const;
    Numbering numbering() const { return numbering_; }
    std::int64_t first() const { return first_; }

    // The path of the split file at `position` in the series, 0 being the first.
    std::string FileName(std::int64_t position) const;
    // The position of the split file with this name within the folder (no path),
    // or nothing when the name is not one of the series'.
    std::optional<std::int64_t> PositionOf(const std::string& entryName) const;

private:
    std::string base_;
    Numbering numbering_;
    std::int64_t first_;
};

// The series of the split file at `path`, known by its numeric extension: four
// digits from .0000, or three or more from .001 or .000 (which of them, and
// whether a four-digit .1000 widens a three-digit series, is told by the files
// present). Or the message why `path` is not the name of a split file.
std::variant<SeriesNaming, std::string> RecogniseSeries(const std::string& path);

// The joined file proposed for a split file: its path less "." and its index, or
// nothing when it has no numeric extension.
std::optional<std::string> ProposedJoinedPath(const std::string& splitPath);

// "Split file 'a' is" or "Split files 'a' to 'b' are", for split files `from` to
// `to` - 1 of the series.
std::string SplitFilesAre(const SeriesNaming& naming, std::int64_t from, std::int64_t to);

} // namespace kestrova
