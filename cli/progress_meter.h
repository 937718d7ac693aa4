// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The progress line kestrova-cli keeps redrawing on a terminal: split file k/N,
// percent, bytes done of the total, rate and time left.
#pragma once

#include "core/copy/run_host.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

class ProgressMeter {
  public:
    using Clock = std::chrono::steady_clock;
    // The shortest time between two lines, so that a terminal is not flooded.
    static constexpr std::chrono::milliseconds kRedrawInterval{200};

    // `fileCount` is the number of split files when known beforehand, else 0.
    ProgressMeter(Clock::time_point start, std::int64_t fileCount);

    // A split file is finished; `countText` is the run's "k/N" and `percent` its
    // percent of files. Returns the line to draw, or nothing when one was drawn
    // too recently and this is not the last split file. A line is cut to fit
    // `columns` (0: no limit; see FitColumns).
    std::optional<std::string> FileDone(const std::string& countText, int percent,
                                        Clock::time_point now, std::size_t columns = 0);

    // Bytes moved so far. Returns the line to draw, or nothing when one was drawn
    // too recently.
    std::optional<std::string> Bytes(const ByteProgress& progress, Clock::time_point now,
                                     std::size_t columns = 0);

  private:
    std::vector<std::string> fields(Clock::time_point now) const;
    bool due(Clock::time_point now) const;

    Clock::time_point start_;
    std::optional<Clock::time_point> lastDrawn_;
    std::int64_t filesDone_ = 0;
    std::int64_t fileCount_;
    int filePercent_ = 0;
    std::optional<ByteProgress> bytes_;
};

// The fields joined by blanks, as many of them from the first as fit into one
// column less than `columns` (a terminal written to its last column may wrap the
// line). A field is shown whole or not at all, since a number cut short would
// read as another number. 0 columns means no limit.
std::string FitColumns(const std::vector<std::string>& fields, std::size_t columns);

// A duration in whole seconds as "42s", "3:07" or "1:02:03".
std::string DurationText(std::int64_t seconds);

} // namespace kestrova
