// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/series_naming.h"

#include "core/platform/file_io.h"

#include <charconv>

namespace kestrova {

namespace {

// Converts between positions in a series and split file names, and works out from a path and the
// files on disk which numbering a series uses. RecogniseSeries builds the SeriesNaming; its
// FileName and PositionOf then both go through IndexText, so that writing and matching names
// follow one rule.
int minimumWidth(Numbering numbering) { return numbering == Numbering::FourDigits ? 4 : 3; }

// The digits after the last ".", when they are all there is after it.
std::optional<std::string> numericExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "/d.001/film" has no extension here, nor
    // has a name that ends in its dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size()) return std::nullopt;
    const std::string digits = path.substr(dot + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return digits;
}

bool present(const std::string& path) { return IdentityOf(path).has_value(); }

} // namespace

std::string IndexText(Numbering numbering, std::int64_t index) {
    std::string text = std::to_string(index);
    const auto width = static_cast<std::size_t>(minimumWidth(numbering));
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::string PartIndexText(std::int64_t index) { return IndexText(Numbering::FourDigits, index); }

std::string SplitFilesAre(const SeriesNaming& naming, std::int64_t from, std::int64_t to) {
    // `to` is exclusive, so a difference of 1 means a single file.
    return to - from == 1 ? "Split file '" + naming.FileName(from) + "' is"
                          : "Split files '" + naming.FileName(from) + "' to '" + naming.FileName(to - 1) + "' are";
}

std::string PartialJoinedName(const std::string& outputPath) { return outputPath + ".partial"; }

SeriesNaming::SeriesNaming(std::string base, Numbering numbering, std::int64_t first)
    : base_(std::move(base)), numbering_(numbering), first_(first) {}

std::string SeriesNaming::entryBase() const { return EntryName(base_); }

std::string SeriesNaming::FileName(std::int64_t position) const {
    // With first_ 1 and three digits, position 0 gives ".001".
    return base_ + "." + IndexText(numbering_, first_ + position);
}

std::optional<std::int64_t> SeriesNaming::PositionOf(const std::string& entryName) const {
    const std::string prefix = entryBase() + ".";
    if (!entryName.starts_with(prefix)) return std::nullopt;
    const std::string digits = entryName.substr(prefix.size());
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Writing the index back must give the same digits, which refuses other spellings: in a
    // three-digit series "0012" parses as 12, but its text is "012". Testing against first_ before
    // subtracting keeps the position from being negative.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        IndexText(numbering_, index) != digits || index < first_ || index - first_ >= kMaxSeriesFiles)
        return std::nullopt;
    return index - first_;
}

std::variant<SeriesNaming, std::string> RecogniseSeries(const std::string& path) {
    const auto digits = numericExtension(path);
    const auto base = ProposedJoinedPath(path);
    // A path such as "/d/.001" leaves only a folder as base, so it is refused.
    if (!digits || digits->size() < 3 || !base || base->empty() || base->back() == '/')
        return "'" + path + "' is not the name of a split file: it should end in an index such as .0000 or .001.";
    const bool fromZero = present(*base + ".000");
    const bool threeDigits = fromZero || present(*base + ".001");
    // Three digits settle the numbering. For longer ones the disk decides: "film.1000" belongs to
    // a three-digit series when film.0000 is absent and film.000 or film.001 is present; otherwise
    // it is four-digit.
    if (digits->size() == 3 || (!present(*base + ".0000") && threeDigits))
        return SeriesNaming(*base, Numbering::ThreeDigits, fromZero ? 0 : 1);
    return SeriesNaming(*base, Numbering::FourDigits, 0);
}

std::optional<std::string> ProposedJoinedPath(const std::string& splitPath) {
    if (!numericExtension(splitPath)) return std::nullopt;
    // The check above ensures that there is a dot to cut at.
    return splitPath.substr(0, splitPath.rfind('.'));
}

} // namespace kestrova
