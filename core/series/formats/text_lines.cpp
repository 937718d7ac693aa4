// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/formats/text_lines.h"

#include <algorithm>
#include <charconv>

namespace kestrova {

namespace {

// Turns the text of a check file into lines and checked fields. TextLines holds a view of the text
// and a position that each call of Next moves past one line end, so the lines come in a single
// forward pass.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

TextLines::TextLines(std::string_view text) : text_(WithoutByteOrderMark(text)) {}

bool TextLines::Next(std::string& line) {
    if (start_ >= text_.size()) return false;
    auto end = text_.find('\n', start_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(start_, end - start_);
    // For a last line without an end this lands one past the size, which the test at the top
    // accepts as finished. "a\n" gives one line, with no empty one after it.
    start_ = end + 1;
    if (line.ends_with('\r')) line.pop_back(); // written on another system
    ++number_;
    return true;
}

bool IsHex(const std::string& text, std::size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

std::optional<std::int64_t> DecimalNumber(const std::string& text) {
    std::int64_t value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // A value too large for 64 bits comes back as an error here; leading zeros are accepted.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace kestrova
