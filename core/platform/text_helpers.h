// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Small text functions shared by the engine and the windows: size texts, the
// integer check for typed numbers, path pieces, split-file index texts and the
// date line. None touches a file or a window.
#pragma once

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace kestrova {

// A byte count as a short text with its unit and no blank: 1536 gives "1.5KB".
std::string SpaceValue(double sVal);

// True when the text holds no "." (the empty text included); nothing else is tested.
bool chkint(const std::string& chkinttemp);

// The text after the last "\" or "/". Throws std::invalid_argument when there is
// none, std::overflow_error for a text longer than 32767 characters.
std::string fGetFileNameFromPath(const std::string& sPath);

// The path up to and including its last separator; fails as fGetFileNameFromPath.
std::string DirectoryPart(const std::string& path);

// The text after the last "." of the last path component, or "" when it has none.
// Throws std::overflow_error for a text longer than 32767 characters.
std::string Extension(const std::string& strFilename);


// "Tuesday, 28 March 2006" for the given local date, in the user's language.
std::string DateCaption(const std::tm& date);
// The same for today.
std::string DateCaption();

// A number in its shortest decimal form: no trailing zeros, no grouping, "." as the point.
std::string NumberText(double value);

// Names for a sentence, as given (quoted or not): "a", "a and b", "a, b and c";
// of more than `most`, the first `most` and then " and N more".
std::string NamesListed(const std::vector<std::string>& names,
                        std::size_t most = std::numeric_limits<std::size_t>::max());

// Rounds to the nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
std::int64_t RoundHalfEven(double value);

} // namespace kestrova
