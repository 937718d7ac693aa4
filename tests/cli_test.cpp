// kestrova-cli as a script sees it: exit statuses, output and the files it leaves.
#include "tests/support/cli_runner.h"
#include "tests/support/locked.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace kestrova::testing;
using Args = std::vector<std::string>;

class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string out, err;

    int cli(const Args& args) {
        CliResult r = RunProgram(KESTROVA_CLI, args, dir.path());
        out = r.out;
        err = r.err;
        return r.status;
    }
};

TEST_F(CliTest, SplitsBesideSourceAndPrintsSummaryProgressResult) {
    const std::string bytes = RandomBytes(2500);
    WriteFile(dir.file("src.bin"), bytes);
    ASSERT_EQ(cli({"split", dir.file("src.bin"), "--size", "1KB"}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("src.bin.0000")) + ReadFile(dir.file("src.bin.0001")) +
                  ReadFile(dir.file("src.bin.0002")),
              bytes);
    EXPECT_NE(out.find("Output File Size:       Part '0 to 1' of 1024Byte & Part '2' of 452Byte\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("No# of Output Files:    3\n"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("Split Complete!\n")) << out;
    EXPECT_EQ(err, "1/3 33%\n2/3 67%\n3/3 100%\n");
}

TEST_F(CliTest, CountAndFolderAndSpeed) {
    const std::string bytes = RandomBytes(1000);
    WriteFile(dir.file("src.bin"), bytes);
    std::filesystem::create_directory(dir.file("out"));
    ASSERT_EQ(cli({"split", dir.file("src.bin"), "--count", "3", "--to", dir.file("out/x"), "--speed", "5x"}), 0)
        << err;
    EXPECT_EQ(ReadFile(dir.file("out/src.bin.0000")) + ReadFile(dir.file("out/src.bin.0001")) +
                  ReadFile(dir.file("out/src.bin.0002")),
              bytes);
}

TEST_F(CliTest, BareNameMeansCurrentFolder) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    EXPECT_EQ(cli({"split", "src.bin", "--count", "2"}), 0) << err;
    EXPECT_TRUE(Exists(dir.file("src.bin.0001")));
}

TEST_F(CliTest, RefusedInputsExitThreeWithTheMessage) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    EXPECT_EQ(cli({"split", dir.file("src.bin"), "--size", "1.5KB"}), 3);
    EXPECT_EQ(err, "Only integer values allowed for split size.\n");
    EXPECT_EQ(cli({"split", dir.file("missing"), "--count", "2"}), 3);
    EXPECT_EQ(err, "File '" + dir.file("missing") + "' not found or some unexpected error.\n");
    EXPECT_FALSE(Exists(dir.file("src.bin.0000")));
}

TEST_F(CliTest, UsageErrorsExitTwo) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    const std::string src = dir.file("src.bin");
    for (const Args& args : std::vector<Args>{{},
                                              {"frobnicate"},
                                              {"split"},
                                              {"split", src},
                                              {"split", src, "--size", "1KB", "--count", "2"},
                                              {"split", src, "--size", "100"},
                                              {"split", src, "--count", "2", "--speed", "7x"},
                                              {"split", src, "--count"},
                                              {"split", src, "--colour", "red"},
                                              {"join"},
                                              {"join", src, "--delete", "yes"},
                                              {"checksum", src}}) {
        EXPECT_EQ(cli(args), 2) << testing::PrintToString(args);
        EXPECT_NE(err.find("Usage:"), std::string::npos) << testing::PrintToString(args);
    }
    EXPECT_FALSE(Exists(dir.file("src.bin.0000")));
}

TEST_F(CliTest, CopyFailureExitsOneWithReasonAndMessage) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    // A folder in the way of the second split file: found only when it is renamed into place.
    std::filesystem::create_directories(dir.file("src.bin.0001/inside"));
    EXPECT_EQ(cli({"split", dir.file("src.bin"), "--count", "2"}), 1);
    EXPECT_NE(err.find("Is a directory"), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with("Unexpected Error while splitting. Application will close.\n")) << err;
    EXPECT_EQ(out.find("Split Complete!"), std::string::npos);
}

