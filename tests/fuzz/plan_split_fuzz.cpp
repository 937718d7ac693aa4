// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary texts to split planning and the text helpers. Besides crashes it
// looks for plans that would lose or repeat a byte: every accepted plan must cut
// its source into 2 to 10000 non-empty ranges that cover it exactly once.
#include "core/platform/text_helpers.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/fuzz/fuzz_folder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

// The input as fields separated by a 0 byte.
std::vector<std::string> fields(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) out.emplace_back();
        else out.back() += static_cast<char>(data[i]);
    }
    out.resize(6);
    return out;
}

void check(bool ok) {
    if (!ok) std::abort();
}

void exerciseTextHelpers(const std::string& text, double value) {
    (void)SpaceValue(value);
    (void)chkint(text);
    (void)Extension(text.substr(0, 40000 < text.size() ? 40000 : text.size()));
    (void)NumberText(value);
    try {
        const std::string name = fGetFileNameFromPath(text);
        check(DirectoryPart(text) + name == text);
    } catch (const std::invalid_argument&) {
        check(text.find_first_of("/\\") == std::string::npos);
    }
}

void checkPlan(const SplitPlan& plan, SplitMode mode) {
    const auto count = static_cast<std::int64_t>(plan.PartCount);
    check(count >= 2 && count <= 10000 && static_cast<double>(count) == plan.PartCount);
    std::int64_t covered = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t start = PartBoundary(plan, i) + 1;
        const std::int64_t end = i + 1 < count ? PartBoundary(plan, i + 1) : static_cast<std::int64_t>(plan.SourceLength);
        check(start == covered + 1 && end >= start);
        if (mode == SplitMode::BySize && i + 1 < count) check(end - start + 1 == static_cast<std::int64_t>(plan.PartSize));
        covered = end;
    }
    check(covered == static_cast<std::int64_t>(plan.SourceLength));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = fields(data, size);
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < 8 && i < size; ++i) raw = raw << 8 | data[i];
    double value;
    static_assert(sizeof value == sizeof raw);
    std::memcpy(&value, &raw, sizeof value);
    exerciseTextHelpers(f[0], value);

    // The source: a sparse file whose length the fifth field chooses.
    const std::string source = FuzzFolder() + "source";
    const std::int64_t length = f[4].empty() ? 0 : static_cast<std::int64_t>(std::hash<std::string>{}(f[4]) % 5000000000ULL);
    if (std::FILE* file = std::fopen(source.c_str(), "w")) std::fclose(file);
    std::filesystem::resize_file(source, static_cast<std::uintmax_t>(length));

    const SplitMode mode = f[5].empty() ? SplitMode::BySize : SplitMode::ByCount;
    const std::string saveTo = f[3].empty() ? FuzzFolder() + "out" : f[3];
    SplitPlan plan;
    const PlanOutcome outcome = PlanSplit(SplitInputs{source, saveTo, mode, f[0], f[1], f[2]}, plan);
    if (!outcome.ok()) return 0;
    checkPlan(plan, mode);
    check(outcome.Summary[5] == NumberText(plan.PartCount));
    return 0;
}
