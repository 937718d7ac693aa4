// kestrova-cli as a script sees it: exit statuses, output and the files it leaves.
#include "core/split_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

using namespace kestrova;
using namespace kestrova::testing;

class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string out, err;

    // Runs kestrova-cli with the arguments (already quoted for the shell).
    int cli(const std::string& args) {
        const std::string command = std::string("'") + KESTROVA_CLI + "' " + args + " >'" + dir.file("stdout") +
                                    "' 2>'" + dir.file("stderr") + "' </dev/null";
        const int status = std::system(command.c_str());
        out = ReadFile(dir.file("stdout"));
        err = ReadFile(dir.file("stderr"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string quoted(const std::string& s) const { return "'" + s + "'"; }
};

TEST_F(CliTest, SplitsBesideSourceAndPrintsSummaryProgressResult) {
    const std::string bytes = RandomBytes(2500);
    WriteFile(dir.file("src.bin"), bytes);
    ASSERT_EQ(cli("split " + quoted(dir.file("src.bin")) + " --size 1KB"), 0) << err;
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
    ASSERT_EQ(cli("split " + quoted(dir.file("src.bin")) + " --count 3 --to " + quoted(dir.file("out/x")) +
                  " --speed 5x"),
              0)
        << err;
    EXPECT_EQ(ReadFile(dir.file("out/src.bin.0000")) + ReadFile(dir.file("out/src.bin.0001")) +
                  ReadFile(dir.file("out/src.bin.0002")),
              bytes);
}

TEST_F(CliTest, BareNameMeansCurrentFolder) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    const std::string command = "cd '" + dir.path() + "' && '" + KESTROVA_CLI + "' split src.bin --count 2 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(Exists(dir.file("src.bin.0001")));
}

TEST_F(CliTest, RefusedInputsExitThreeWithTheMessage) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    EXPECT_EQ(cli("split " + quoted(dir.file("src.bin")) + " --size 1.5KB"), 3);
    EXPECT_EQ(err, "Only integer values allowed for split size.\n");
    EXPECT_EQ(cli("split " + quoted(dir.file("missing")) + " --count 2"), 3);
    EXPECT_EQ(err, "File '" + dir.file("missing") + "' not found or some unexpected error.\n");
    EXPECT_FALSE(Exists(dir.file("src.bin.0000")));
}

TEST_F(CliTest, UsageErrorsExitTwo) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    const std::string src = quoted(dir.file("src.bin"));
    for (const std::string& args : std::vector<std::string>{"", "frobnicate", "split", "split " + src, "split " + src + " --size 1KB --count 2",
                                   "split " + src + " --size 100", "split " + src + " --count 2 --speed 7x",
                                   "split " + src + " --count", "split " + src + " --colour red"}) {
        EXPECT_EQ(cli(args), 2) << args;
        EXPECT_NE(err.find("Usage:"), std::string::npos) << args;
    }
    EXPECT_FALSE(Exists(dir.file("src.bin.0000")));
}

TEST_F(CliTest, CopyFailureExitsOneWithReasonAndMessage) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    EXPECT_EQ(cli("split " + quoted(dir.file("src.bin")) + " --count 2 --to " + quoted(dir.file("nowhere/x"))), 1);
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with("Unexpected Error while splitting. Application will close.\n")) << err;
    EXPECT_EQ(out.find("Split Complete!"), std::string::npos);
}

TEST_F(CliTest, HelpExitsZero) {
    EXPECT_EQ(cli("--help"), 0);
    EXPECT_NE(out.find("kestrova-cli split SOURCE"), std::string::npos);
    EXPECT_NE(out.find("Exit status:"), std::string::npos);
}