TEST_F(CliTest, HelpExitsZero) {
    EXPECT_EQ(cli({"--help"}), 0);
    EXPECT_NE(out.find("kestrova-cli split SOURCE"), std::string::npos);
    EXPECT_NE(out.find("Exit status:"), std::string::npos);
}

TEST_F(CliTest, JoinProposesOutputAndDeletesWhenAsked) {
    const std::string bytes = RandomBytes(5000);
    WriteFile(dir.file("src.bin"), bytes);
    ASSERT_EQ(cli({"split", dir.file("src.bin"), "--count", "4"}), 0) << err;
    std::filesystem::remove(dir.file("src.bin"));
    ASSERT_EQ(cli({"join", dir.file("src.bin.0000"), "--delete", "--speed", "3x"}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("src.bin")), bytes);
    EXPECT_EQ(out, "Join Complete!\n");
    EXPECT_EQ(err, "1/4 25%\n2/4 50%\n3/4 75%\n4/4 100%\n");
    for (const char* index : {"0000", "0001", "0002", "0003"}) EXPECT_FALSE(Exists(dir.file("src.bin.") + index));
}

TEST_F(CliTest, RefusedJoinExitsThree) {
    WriteFile(dir.file("x.0001"), "lonely");
    EXPECT_EQ(cli({"join", dir.file("x.0000")}), 3);
    EXPECT_EQ(err, "Split file '" + dir.file("x.0000") + "' not found. Nothing was joined.\n");
    EXPECT_FALSE(Exists(dir.file("x")));
}

TEST_F(CliTest, JoinThatCouldNotDeleteEverythingExitsFive) {
    WriteFile(dir.file("x.0000"), "ab");
    WriteFile(dir.file("x.0001"), "cd");
    std::filesystem::create_directory(dir.file("out"));
    Locked lock(dir.file("x.0001"));
    if (!lock.active()) GTEST_SKIP() << "no way to lock a file here";
    EXPECT_EQ(cli({"join", dir.file("x.0000"), "--to", dir.file("out/joined"), "--delete"}), 5);
    EXPECT_EQ(ReadFile(dir.file("out/joined")), "abcd");
    EXPECT_EQ(out, "Join Complete! These split files could not be deleted: x.0001.\n");
}

TEST_F(CliTest, ChecksumPrintsBothTextsOrTheFailure) {
    WriteFile(dir.file("a"), "\x01\x02");
    WriteFile(dir.file("b"), std::string(10000000, '\xFF'));
    EXPECT_EQ(cli({"checksum", dir.file("a"), dir.file("b")}), 0);
    EXPECT_EQ(out, "3\n5500000\n"); // 2,550,000,000 shows its 2nd to 8th digits
    EXPECT_EQ(cli({"checksum", dir.file("a"), dir.file("missing")}), 1);
    EXPECT_EQ(out, "3\n");
    EXPECT_EQ(err, "File not found or some unexpected error.\n");
}

struct CliRoundTrip {
    const char* name;
    std::size_t length;
    Args plan;
};

class CliRoundTripTest : public CliTest, public ::testing::WithParamInterface<CliRoundTrip> {};

TEST_P(CliRoundTripTest, SplitJoinChecksumGiveBackTheSource) {
    const std::string bytes = RandomBytes(GetParam().length, 3);
    WriteFile(dir.file("src.bin"), bytes);
    std::filesystem::create_directory(dir.file("parts"));
    Args split{"split", dir.file("src.bin"), "--speed", "2x", "--to", dir.file("parts/")};
    split.insert(split.end(), GetParam().plan.begin(), GetParam().plan.end());
    ASSERT_EQ(cli(split), 0) << err;
    ASSERT_EQ(cli({"join", dir.file("parts/src.bin.0000"), "--to", dir.file("joined.bin")}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("joined.bin")), bytes);
    ASSERT_EQ(cli({"checksum", dir.file("src.bin"), dir.file("joined.bin")}), 0);
    const auto firstLineEnd = out.find('\n');
    EXPECT_EQ(out.substr(0, firstLineEnd + 1), out.substr(firstLineEnd + 1)) << out;
}

