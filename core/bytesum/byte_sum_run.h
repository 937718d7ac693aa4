// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The byte-sum checksum: the sum of the values of all bytes of a file, shown as
// a short text so that two files can be compared by eye.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrova {

// The sum of all byte values (0 to 255) of the file, each byte read once, in
// ranges on every core (see SumFiles). Throws FileError when the file cannot be
// opened or read. A file that grows or shrinks meanwhile gives the sum of the
// bytes met up to where its end was found.
std::uint64_t ByteSum(const std::string& path);

// The sum in decimal; above 999,999,999 only its 2nd to 8th digits.
std::string ChecksumText(std::uint64_t sum);

struct ChecksumOutcome {
    std::optional<std::string> FirstText;
    std::optional<std::string> SecondText;
    std::optional<std::string> MessageText; // present when the run stopped early
    bool Refused = false; // the inputs were refused before any file was read
    bool Stopped = false; // given up at the caller's request: nothing to show
    // With the general message "File not found or some unexpected error.": the
    // failure behind it as the system worded it ("cannot open 'x': No such file
    // or directory"), for a host that can show more than the message, and whether
    // the file could not even be opened (a missing file, one not permitted).
    std::string Reason;
    bool NotOpened = false;
};

// Sums both files, stopping at the first empty path or failure: an empty path,
// or a path to something that is not a regular file (a device has no end), gives
// only its message and counts as refused; a first file that fails, only the failure message; a
// second file that fails, the first file's text and the failure message. Both
// files are summed at once on every core, the first file's ranges first. Once
// `stop` is requested the reading ends soon, with neither text nor message.
ChecksumOutcome RunChecksum(const std::string& firstPath, const std::string& secondPath,
                            std::stop_token stop = {});

} // namespace kestrova
