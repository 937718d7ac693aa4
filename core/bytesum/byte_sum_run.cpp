// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/bytesum/byte_sum_run.h"

#include "core/bytesum/file_sums.h"
#include "core/platform/file_io.h"
#include "core/platform/target_checks.h"

#include <exception>
#include <vector>

namespace kestrova {

// Sums files through SumFiles and turns the totals into text to show. ByteSum passes a file's
// failure on as an exception, while RunChecksum puts the failures of two files into its outcome:
// it refuses unusable paths first, sums both files in one call, and looks for a stop before it
// reads the results, because a stopped run has neither sums nor errors.
std::uint64_t ByteSum(const std::string& path) {
    const FileSum result = SumFiles({path}, DefaultSumLayout()).front();
    if (result.error) std::rethrow_exception(result.error);
    return *result.sum;
}

std::string ChecksumText(std::uint64_t sum) {
    const std::string text = std::to_string(sum);
    // 1234567890 becomes "2345678", while 999999999 is still shown whole.
    return sum > 999999999 ? text.substr(1, 7) : text;
}

ChecksumOutcome RunChecksum(const std::string& firstPath, const std::string& secondPath,
                            std::stop_token stop) {
    static const char* const kFailed = "File not found or some unexpected error.";
    ChecksumOutcome outcome;
    // Set ahead of the path checks so that each early return among them counts as refused; cleared
    // once they have passed.
    outcome.Refused = true;
    if (firstPath.empty()) {
        outcome.MessageText = "Enter the name of the first file.";
        return outcome;
    }
    if (secondPath.empty()) {
        outcome.MessageText = "Enter the name of the second file.";
        return outcome;
    }
    for (const std::string& path : {firstPath, secondPath}) {
        if (auto why = SpecialFileRefusal("File", path)) {
            outcome.MessageText = std::move(why);
            return outcome;
        }
    }
    outcome.Refused = false;
    std::vector<FileSum> sums;
    try {
        sums = SumFiles({firstPath, secondPath}, DefaultSumLayout(), stop);
    } catch (const std::exception&) {
        // Out of memory before either file was summed: neither text is known.
        outcome.MessageText = kFailed;
        return outcome;
    }
    if (stop.stop_requested()) {
        outcome.Stopped = true;
        return outcome;
    }
    // Which file failed shows in which texts are present; the message is the same.
    if (sums[0].sum) outcome.FirstText = ChecksumText(*sums[0].sum);
    if (sums[0].sum && sums[1].sum) outcome.SecondText = ChecksumText(*sums[1].sum);
    if (outcome.SecondText) return outcome;
    outcome.MessageText = kFailed;
    // A first text means the first file was summed, so the failure is the second file's; otherwise
    // it is the first's.
    const std::exception_ptr& failure = sums[outcome.FirstText ? 1 : 0].error;
    // Rethrowing a null exception_ptr is undefined, so the general message stands alone here.
    if (!failure) return outcome;
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& e) {
        outcome.Reason = e.what();
        outcome.NotOpened = e.action() == "open";
    } catch (const std::exception& e) {
        outcome.Reason = e.what();
    }
    return outcome;
}

} // namespace kestrova
