// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/progress_meter.h"

#include "core/platform/text_helpers.h"

#include <algorithm>
#include <cstdio>

namespace kestrova {

// Keeps the latest counts of a run and turns them into a line of text, at most one per
// kRedrawInterval except for the last split file. FileDone and Bytes store what they are given
// before asking due whether to draw, and they share lastDrawn_, so a line from one holds back the
// other. fields builds the parts from the stored state and FitColumns leaves out those at the end
// that do not fit. The caller supplies the time.
ProgressMeter::ProgressMeter(Clock::time_point start, std::int64_t fileCount)
    : start_(start), fileCount_(fileCount) {}

bool ProgressMeter::due(Clock::time_point now) const {
    // lastDrawn_ is empty until a line was drawn, so the first call is due at once.
    return !lastDrawn_ || now - *lastDrawn_ >= kRedrawInterval;
}

std::optional<std::string> ProgressMeter::FileDone(const std::string& countText, int percent,
                                                   Clock::time_point now, std::size_t columns) {
    long long done = 0, count = 0;
    // Read into locals first: a text such as "3/" yields one number only and leaves the earlier
    // counts as they were.
    if (std::sscanf(countText.c_str(), "%lld/%lld", &done, &count) == 2) {
        filesDone_ = done;
        fileCount_ = count;
    }
    filePercent_ = percent;
    // The last split file is drawn whatever the interval, or the line could stop short of the
    // final count.
    if (!due(now) && filesDone_ != fileCount_) return std::nullopt;
    lastDrawn_ = now;
    return FitColumns(fields(now), columns);
}

std::optional<std::string> ProgressMeter::Bytes(const ByteProgress& progress, Clock::time_point now,
                                                std::size_t columns) {
    bytes_ = progress;
    if (!due(now)) return std::nullopt;
    lastDrawn_ = now;
    return FitColumns(fields(now), columns);
}

std::vector<std::string> ProgressMeter::fields(Clock::time_point now) const {
    const std::string count = fileCount_ > 0 ? "/" + std::to_string(fileCount_) : "";
    // This also keeps a zero length out of the division for the percent below.
    if (!bytes_ || bytes_->runLength <= 0) {
        // Only whole split files are known: what the run reported.
        return {std::to_string(filesDone_) + count, std::to_string(filePercent_) + "%"};
    }
    // The split file under way, or the last one once all are done.
    const std::int64_t current =
        fileCount_ > 0 ? std::min(filesDone_ + 1, fileCount_) : filesDone_ + 1;
    const ByteProgress& b = *bytes_;
    // The percent is rounded down: 999 of 1000 bytes show as 99%, and 100% appears only once
    // runDone reaches runLength.
    std::vector<std::string> shown{std::to_string(current) + count,
                                   std::to_string(b.runDone * 100 / b.runLength) + "%",
                                   SpaceValue(static_cast<double>(b.runDone)) + " of " +
                                       SpaceValue(static_cast<double>(b.runLength))};
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // A rate over a very short time would jump about, and one of zero could not be divided by.
    if (seconds >= 0.5 && b.runDone > 0) {
        // The average since start_, not the current speed: 300 of 1000 bytes after 3 seconds give
        // 100 a second and 7 seconds left.
        const double rate = static_cast<double>(b.runDone) / seconds;
        const auto left =
            static_cast<std::int64_t>(static_cast<double>(b.runLength - b.runDone) / rate + 0.5);
        shown.push_back(SpaceValue(rate) + "/s");
        shown.push_back(DurationText(left) + " left");
    }
    return shown;
}

std::string FitColumns(const std::vector<std::string>& fields, std::size_t columns) {
    // A width of 1 leaves no room, so the result is empty.
    const std::size_t room = columns == 0 ? std::string::npos : columns - 1;
    std::string text;
    for (const std::string& field : fields) {
        const std::string longer = text.empty() ? field : text + " " + field;
        // Stops at the first field that does not fit, even if a later one would. With 10 columns
        // there is room for 9: "3/12 40%" takes 8 and the next field is left out.
        if (longer.size() > room) break;
        text = longer;
    }
    return text;
}

// Hours are the largest unit and do not roll over into days: 90000 seconds give "25:00:00".
std::string DurationText(std::int64_t seconds) {
    char buf[32];
    if (seconds < 60)
        std::snprintf(buf, sizeof buf, "%llds", static_cast<long long>(seconds));
    else if (seconds < 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
    return buf;
}

} // namespace kestrova
