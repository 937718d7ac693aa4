// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Paths typed on the command line, turned into what the engine expects (it needs
// a folder part in every path) and back into the spelling the user typed.
#pragma once

#include <optional>
#include <string>

namespace kestrova {

// A bare name means a file in the current folder: "movie.avi" gives
// "./movie.avi". The empty text stays empty, so that it is refused as such.
std::string WithFolder(const std::string& path);

// True when the path names an existing folder (through links too).
bool IsFolder(const std::string& path);

// Where a split of `source` writes its split files, as a Save-to path whose
// folder part is used: an existing folder means into that folder (as the path of
// a file named like the source in it), any other path into its folder. The
// empty text stays empty.
std::string SplitSaveTo(const std::string& typed, const std::string& source);

// The joined file for a join of `firstSplitPath` (a path with a folder part):
// an existing folder means a file in it named after the series ("movie.avi" for
// ".../movie.avi.0000"); any other path is the joined file itself.
std::string JoinOutput(const std::string& firstSplitPath, const std::string& typed);

// Why a split cannot save to the typed --to path: "-" (standard output), one that
// is a device, a FIFO or a socket (through links too), which has no folder part to
// write into, and a link to anything but a folder (a file, or nothing). The path
// itself would be passed over for its folder: /dev/null would mean /dev, and so
// would /dev/stdout, a link, where standard output is a file.
std::optional<std::string> SaveToRefusal(const std::string& typed);

// The message with every quoted path that WithFolder gave a "./" ('./x')
// shown without it ('x'), as the user typed it. `typedDotSlash` is true when
// the user typed a path starting with "./" themselves; the message is then
// left alone, since it cannot tell the two apart.
std::string AsTyped(const std::string& message, bool typedDotSlash);

} // namespace kestrova