INSTANTIATE_TEST_SUITE_P(SizesAndPlans, CliRoundTripTest,
                         ::testing::Values(CliRoundTrip{"OneKBAndAByte", 1025, {"--size", "1KB"}},
                                           CliRoundTrip{"TwoBytesInTwo", 2, {"--count", "2"}},
                                           CliRoundTrip{"BuffersInSeven", 3 * 64000 + 5, {"--count", "7"}},
                                           CliRoundTrip{"MiBBy100KB", 1048576 + 7, {"--size", "100KB"}},
                                           CliRoundTrip{"ChecksumBlocksBy1MB", 4 * 1024000 + 1, {"--size", "1MB"}}),
                         RowName());

TEST_F(CliTest, VerifyPrintsEachFileAndExitsByWhatItFound) {
    const std::string bytes = RandomBytes(3000, 5);
    WriteFile(dir.file("src.bin"), bytes);
    ASSERT_EQ(cli({"split", dir.file("src.bin"), "--count", "3"}), 0) << err;
    EXPECT_EQ(cli({"verify", "src.bin.sha256"}), 0) << err;
    EXPECT_EQ(out, "src.bin.0000: OK\nsrc.bin.0001: OK\nsrc.bin.0002: OK\nsrc.bin: OK\n");
    EXPECT_EQ(err, "");

    std::string flipped = ReadFile(dir.file("src.bin.0001"));
    flipped[0] = static_cast<char>(flipped[0] ^ 0x80);
    WriteFile(dir.file("src.bin.0001"), flipped);
    WriteFile(dir.file("src.bin.0000"), ReadFile(dir.file("src.bin.0000")) + "x");
    std::filesystem::remove(dir.file("src.bin.0002"));
    std::filesystem::remove(dir.file("src.bin"));
    EXPECT_EQ(cli({"verify", dir.file("src.bin.0002")}), 1);
    EXPECT_EQ(out, "src.bin.0000: wrong length (1001 bytes, listed 1000)\nsrc.bin.0001: FAILED\nsrc.bin.0002: missing\n");
}

TEST_F(CliTest, VerifyAnIncompleteSplitExitsOne) {
    WriteFile(dir.file("src.bin.0000"), "ab");
    WriteFile(dir.file("src.bin.sha256"), "# Kestrova series checksums, format 1\n# source: src.bin\n"
                                          "# source length: 4\n# split files: 2\n# split file 0000 length: 2\n"
                                          "# split file 0001 length: 2\n# complete: no\n");
    EXPECT_EQ(cli({"verify", "src.bin.0000"}), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "The split of 'src.bin' did not complete: 1 of 2 split files exist.\n");
}

TEST_F(CliTest, VerifyReportsOtherLinesPrintably) {
    WriteFile(dir.file("a.0000"), "abc");
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    WriteFile(dir.file("a.sha256"), abc + "  a.0000\n" + abc + "  ../a\x1b[2J\n");
    EXPECT_EQ(cli({"verify", "a.sha256"}), 0) << err;
    EXPECT_EQ(out, "a.0000: OK\nline 2: ../a?[2J: not checked, not a file of this series\n");
}

TEST_F(CliTest, VerifyWithoutUsableChecksumFileExitsThree) {
    WriteFile(dir.file("a.0000"), "abc");
    EXPECT_EQ(cli({"verify", "a.0000"}), 3);
    EXPECT_EQ(err, "The checksum file './a.sha256' not found.\n");
    WriteFile(dir.file("a.sha256"), "not a checksum\n");
    EXPECT_EQ(cli({"verify", "a.0000"}), 3);
    EXPECT_EQ(err, "The checksum file 'a.sha256' can not be used: line 1 is not a SHA-256 checksum line.\n");
    EXPECT_EQ(out, "");
    for (const Args& args : std::vector<Args>{{"verify"}, {"verify", "a.0000", "a.sha256"}, {"verify", "--to", "x"}})
        EXPECT_EQ(cli(args), 2) << testing::PrintToString(args);
    EXPECT_EQ(cli({"--help"}), 0);
    EXPECT_NE(out.find("kestrova-cli verify"), std::string::npos);
}
