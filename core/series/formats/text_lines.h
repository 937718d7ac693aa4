// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The text of a check file as any system may have saved it, line by line, and the
// small fields its lines hold. Every reader of a check file goes through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The text without the UTF-8 byte-order mark that some editors put before it.
std::string_view WithoutByteOrderMark(std::string_view text);

// The lines of a text, numbered from 1: a byte-order mark before the first is
// skipped, and a line ends at "\n" or "\r\n" (the last one may have no end). The
// text must outlive the reading.
//
//     TextLines lines(text);
//     for (std::string line; lines.Next(line);) ... lines.Number() ...
class TextLines {
public:
    explicit TextLines(std::string_view text);
    // Puts the next line, without its end, in `line`; false after the last one.
    bool Next(std::string& line);
    // The number of the line that Next gave last.
    std::int64_t Number() const { return number_; }

private:
    std::string_view text_;
    std::size_t start_ = 0;
    std::int64_t number_ = 0;
};

// True when `text` is `length` hex digits, in either case.
bool IsHex(const std::string& text, std::size_t length);

// The text with A to Z in lower case.
std::string LowerCase(std::string text);

// The decimal number that `text` is, digits alone, or nothing (none, or too large).
std::optional<std::int64_t> DecimalNumber(const std::string& text);

} // namespace kestrova
