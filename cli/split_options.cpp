#include "cli/split_options.h"

#include "core/split_planning.h"
#include "core/text_helpers.h"

#include <algorithm>
#include <cctype>

namespace kestrova {

std::optional<SizeOption> ReadSizeOption(const std::string& text) {
    const auto unitAt =
        text.find_last_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + 1;
    std::string unit = text.substr(unitAt);
    std::transform(unit.begin(), unit.end(), unit.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* known : {"KB", "MB", "GB"}) {
        const std::string letter(1, known[0]);
        if (unit == letter || unit == known || unit == letter + "IB")
            return SizeOption{text.substr(0, unitAt), known};
    }
    return std::nullopt;
}

std::optional<std::string> CountBeyondReach(const std::string& countText) {
    const auto first = countText.find_first_not_of(" 0");
    const auto last = countText.find_last_not_of(' ');
    if (first == std::string::npos || first > last) return std::nullopt;
    const std::string digits = countText.substr(first, last - first + 1);
    if (digits.size() <= 15 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // Naming the number would print it rounded (as a double), or as "inf".
    return "A split can make at most " + NumberText(kMaxSplitFiles) +
           " split files; this one would make far more. Enter a larger split size or a smaller "
           "number of split files.";
}

} // namespace kestrova
