// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// From the user's inputs to split files and back: the split files, read in index
// order, give back the source byte for byte.
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace kestrova;
using namespace kestrova::testing;

// Runs planning and splitting together on real files, with no figure of the plan written by hand.
// Each case gives a source length, a number typed as a size or as a count, and a speed; PlanSplit
// turns the inputs into a plan, RunSplit carries it out, and the part names are built from that
// same plan to read the files back. A case whose plan is refused ends early, after a check that
// nothing was written.
struct RoundTripCase {
    std::size_t length;
    SplitMode mode;
    const char* number;
    const char* speed;
};

// GoogleTest finds this by argument-dependent lookup to describe a failing case; without it the
// parameter would be shown as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.length << " bytes, " << c.number; }

class SplitRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SplitRoundTripTest, SplitFilesConcatenateToSource) {
    const RoundTripCase& c = GetParam();
    TempDir dir;
    const std::string source = dir.file("data.bin");
    const std::string bytes = RandomBytes(c.length, static_cast<std::uint32_t>(c.length));
    WriteFile(source, bytes);

    SplitInputs in{source, dir.file("parts/"), c.mode, "", "KB", ""};
    (c.mode == SplitMode::BySize ? in.SizeText : in.CountText) = c.number;
    // Made before planning, because is_empty below throws on a path that does not exist.
    std::filesystem::create_directory(dir.file("parts"));
    SplitPlan plan;
    const PlanOutcome outcome = PlanSplit(in, plan);
    if (!outcome.ok()) {
        // Refused plans write nothing.
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("parts"))) << outcome.Message;
        return;
    }

    RecordingHost host;
    RunSplit(plan, SpeedBufferSize(c.speed), host);
    ASSERT_EQ(host.messages, std::vector<std::string>{kSplitCompleteMessage});

    std::string joined;
    const auto count = static_cast<std::int64_t>(plan.PartCount);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string part = ReadFile(SplitFileName(plan.PartBaseName, i));
        // Equal parts are expected only in a split by size, and only before the last: 1025 bytes
        // at 1 KB give 1024 and 1.
        if (c.mode == SplitMode::BySize && i < count - 1) {
            EXPECT_EQ(part.size(), plan.PartSize) << i;
        }
        EXPECT_FALSE(part.empty()) << i;
        joined += part;
    }
    // One index past the end catches a surplus file, which the joined bytes alone would not show.
    EXPECT_FALSE(Exists(SplitFileName(plan.PartBaseName, count)));
    EXPECT_EQ(joined, bytes);
}

static std::vector<RoundTripCase> roundTripCases() {
    std::vector<RoundTripCase> cases;
    const std::size_t lengths[] = {0, 1, 2, 1023, 1024, 1025, 64000, 64001, 1048576 + 7};
    const std::pair<SplitMode, const char*> plans[] = {
        {SplitMode::BySize, "1"}, {SplitMode::BySize, "7"}, {SplitMode::BySize, "300"},
        {SplitMode::ByCount, "2"}, {SplitMode::ByCount, "3"}, {SplitMode::ByCount, "7"}};
    const char* speeds[] = {"1x", "5x"};
    // 9 lengths by 6 plans by 2 speeds make 108 cases.
    for (auto length : lengths)
        for (const auto& [mode, number] : plans)
            for (const char* speed : speeds) cases.push_back({length, mode, number, speed});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SizesAndPlans, SplitRoundTripTest, ::testing::ValuesIn(roundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& row) {
                             const RoundTripCase& c = row.param;
                             // Test names must be unique, so the speed is part of them:
                             // Length1025_SizeKB1_1x and Length1025_SizeKB1_5x.
                             return "Length" + std::to_string(c.length) +
                                    (c.mode == SplitMode::BySize ? "_SizeKB" : "_Count") + c.number + "_" +
                                    c.speed;
                         });
