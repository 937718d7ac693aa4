// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a join may do to what already has the joined file's name: a file of other
// bytes is replaced only when the user agrees (the window asks, the command line
// needs --force), one of exactly the joined bytes is no reason to ask, and a link
// or standard output is never written through or replaced.
#include "core/join/join_run.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"
#include "tests/support/cli_runner.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

constexpr std::size_t kPart = 5000;
constexpr int kParts = 3;

} // namespace

// What has the joined file's name before the join.
enum class Before { Nothing, OtherBytes, OtherBytesOfTheSameLength, TheJoinedBytes };

struct ReplaceRow {
    const char* name;
    Before before;
    bool answer;      // the user's answer, when asked
    bool asked;       // whether the join asks
    bool replaced;    // whether the joined file then holds the joined bytes
};

class JoinOutputTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string series = dir.file("report.pdf.");
    std::string output = dir.file("report.pdf");
    std::string bytes = RandomBytes(kPart * kParts, 5);

    std::string part(int i) const { return series + PartIndexText(i); }
    void makeSeries() {
        for (int i = 0; i < kParts; ++i) WriteFile(part(i), bytes.substr(static_cast<std::size_t>(i) * kPart, kPart));
    }
    std::string existing(Before before) const {
        switch (before) {
        case Before::Nothing:
            return "";
        case Before::OtherBytes:
            return "my own report";
        case Before::OtherBytesOfTheSameLength: {
            std::string other = bytes;
            other[kPart + 17] ^= 1;
            return other;
        }
        case Before::TheJoinedBytes:
            return bytes;
        }
        return "";
    }
};

class ReplaceQuestionTest : public JoinOutputTest, public ::testing::WithParamInterface<ReplaceRow> {};

// With and without the delete option: asked exactly when the file would lose
// bytes; a No writes, deletes and clears nothing and shows no message.
TEST_P(ReplaceQuestionTest, AskedOnlyWhenBytesWouldBeLost) {
    const ReplaceRow& row = GetParam();
    for (const bool deleteSplitFiles : {false, true}) {
        SCOPED_TRACE(deleteSplitFiles ? "with delete" : "without delete");
        std::filesystem::remove(output);
        makeSeries();
        const std::string before = existing(row.before);
        if (row.before != Before::Nothing) WriteFile(output, before);
        RecordingHost host;
        host.replaceAnswer = row.answer;
        const JoinOutcome outcome = RunJoin(part(0), output, deleteSplitFiles, SpeedBufferSize("1x"), host);
        const bool questioned = !host.calls.empty() && host.calls.front() == "ConfirmReplace " + output;
        EXPECT_EQ(questioned, row.asked);
        if (row.replaced) {
            EXPECT_EQ(outcome.result, RunResult::Completed);
            EXPECT_EQ(ReadFile(output), bytes);
            EXPECT_EQ(host.messages, std::vector<std::string>{kJoinCompleteMessage});
            continue;
        }
        EXPECT_EQ(outcome.result, RunResult::Refused);
        EXPECT_EQ(host.calls, (std::vector<std::string>{"ConfirmReplace " + output, "CloseWindow"}));
        EXPECT_EQ(ReadFile(output), before);
        EXPECT_EQ(ListFolder(dir.path()),
                  (std::set<std::string>{"report.pdf", "report.pdf.0000", "report.pdf.0001", "report.pdf.0002"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplaceQuestionTest,
    ::testing::Values(ReplaceRow{"NoFileIsNoQuestion", Before::Nothing, false, false, true},
                      ReplaceRow{"OtherBytesKeptOnNo", Before::OtherBytes, false, true, false},
                      ReplaceRow{"OtherBytesReplacedOnYes", Before::OtherBytes, true, true, true},
                      ReplaceRow{"SameLengthOtherBytesKeptOnNo", Before::OtherBytesOfTheSameLength, false, true, false},
                      ReplaceRow{"TheJoinedBytesAskNothing", Before::TheJoinedBytes, false, false, true}),
    RowName());

// A link at the joined file's name is refused whatever the answer would be, and
// so is one to a split file of the series; the link and its target stay.
TEST_F(JoinOutputTest, LinkAtTheJoinedFileIsRefused) {
    makeSeries();
    const std::string target = dir.file("target");
    WriteFile(target, "elsewhere");
    std::filesystem::create_symlink(target, output);
    RecordingHost host;
    host.replaceAnswer = true;
    EXPECT_EQ(RunJoin(part(0), output, true, SpeedBufferSize("1x"), host).result, RunResult::Refused);
    EXPECT_EQ(host.messages, std::vector<std::string>{"'" + output + "' is a link. Choose another name to save the "
                                                                     "joined file as. Nothing was joined."});
    EXPECT_TRUE(std::filesystem::is_symlink(output));
    EXPECT_EQ(ReadFile(target), "elsewhere");
    for (int i = 0; i < kParts; ++i) EXPECT_TRUE(Exists(part(i))) << i;
}

struct CliRow {
    const char* name;
    std::vector<std::string> options; // after "join report.pdf.0000"
    int status;
    bool deletes;                     // the split files are gone afterwards
    std::string err;                  // standard error; the joined file is replaced only with status 0
};

class JoinOutputCliTest : public JoinOutputTest, public ::testing::WithParamInterface<CliRow> {};

// The command line refuses to replace the user's own file unless told to, naming
// the file and --force; standard output is refused until it can be written to.
TEST_P(JoinOutputCliTest, ReplacesOnlyWhenForced) {
    const CliRow& row = GetParam();
    makeSeries();
    WriteFile(output, "my own report");
    std::vector<std::string> args{"join", "report.pdf.0000", "--quiet"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const CliResult result = RunProgram(KESTROVA_CLI, args, dir.path());
    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(ReadFile(output), row.status == 0 ? bytes : "my own report");
    const std::set<std::string> splitFiles{"report.pdf", "report.pdf.0000", "report.pdf.0001", "report.pdf.0002"};
    EXPECT_EQ(ListFolder(dir.path()), row.deletes ? std::set<std::string>{"report.pdf"} : splitFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JoinOutputCliTest,
    ::testing::Values(
        CliRow{"Refused", {}, 3, false,
               "kestrova-cli: File 'report.pdf' exists and holds other bytes; it was not replaced. "
               "Nothing was joined. Give another name with --to, or --force (-f) to replace it.\n"},
        CliRow{"RefusedIntoAFolder", {"--to", "."}, 3, false,
               "kestrova-cli: File 'report.pdf' exists and holds other bytes; it was not replaced. "
               "Nothing was joined. Give another name with --to, or --force (-f) to replace it.\n"},
        CliRow{"Force", {"--force"}, 0, false, ""},
        CliRow{"ShortForce", {"-f"}, 0, false, ""},
        CliRow{"ForceWithDelete", {"-f", "--delete"}, 0, true, ""},
        CliRow{"Dash", {"--to", "-", "-f"}, 3, false,
               "kestrova-cli: Joining into standard output ('-') is not supported. Give --to a file name or a "
               "folder.\n"},
        CliRow{"DevStdout", {"--to", "/dev/stdout", "-f"}, 3, false,
               "kestrova-cli: Joining into standard output ('/dev/stdout') is not supported. Give --to a "
               "file name or a folder.\n"}),
    RowName());
