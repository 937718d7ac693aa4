// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/text_helpers.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace kestrova {

// Positions in these texts were once counted in a signed 16-bit integer.
static constexpr std::size_t kMaxTextPositions = 32767;

static void checkPositions(const std::string& text) {
    if (text.size() > kMaxTextPositions) throw std::overflow_error("text longer than 32767 characters");
}

static bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string NumberText(double value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string text = buf;
    // "%.2f" leaves a point in a finite number, so the trimming stops there at the latest:
    // "100.00" becomes "100." and then "100", not "1".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    // A small negative such as -0.001 prints as "-0.00", which the trimming leaves as "-0".
    if (text == "-0") text = "0";
    return text;
}

std::string SpaceValue(double sVal) {
    static const char* const units[] = {"Byte", "KB", "MB", "GB", "TB", "QB"};
    double x = std::trunc(sVal);
    int n = 0;
    // Exactly 1024 stays in its unit, giving "1024Byte". Rounding comes after this loop, so
    // 1048575 gives "1024KB" rather than "1MB".
    while (x > 1024) {
        x /= 1024;
        ++n;
    }
    x = std::round(x * 100) / 100; // halves away from zero
    // Past the last unit the number stands alone, which keeps the index inside the table.
    return NumberText(x) + (n < 6 ? units[n] : "");
}

bool chkint(const std::string& chkinttemp) { return chkinttemp.find('.') == std::string::npos; }

std::string fGetFileNameFromPath(const std::string& sPath) {
    checkPositions(sPath);
    // `i` is one past the character tested, so the unsigned counter ends at 0 without wrapping,
    // and a trailing separator gives "".
    for (std::size_t i = sPath.size(); i > 0; --i) {
        if (isSeparator(sPath[i - 1])) return sPath.substr(i);
    }
    throw std::invalid_argument("path has no separator: '" + sPath + "'");
}

std::string DirectoryPart(const std::string& path) {
    return path.substr(0, path.size() - fGetFileNameFromPath(path).size());
}

std::string Extension(const std::string& strFilename) {
    checkPositions(strFilename);
    for (std::size_t i = strFilename.size(); i > 0; --i) {
        char c = strFilename[i - 1];
        if (c == '.') return strFilename.substr(i);
        // A dot in a folder's name doesn't count: "/a.d/file" has no extension.
        if (isSeparator(c)) break;
    }
    return "";
}


std::string DateCaption(const std::tm& date) {
    std::ostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // The user's locale is not installed: English names are the fallback.
    }
    // The day goes out as a plain number because %d would pad it to "05".
    out << std::put_time(&date, "%A, ") << date.tm_mday << std::put_time(&date, " %B %Y");
    return out.str();
}

std::string DateCaption() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DateCaption(local);
}

std::int64_t RoundHalfEven(double value) {
    // Written as a negation so that NaN, which fails both comparisons, throws too instead of
    // reaching the cast.
    if (!(value > -9.2233720368547758e18 && value < 9.2233720368547758e18))
        throw std::overflow_error("number out of the 64-bit range");
    double whole = std::floor(value);
    double fraction = value - whole;
    // fmod keeps the sign, hence the test against 0: -2.5 has floor -3 and remainder -1, and goes
    // up to -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2) != 0)) whole += 1;
    return static_cast<std::int64_t>(whole);
}

std::string NamesListed(const std::vector<std::string>& names, std::size_t most) {
    const std::size_t shown = std::min(names.size(), most);
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        // " and " precedes the last name only when none is left out; otherwise the count takes it:
        // "a, b and 1 more".
        if (i > 0) text += i + 1 == shown && shown == names.size() ? " and " : ", ";
        text += names[i];
    }
    if (shown < names.size()) text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

} // namespace kestrova
