// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/split_options.h"

#include "core/copy/block_copy.h"
#include "core/platform/text_helpers.h"
#include "core/series/recovery_layout.h"
#include "core/split/split_planning.h"

#include <algorithm>
#include <cctype>

namespace kestrova {

namespace {

// Turns option texts into values for the split, or into the message that says why not.
// ReadSizeOption and ReadRecoveryOption return a variant whose string alternative is that message,
// while CountBeyondReach returns only a refusal or nothing. SpeedOption leaves the decision to
// SpeedBufferSize and only evens out the case. None of them prints or keeps anything.
std::string upperCase(std::string text) {
    // The lambda takes an unsigned char because toupper is undefined for negative values other
    // than EOF, which a plain char outside ASCII can be. SpeedOption does the same for tolower.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::variant<SizeOption, std::string> ReadSizeOption(const std::string& text) {
    // White space as strtoumax skips it, which split -b uses.
    const auto numberAt = std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size());
    // For " 100mb" numberAt is 1 and unitAt 4, giving "100" and "MB". In a text of white space
    // alone both are at the end, and number and unit are empty.
    const auto unitAt = std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(numberAt),
                                         text.end(), isDigit) -
                        text.begin();
    const std::string number = text.substr(numberAt, static_cast<std::size_t>(unitAt) - numberAt);
    const std::string unit = upperCase(text.substr(static_cast<std::size_t>(unitAt)));
    for (const char* known : {"KB", "MB", "GB"}) {
        const std::string letter(1, known[0]);
        // The whole rest of the text must match, so "100MBx" or "100 MB" is no known unit and goes
        // on to the messages below.
        if (unit != letter && unit != known && unit != letter + "IB") continue;
        if (number.empty()) return std::string("Enter size of one split file.");
        // No digit other than 0, so "000" is refused as well.
        if (number.find_first_not_of('0') == std::string::npos)
            return std::string("Split size can not be zero.");
        return SizeOption{number, known};
    }
    if (numberAt == text.size()) return std::string("Enter size of one split file.");
    // Zero is no size in any unit.
    if (unit.empty() && number.find_first_not_of('0') == std::string::npos)
        return std::string("Split size can not be zero.");
    // "1.5GB" gets here because the digits end at the dot, leaving ".5GB" as the unit.
    if (text.find_first_of(".,") != std::string::npos)
        return std::string("Only integer values allowed for split size.");
    return std::string(
        "Give it as a whole number and a unit, K, M or G (or KB, KiB, ...), such as 100MB.");
}

std::optional<std::string> CountBeyondReach(const std::string& countText) {
    // Leading zeros do not count as digits: twenty zeros and a 5 are just "5". A text of blanks
    // and zeros alone is left to split planning.
    const auto first = countText.find_first_not_of(" 0");
    const auto last = countText.find_last_not_of(' ');
    if (first == std::string::npos || first > last) return std::nullopt;
    const std::string digits = countText.substr(first, last - first + 1);
    // A double holds every whole number of up to 15 digits exactly. Longer texts are refused only
    // if they are all digits.
    if (digits.size() <= 15 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Naming the number would print it rounded (as a double), or as "inf".
    return "A split can make at most " + NumberText(kMaxSplitFiles) +
           " split files; this one would make far more. Enter a larger split size or a smaller "
           "number of split files.";
}

std::variant<int, std::string> ReadRecoveryOption(const std::string& text) {
    // The limit of two characters keeps stoi from overflowing. It also means that "05" is read as
    // 5 but "005" is refused.
    if (!text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos) {
        const int number = std::stoi(text);
        // "0", "00" and numbers above the limit fall through to the message below.
        if (number >= 1 && number <= kMaxRecoveryFiles) return number;
    }
    return "--recovery takes a number of recovery files from 1 to " +
           std::to_string(kMaxRecoveryFiles) + ", not '" + text + "'";
}

std::int32_t SpeedOption(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return SpeedBufferSize(lower);
}

} // namespace kestrova
