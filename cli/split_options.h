// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The option values kestrova-cli reads before the engine does: --size with its
// unit spelt the usual ways, --count beyond any split, --speed (split and join)
// in any case, and --recovery (split and repair).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kestrova {

struct SizeOption {
    std::string number; // the digits before the unit, for split planning
    std::string unit;   // "KB", "MB" or "GB"
};

// "100MB" gives "100" and "MB". Read as split -b reads a size: white space before
// the number is skipped, then come the digits and the unit, and nothing after
// them. The unit is K, KB or KiB (and the same with M and G), in any case, all
// meaning powers of 1024 as the windows use them. Returns why any other text is
// no size: split planning's own text where one fits (empty, not whole, zero).
std::variant<SizeOption, std::string> ReadSizeOption(const std::string& text);

// The refusal for a count of split files too long to be taken as a number
// exactly (more than 15 digits); nothing for other texts,
// which split planning checks.
std::optional<std::string> CountBeyondReach(const std::string& countText);

// The number of recovery files a --recovery text asks for, 1 to
// kMaxRecoveryFiles, or the usage error for any other text.
std::variant<int, std::string> ReadRecoveryOption(const std::string& text);

// The copy buffer for a --speed text, 1x to 5x in either case; 0 for any other.
std::int32_t SpeedOption(const std::string& text);

} // namespace kestrova
