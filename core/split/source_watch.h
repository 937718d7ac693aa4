// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Whether the file being split stays as it was: the split copies its bytes with
// the kernel and digests them separately, so both must have read one state of it.
#pragma once

#include <cstdint>
#include <string>

namespace kestrova {

// Which file a name gives, its length and its two times (contents and inode).
struct SourceState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t length = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const SourceState&) const = default;
};

// How a watched file differs from its first state.
enum class SourceChange { None, Gone, Shorter, Changed };

class SourceWatch {
public:
    // Notes the state of the file at `path` (links followed). A file written within
    // the clock's last tick is waited for (briefly) until a later write would show
    // in its times. Throws FileError when the file cannot be measured.
    explicit SourceWatch(std::string path);

    // The state first noted.
    const SourceState& first() const { return first_; }
    // How the file at the path differs from the state first noted, now.
    SourceChange Check() const;

private:
    std::string path_;
    SourceState first_;
};

} // namespace kestrova
