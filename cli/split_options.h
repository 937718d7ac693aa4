// The two split options whose text kestrova-cli reads before the engine does:
// --size with its unit spelt the usual ways, and --count beyond any split.
#pragma once

#include <optional>
#include <string>

namespace kestrova {

struct SizeOption {
    std::string number; // the text before the unit, checked by split planning
    std::string unit;   // "KB", "MB" or "GB"
};

// "100MB" gives "100" and "MB". The unit is K, KB or KiB (and the same with M
// and G), in any case, all meaning powers of 1024 as the windows use them.
// Returns nothing when the text ends in no such unit.
std::optional<SizeOption> ReadSizeOption(const std::string& text);

// The refusal for a count of split files too long to be taken as a number
// exactly (more than 15 digits); nothing for other texts,
// which split planning checks.
std::optional<std::string> CountBeyondReach(const std::string& countText);

} // namespace kestrova
