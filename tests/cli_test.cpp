// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kestrova-cli as a script sees it: exit statuses, output and the files it leaves.
#include "core/platform/file_io.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"
#include "tests/support/cli_runner.h"
#include "tests/support/locked.h"
#include "tests/support/paused_terminal.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_rows.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestrova::testing;
using Args = std::vector<std::string>;

// Runs the built program in a folder of its own for each test. Relative names in the arguments
// therefore refer to that folder, and a test can compare the folder's whole contents to prove that
// nothing else was written.
class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    // The texts of the latest run only: each call of cli() replaces both, so they must be checked
    // before the next call.
    std::string out, err;

    // Returns the exit status. The tests below tie 0 to success, 1 to a failure during the work, 2
    // to a usage mistake, 3 to refused input, 4 to a stopped run and 5 to a join that left split
    // files undeleted.
    int cli(const Args& args) {
        CliResult r = RunProgram(KESTROVA_CLI, args, dir.path());
        out = r.out;
        err = r.err;
        return r.status;
    }
    // What a join prints before it starts.
    static std::string joinSummary(const std::string& input, const std::string& output,
                                   const std::string& folder) {
        // The folder is expected as the program prints it, with its slash at the end, such as
        // "joined/" or "./".
        return "Input File Name:        " + input + "\nOutput File Name:       " + output +
               "\nOutput File Directory:  " + folder + "\n";
    }
    // The names in the test's folder, less those the runner collects output in.
    std::set<std::string> listing() const {
        // A set makes the comparison independent of the order in which the system lists the
        // entries. Subfolders appear by their own name only; what is inside them is not listed.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (!entry.path().filename().string().starts_with(".std")) names.insert(entry.path().filename());
        return names;
    }
};

TEST_F(CliTest, SplitsBesideSourceAndPrintsSummaryProgressResult) {
    // 2500 bytes cut at 1024 give 1024, 1024 and 452, the sizes the summary has to show.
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
    // Standard error is no terminal here, so each finished file gets a line of its own; two of
    // three files round to 67%. The summary and the result go to standard output instead, which
    // keeps the two apart for a script.
    EXPECT_EQ(err, "1/3 33%\n2/3 67%\n3/3 100%\n");
}

TEST_F(CliTest, CountAndFolderAndSpeed) {
    const std::string bytes = RandomBytes(1000);
    WriteFile(dir.file("src.bin"), bytes);
    std::filesystem::create_directory(dir.file("out"));
    // "out/x" does not exist, so only its folder counts: the split files go into out and keep the
    // source's name, not x.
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
    EXPECT_EQ(cli({"split", dir.file("src.bin"), "--count", "1.5"}), 3);
    // This message does not mention the file, so the program puts its name in front. The "not
    // found" text further down already contains the name and gets no such prefix.
    EXPECT_EQ(err, "kestrova-cli: " + dir.file("src.bin") +
                       ": Only integer values allowed for number of split files.\n");
    EXPECT_EQ(cli({"split", dir.file("missing"), "--count", "2"}), 3);
    // The system's reason comes first, as for a failed copy.
    EXPECT_EQ(err, "kestrova-cli: cannot measure '" + dir.file("missing") +
                       "': No such file or directory\n" + "kestrova-cli: File '" +
                       dir.file("missing") + "' not found or some unexpected error.\n");
    EXPECT_FALSE(Exists(dir.file("src.bin.0000")));
}

// A usage mistake is said in one line, with where to find help, and nothing is written.
TEST_F(CliTest, UsageErrorsExitTwoInAFewLines) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    const std::string src = dir.file("src.bin");
    // Some rows are less plain than others: "--s" fits both --size and --speed, "--size 100" has
    // no unit, and in "--delete yes" the word yes becomes a second path, as --delete takes no
    // value.
    for (const Args& args : std::vector<Args>{{},
                                              {"frobnicate"},
                                              {"--frobnicate"},
                                              {"split"},
                                              {"split", src},
                                              {"split", src, "--size", "1KB", "--count", "2"},
                                              {"split", src, "--size", "100"},
                                              {"split", src, "--size", "1TB"},
                                              {"split", src, "--count", "2", "--speed", "7x"},
                                              {"split", src, "--count"},
                                              {"split", src, "--count", "2", "--count", "3"},
                                              {"split", src, "--count=2", "--cou", "2"},
                                              {"split", src, "--s", "1KB"},
                                              {"split", src, "--colour", "red"},
                                              {"split", src, src, "--count", "2"},
                                              {"join"},
                                              {"join", src, "--delete", "yes"},
                                              {"join", src, "--delete=yes"},
                                              {"join", src + ".0000", "--to", "a", "--to", "b"},
                                              {"checksum", src}}) {
        EXPECT_EQ(cli(args), 2) << testing::PrintToString(args);
        EXPECT_TRUE(err.ends_with("Try 'kestrova-cli --help' for more information.\n")) << err;
        // Three lines at most: the pointer to the help and up to two lines about the mistake
        // itself.
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 3) << err;
        EXPECT_TRUE(err.starts_with("kestrova-cli: ")) << err;
        EXPECT_EQ(out, "");
    }
    // The loop checks only the form of the errors; these two runs check that the message names the
    // option at fault.
    EXPECT_EQ(cli({"split", src, "--size", "1TB"}), 2);
    EXPECT_NE(err.find("--size"), std::string::npos) << err;
    EXPECT_EQ(cli({"split", src, "--count", "2", "--count", "3"}), 2);
    EXPECT_NE(err.find("'--count'"), std::string::npos) << err;
    // One look after all the runs is enough, since a split file or check file left by any of them
    // would still be here.
    EXPECT_EQ(listing(), std::set<std::string>{"src.bin"});
}

TEST_F(CliTest, CopyFailureExitsOneWithReasonAndMessage) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    // A folder in the way of the second split file: found only when it is renamed into place.
    std::filesystem::create_directories(dir.file("src.bin.0001/inside"));
    // Exit 1 and not 3: the input was accepted and the work had begun when it failed.
    EXPECT_EQ(cli({"split", dir.file("src.bin"), "--count", "2"}), 1);
    EXPECT_NE(err.find("Is a directory"), std::string::npos) << err;
    // The line break in front makes sure that the program's message is a line of its own, after
    // the one with the system's reason.
    EXPECT_TRUE(err.ends_with("\nkestrova-cli: " + dir.file("src.bin") +
                              ": Unexpected Error while splitting. Application will close.\n"))
        << err;
    EXPECT_EQ(out.find("Split Complete!"), std::string::npos);
}

TEST_F(CliTest, HelpAndVersionExitZero) {
    // Help wins over the rest of the command line: "split --help" lacks a source and a size, yet
    // it exits 0. At this level "--h" is enough to single out --help.
    for (const Args& args : std::vector<Args>{
             {"--help"}, {"-h"}, {"--he"}, {"--h"}, {"split", "--help"}, {"join", "x", "--he"}}) {
        EXPECT_EQ(cli(args), 0) << testing::PrintToString(args);
        EXPECT_NE(out.find("kestrova-cli split SOURCE"), std::string::npos);
        EXPECT_NE(out.find("Exit status:"), std::string::npos);
    }
    // Abbreviated as GNU tools take every long option.
    for (const char* version : {"--version", "--vers", "--v"}) {
        EXPECT_EQ(cli({version}), 0) << version;
        // The version is a macro holding a string literal, which the compiler joins with the
        // literals around it.
        EXPECT_EQ(out, "kestrova-cli (Kestrova) " KESTROVA_VERSION "\n"
                       "Copyright (C) 2026 The Kestrova developers\n"
                       "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n");
        EXPECT_EQ(err, "");
    }
    // A value on an option that takes none is a usage mistake: exit 2, and the version is not
    // printed.
    EXPECT_EQ(cli({"--version=2"}), 2);
    EXPECT_EQ(err, "kestrova-cli: option '--version' doesn't allow an argument\n"
                   "Try 'kestrova-cli --help' for more information.\n");
    EXPECT_EQ(out, "");
}

TEST_F(CliTest, JoinProposesOutputAndDeletesWhenAsked) {
    const std::string bytes = RandomBytes(5000);
    WriteFile(dir.file("src.bin"), bytes);
    ASSERT_EQ(cli({"split", dir.file("src.bin"), "--count", "4"}), 0) << err;
    // With the source gone, the bytes compared below can only come from the split files.
    std::filesystem::remove(dir.file("src.bin"));
    // Without --to the joined file is named after the split files, less the index, and is written
    // beside them.
    ASSERT_EQ(cli({"join", dir.file("src.bin.0000"), "--delete", "--speed", "3x"}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("src.bin")), bytes);
    // The summary shows bare names with the folder on a line of its own, even though the split
    // file was given by its full path.
    EXPECT_EQ(out, joinSummary("src.bin.0000", "src.bin", dir.path()) + "Join Complete!\n");
    EXPECT_EQ(err, "1/4 25%\n2/4 50%\n3/4 75%\n4/4 100%\n");
    for (const char* index : {"0000", "0001", "0002", "0003"}) EXPECT_FALSE(Exists(dir.file("src.bin.") + index));
}

TEST_F(CliTest, RefusedJoinExitsThree) {
    // Only the second split file exists. A series without its first file is refused before any
    // output is made, so no "x" may appear.
    WriteFile(dir.file("x.0001"), "lonely");
    EXPECT_EQ(cli({"join", dir.file("x.0000")}), 3);
    EXPECT_EQ(err, "kestrova-cli: Split file '" + dir.file("x.0000") +
                       "' not found. Nothing was joined.\n");
    EXPECT_FALSE(Exists(dir.file("x")));
}

TEST_F(CliTest, JoinThatCouldNotDeleteEverythingExitsFive) {
    WriteFile(dir.file("x.0000"), "ab");
    WriteFile(dir.file("x.0001"), "cd");
    std::filesystem::create_directory(dir.file("out"));
    // Keeps x.0001 from being deleted while the test runs. Where such a lock can not be had, the
    // join would delete both files and exit 0, so the test is skipped.
    Locked lock(dir.file("x.0001"));
    if (!lock.active()) GTEST_SKIP() << "no way to lock a file here";
    // The joined file is complete and only the clean-up fell short, so the status is 5 instead of
    // 1, and the message lists only the split file left behind.
    EXPECT_EQ(cli({"join", dir.file("x.0000"), "--to", dir.file("out/joined"), "--delete"}), 5);
    EXPECT_EQ(ReadFile(dir.file("out/joined")), "abcd");
    EXPECT_EQ(out, joinSummary("x.0000", "joined", dir.file("out/")) +
                       "Join Complete! These split files could not be deleted: x.0001.\n");
}

TEST_F(CliTest, ChecksumPrintsBothTextsOrTheFailure) {
    // The checksum is the sum of the byte values: 1 + 2 = 3. A sum this short is printed whole.
    WriteFile(dir.file("a"), "\x01\x02");
    // 10,000,000 bytes of 255 add up to 2,550,000,000, a ten-digit sum that is long enough to be
    // cut down to 5500000.
    WriteFile(dir.file("b"), std::string(10000000, '\xFF'));
    EXPECT_EQ(cli({"checksum", dir.file("a"), dir.file("b")}), 0);
    EXPECT_EQ(out, "3\n5500000\n"); // 2,550,000,000 shows its 2nd to 8th digits
    // A file that is not there is refused as a missing split source is, naming it.
    EXPECT_EQ(cli({"checksum", dir.file("a"), dir.file("missing")}), 3);
    // The first file's result is printed before the second file fails, so a script may find one
    // line of output along with exit 3.
    EXPECT_EQ(out, "3\n");
    EXPECT_EQ(err, "kestrova-cli: cannot open '" + dir.file("missing") +
                       "': No such file or directory\n" + "kestrova-cli: " + dir.file("missing") +
                       ": File not found or some unexpected error.\n");
    EXPECT_EQ(cli({"checksum", "missing", "a"}), 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "kestrova-cli: cannot open 'missing': No such file or directory\n"
                   "kestrova-cli: missing: File not found or some unexpected error.\n");
}

struct CliRoundTrip {
    const char* name;
    std::size_t length;
    // Extra words for the split command that say how to cut the source; the test appends them to
    // the options common to all rows.
    Args plan;
};

// Being a CliTest as well gives the rows the folder and cli(); the other parameterised classes
// below are built the same way.
class CliRoundTripTest : public CliTest, public ::testing::WithParamInterface<CliRoundTrip> {};

TEST_P(CliRoundTripTest, SplitJoinChecksumGiveBackTheSource) {
    const std::string bytes = RandomBytes(GetParam().length, 3);
    WriteFile(dir.file("src.bin"), bytes);
    std::filesystem::create_directory(dir.file("parts"));
    // The slash at the end of --to names the existing folder; the split files take the source's
    // name inside it.
    Args split{"split", dir.file("src.bin"), "--speed", "2x", "--to", dir.file("parts/")};
    split.insert(split.end(), GetParam().plan.begin(), GetParam().plan.end());
    ASSERT_EQ(cli(split), 0) << err;
    ASSERT_EQ(cli({"join", dir.file("parts/src.bin.0000"), "--to", dir.file("joined.bin")}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("joined.bin")), bytes);
    ASSERT_EQ(cli({"checksum", dir.file("src.bin"), dir.file("joined.bin")}), 0);
    // The output is one line for each file, so equal checksums make the text before and after the
    // first line end identical.
    const auto firstLineEnd = out.find('\n');
    EXPECT_EQ(out.substr(0, firstLineEnd + 1), out.substr(firstLineEnd + 1)) << out;
}

// The lengths leave uneven rests: 1025 bytes at 1KB give 1024 and 1; 1048583 at 100KB give ten
// files of 102400 and one of 24583; 4096001 at 1MB give three full files and one of 950273. Two
// bytes in two files is one byte each.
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
    // The split writes src.bin.sha256 beside the split files without being asked, and the verify
    // runs below depend on it.
    ASSERT_EQ(cli({"split", dir.file("src.bin"), "--count", "3"}), 0) << err;
    EXPECT_EQ(cli({"verify", "src.bin.sha256"}), 0) << err;
    // The split files come first, in the order of their index, and then the source, which is
    // checked because it is still there.
    EXPECT_EQ(out, "src.bin.0000: OK\nsrc.bin.0001: OK\nsrc.bin.0002: OK\nsrc.bin: OK\n");
    EXPECT_EQ(err, "");

    std::string flipped = ReadFile(dir.file("src.bin.0001"));
    // Flipping one bit keeps the length, so only the checksum can reveal the change.
    flipped[0] = static_cast<char>(flipped[0] ^ 0x80);
    WriteFile(dir.file("src.bin.0001"), flipped);
    // One byte more makes 1001 instead of the listed 1000, which is reported as a wrong length
    // rather than as FAILED.
    WriteFile(dir.file("src.bin.0000"), ReadFile(dir.file("src.bin.0000")) + "x");
    std::filesystem::remove(dir.file("src.bin.0002"));
    std::filesystem::remove(dir.file("src.bin"));
    // The argument names a split file that no longer exists. It still identifies the series, and
    // the file itself is then reported missing. The removed source gets no line at all.
    EXPECT_EQ(cli({"verify", dir.file("src.bin.0002")}), 1);
    EXPECT_EQ(out, "src.bin.0000: wrong length (1001 bytes, listed 1000)\nsrc.bin.0001: FAILED\nsrc.bin.0002: missing\n");
}

TEST_F(CliTest, VerifyAnIncompleteSplitExitsOne) {
    WriteFile(dir.file("src.bin.0000"), "ab");
    // A check file as a stopped split leaves it: two split files announced, no checksum lines, and
    // "complete: no". With only .0000 present, the message counts 1 of 2.
    WriteFile(dir.file("src.bin.sha256"), "# Kestrova series checksums, format 1\n# source: src.bin\n"
                                          "# source length: 4\n# split files: 2\n# split file 0000 length: 2\n"
                                          "# split file 0001 length: 2\n# complete: no\n");
    EXPECT_EQ(cli({"verify", "src.bin.0000"}), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "kestrova-cli: The split of 'src.bin' did not complete: 1 of 2 split files were "
                   "written.\n");
}

TEST_F(CliTest, VerifyReportsOtherLinesPrintably) {
    WriteFile(dir.file("a.0000"), "abc");
    // The published SHA-256 of the three bytes "abc", so the first line of the check file is true.
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // The second line names a path outside the series, with an escape character that could clear a
    // terminal. It must not be opened, and the character is shown as a question mark.
    WriteFile(dir.file("a.sha256"), abc + "  a.0000\n" + abc + "  ../a\x1b[2J\n");
    // A line that was not checked does not count as a failure, so the status stays 0.
    EXPECT_EQ(cli({"verify", "a.sha256"}), 0) << err;
    EXPECT_EQ(out, "a.0000: OK\nline 2: ../a?[2J: not checked, not a file of this series\n");
}

TEST_F(CliTest, VerifyWithoutUsableChecksumFileExitsThree) {
    WriteFile(dir.file("a.0000"), "abc");
    // Given a split file, verify looks for the check file itself and lists the three names it
    // tried. Given the check file's own name, as below, it reports just that one, with "./" as
    // typed.
    EXPECT_EQ(cli({"verify", "a.0000"}), 3);
    EXPECT_EQ(err, "kestrova-cli: The series 'a' has no check file: none of 'a.sha256', 'a.md5' or "
                   "'a.crc' was found.\n");
    EXPECT_EQ(cli({"verify", "./a.sha256"}), 3);
    EXPECT_EQ(err, "kestrova-cli: The checksum file './a.sha256' not found.\n");
    // A check file that exists but can not be read as one is refused with the number of the bad
    // line, and no split file is judged.
    WriteFile(dir.file("a.sha256"), "not a checksum\n");
    EXPECT_EQ(cli({"verify", "a.0000"}), 3);
    EXPECT_EQ(err, "kestrova-cli: The checksum file 'a.sha256' can not be used: line 1 is not a "
                   "SHA-256 checksum line.\n");
    EXPECT_EQ(out, "");
    // Verify takes exactly one name and has no --to, so these are usage mistakes with exit 2, not
    // refused input.
    for (const Args& args : std::vector<Args>{{"verify"}, {"verify", "a.0000", "a.sha256"}, {"verify", "--to", "x"}})
        EXPECT_EQ(cli(args), 2) << testing::PrintToString(args);
    EXPECT_EQ(cli({"--help"}), 0);
    EXPECT_NE(out.find("kestrova-cli verify"), std::string::npos);
}

// Names as sha256sum -c prints them: a line break or a backslash escaped after a
// backslash at the start of the line, so that every file is one line.
TEST_F(CliTest, VerifyEscapesNamesAsSha256sumDoes) {
    // The name holds a line break, a backslash and a carriage return, the three characters that
    // need escaping.
    const std::string name = "a\nb\\c\rd";
    WriteFile(dir.file(name), RandomBytes(3000, 4));
    ASSERT_EQ(cli({"split", name, "--count", "2"}), 0) << err;
    EXPECT_EQ(cli({"verify", name + ".0001"}), 0) << err;
    EXPECT_EQ(out, "\\a\\nb\\\\c\\rd.0000: OK\n\\a\\nb\\\\c\\rd.0001: OK\n\\a\\nb\\\\c\\rd: OK\n");
    // The system's own sha256sum has to accept the check file too. It passes over lines that begin
    // with #, so the header lines don't disturb it.
    const CliResult coreutils = RunProgram("/usr/bin/sha256sum", {"-c", name + ".sha256"}, dir.path());
    EXPECT_EQ(coreutils.status, 0) << coreutils.err;
    // sha256sum reports the split files only; the line for the source is the one that kestrova-cli
    // adds.
    EXPECT_EQ(out, coreutils.out + "\\a\\nb\\\\c\\rd: OK\n");
}

struct VerifyArgument {
    const char* name;
    // The command "true" changes nothing, so that the .sha256 file written by the split is used.
    const char* makeCheckFile; // run in the test's folder after the split
    const char* typed;         // verify's argument
    const char* out;
};

class CliVerifyArgumentTest : public CliTest, public ::testing::WithParamInterface<VerifyArgument> {};

// Every series a join takes, by its check file or any split file, 0000 or 001.
TEST_P(CliVerifyArgumentTest, ChecksTheSeries) {
    WriteFile(dir.file("s.bin"), RandomBytes(2500, 8));
    // With this numbering the three split files are .001 to .003 instead of .0000 to .0002.
    ASSERT_EQ(cli({"split", "s.bin", "--count", "3", "--numbering", "001"}), 0) << err;
    // The shell does the wildcards, pipes and redirection that the rows use, and runs in the
    // test's folder so that bare names work.
    ASSERT_EQ(RunProgram("/bin/sh", {"-c", GetParam().makeCheckFile}, dir.path()).status, 0);
    EXPECT_EQ(cli({"verify", GetParam().typed}), 0) << err;
    EXPECT_EQ(out, GetParam().out);
    EXPECT_EQ(err, "");
}

// The rows that make another check file first remove the .sha256, so that the new one is the only
// one left. An MD5 list covers just the split files, so no line for s.bin follows. The CRC row
// takes its value from the end of gzip's output: the last 8 bytes are the CRC-32 and the length,
// and the first 4 of them are read. With s.bin removed, that CRC can only be checked over the
// split files joined.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliVerifyArgumentTest,
    ::testing::Values(
        VerifyArgument{"RecordByCheckFile", "true", "s.bin.sha256", "s.bin.001: OK\ns.bin.002: OK\ns.bin.003: OK\ns.bin: OK\n"},
        VerifyArgument{"RecordBySplitFile", "true", "./s.bin.003", "s.bin.001: OK\ns.bin.002: OK\ns.bin.003: OK\ns.bin: OK\n"},
        VerifyArgument{"Md5ByCheckFile", "rm s.bin.sha256 && md5sum s.bin.00* > s.bin.md5", "s.bin.md5",
                       "s.bin.001: OK\ns.bin.002: OK\ns.bin.003: OK\n"},
        VerifyArgument{"Md5BySplitFile", "rm s.bin.sha256 && md5sum s.bin.00* > s.bin.md5", "s.bin.002",
                       "s.bin.001: OK\ns.bin.002: OK\ns.bin.003: OK\n"},
        VerifyArgument{"CrcByCheckFile",
                       "rm s.bin.sha256 && printf 'filename=s.bin\\nsize=2500\\ncrc32=%s\\n' "
                       "$(gzip -c s.bin | tail -c8 | od -An -tx4 -N4 | tr -d ' ') > s.bin.crc && rm s.bin",
                       "s.bin.crc", "s.bin (3 split files joined): OK\n"}),
    RowName());

struct SizeRow {
    const char* name;
    const char* size;
};

class CliSizeTest : public CliTest, public ::testing::WithParamInterface<SizeRow> {};

// Every spelling of the binary kilobyte cuts as 1KB does: 1024, 1024 and 452 bytes.
TEST_P(CliSizeTest, SplitsLikeOneKB) {
    const std::string bytes = RandomBytes(2500, 5);
    WriteFile(dir.file("src.bin"), bytes);
    // The size goes to the program as one argument without a shell in between, so the blanks and
    // the tab before some of the numbers arrive intact.
    ASSERT_EQ(cli({"split", dir.file("src.bin"), "--size", GetParam().size}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("src.bin.0000")), bytes.substr(0, 1024));
    EXPECT_EQ(ReadFile(dir.file("src.bin.0001")), bytes.substr(1024, 1024));
    EXPECT_EQ(ReadFile(dir.file("src.bin.0002")), bytes.substr(2048));
    // A spelling read as a smaller unit would make more than three files.
    EXPECT_FALSE(Exists(dir.file("src.bin.0003")));
}

INSTANTIATE_TEST_SUITE_P(Spellings, CliSizeTest,
                         ::testing::Values(SizeRow{"LowerCase", "1kb"}, SizeRow{"Letter", "1K"},
                                           SizeRow{"SmallLetter", "1k"}, SizeRow{"Binary", "1KiB"},
                                           SizeRow{"BinaryLower", "1kib"},
                                           SizeRow{"MixedCase", "1kB"},
                                           SizeRow{"BlanksBefore", "  1K"},
                                           SizeRow{"TabBefore", "\t1KB"}),
                         RowName());

TEST_F(CliTest, OptionsTakeTheirValueAfterAnEqualsSign) {
    const std::string bytes = RandomBytes(1000, 6);
    WriteFile(dir.file("src.bin"), bytes);
    // The options may stand on both sides of the path. "--sp" is the shortest form of --speed that
    // works, since "--s" would also fit --size.
    ASSERT_EQ(cli({"split", "--count=3", "src.bin", "--sp=2x"}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("src.bin.0000")) + ReadFile(dir.file("src.bin.0001")) +
                  ReadFile(dir.file("src.bin.0002")),
              bytes);
    EXPECT_FALSE(Exists(dir.file("src.bin.0003")));
}

// As cp and mv do: an existing folder means into it, under the source's name.
TEST_F(CliTest, AnExistingFolderAfterToReceivesTheFiles) {
    const std::string bytes = RandomBytes(3000, 7);
    WriteFile(dir.file("src.bin"), bytes);
    std::filesystem::create_directories(dir.file("parts"));
    std::filesystem::create_directories(dir.file("joined"));
    ASSERT_EQ(cli({"split", dir.file("src.bin"), "--count", "3", "--to", dir.file("parts")}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("parts/src.bin.0000")) + ReadFile(dir.file("parts/src.bin.0001")) +
                  ReadFile(dir.file("parts/src.bin.0002")),
              bytes);
    EXPECT_NE(out.find("Output File Name:       src.bin\n"), std::string::npos) << out;
    // The exact listing proves that the check file went into the folder too, and that nothing was
    // left beside the source.
    EXPECT_EQ(listing(), (std::set<std::string>{"src.bin", "parts", "joined"}));
    // The join gets only the folder and takes the file's name from the split file without its
    // index: src.bin.0000 becomes joined/src.bin.
    ASSERT_EQ(cli({"join", "parts/src.bin.0000", "--to", "joined"}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("joined/src.bin")), bytes);
}

// A bare name after --to is a file in the current folder, for split and join alike.
TEST_F(CliTest, ABareNameAfterToIsInTheCurrentFolder) {
    const std::string bytes = RandomBytes(300, 8);
    std::filesystem::create_directories(dir.file("in"));
    WriteFile(dir.file("in/src.bin"), bytes);
    // The source lies in "in", but a bare --to refers to the current folder, so the split files
    // land there. They are still called src.bin, as the last part of --to does not rename them.
    ASSERT_EQ(cli({"split", "in/src.bin", "--count", "2", "--to", "name"}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("src.bin.0000")) + ReadFile(dir.file("src.bin.0001")), bytes);
    // Moved back into "in" under another name, the split files show that the join writes to the
    // current folder and not beside its input.
    std::filesystem::rename(dir.file("src.bin.0000"), dir.file("in/x.0000"));
    std::filesystem::rename(dir.file("src.bin.0001"), dir.file("in/x.0001"));
    ASSERT_EQ(cli({"join", "in/x.0000", "--to", "joined"}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("joined")), bytes);
}

TEST_F(CliTest, EmptyPathsAreRefusedWithTheirMessage) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    WriteFile(dir.file("x.0000"), "ab");
    struct Row {
        Args args;
        const char* message;
    };
    // The order of the checks matters where two things are wrong: an empty source is reported
    // before an empty --to, and an empty --to before a count of 400 digits. "--to=" means the same
    // as --to followed by an empty word.
    for (const Row& row : std::vector<Row>{
             {{"split", "", "--count", "2"},
              "kestrova-cli: Enter the name of the file to split.\n"},
             {{"split", "", "--count", "2", "--to", ""},
              "kestrova-cli: Enter the name of the file to split.\n"},
             {{"split", "src.bin", "--count", "2", "--to", ""},
              "kestrova-cli: Enter the name of the file to save the split file as.\n"},
             {{"split", "src.bin", "--to=", "--count", std::string(400, '9')},
              "kestrova-cli: Enter the name of the file to save the split file as.\n"},
             {{"join", ""}, "kestrova-cli: Enter the name of the file to join.\n"},
             {{"join", "x.0000", "--to", ""},
              "kestrova-cli: Enter the name of the file to save the joined file as.\n"},
             {{"checksum", "", "src.bin"}, "kestrova-cli: Enter the name of the first file.\n"},
             {{"checksum", "src.bin", ""}, "kestrova-cli: Enter the name of the second file.\n"}}) {
        EXPECT_EQ(cli(row.args), 3) << testing::PrintToString(row.args);
        EXPECT_EQ(err, row.message) << testing::PrintToString(row.args);
    }
    EXPECT_EQ(listing(), (std::set<std::string>{"src.bin", "x.0000"}));
}

TEST_F(CliTest, MessagesShowPathsAsTyped) {
    EXPECT_EQ(cli({"split", "nosuch", "--count", "2"}), 3);
    EXPECT_EQ(err, "kestrova-cli: cannot measure 'nosuch': No such file or directory\n"
                   "kestrova-cli: File 'nosuch' not found or some unexpected error.\n");
    EXPECT_EQ(cli({"join", "nosuch.0000"}), 3);
    EXPECT_EQ(err, "kestrova-cli: Split file 'nosuch.0000' not found. Nothing was joined.\n");
    // A "./" that the user typed is kept in both lines, while the runs above show that none is
    // added to a bare name.
    EXPECT_EQ(cli({"split", "./nosuch", "--count", "2"}), 3);
    EXPECT_EQ(err, "kestrova-cli: cannot measure './nosuch': No such file or directory\n"
                   "kestrova-cli: File './nosuch' not found or some unexpected error.\n");
}

TEST_F(CliTest, AnEndlessCountIsRefusedWithoutRawNumbers) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    // As a double, 400 nines become infinity and 20 nines would print with an exponent. 20000 is
    // an ordinary number, but more than the 10000 split files allowed.
    for (const std::string& count : {std::string(400, '9'), std::string(20, '9'), std::string("20000")}) {
        EXPECT_EQ(cli({"split", "src.bin", "--count", count}), 3) << count;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // "inf" and "e+" are the traces a raw floating-point number would leave in the message.
        EXPECT_EQ(err.find("inf"), std::string::npos) << err;
        EXPECT_EQ(err.find("e+"), std::string::npos) << err;
    }
    EXPECT_EQ(listing(), std::set<std::string>{"src.bin"});
}

TEST_F(CliTest, QuietPrintsNoProgress) {
    WriteFile(dir.file("src.bin"), RandomBytes(3000));
    // --quiet silences only the progress on standard error; the summary and the result stay on
    // standard output.
    ASSERT_EQ(cli({"split", "src.bin", "--count", "3", "--quiet"}), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(out.ends_with("Split Complete!\n")) << out;
    // The shortened --qu works for the join too, so both commands know the option.
    ASSERT_EQ(cli({"join", "src.bin.0000", "--to", "joined", "--qu"}), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, joinSummary("src.bin.0000", "joined", "./") + "Join Complete!\n");
}

// `kestrova-cli split ... | head -1`: the reader goes after one line, and the
// split still writes every split file.
TEST_F(CliTest, AClosedOutputPipeDoesNotStopTheRun) {
    const std::string bytes = RandomBytes(5000, 9);
    WriteFile(dir.file("src.bin"), bytes);
    int ends[2];
    // The reading end is closed before the program starts, so even its first write to standard
    // output fails. By default the signal SIGPIPE would end the program at that point.
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    Redirects redirects;
    redirects.outFd = ends[1];
    const CliResult r = RunProgram(KESTROVA_CLI, {"split", "src.bin", "--count", "50"}, dir.path(), redirects);
    ::close(ends[1]);
    // A reader that went away is no error, unlike the full device in the next test, which makes
    // the same command exit 1.
    EXPECT_EQ(r.status, 0) << r.err;
    std::string joined;
    // 5000 bytes in 50 split files, joined in the order of their index; one that is missing or cut
    // short makes the comparison fail.
    for (int i = 0; i < 50; ++i) joined += ReadFile(dir.file("src.bin.") + kestrova::PartIndexText(i));
    EXPECT_EQ(joined, bytes);
    EXPECT_TRUE(r.err.ends_with("50/50 100%\n")) << r.err;
}

struct FullOutputRow {
    const char* name;
    Args args;
    bool errFull; // standard error full instead of standard output
};

class CliFullOutputTest : public CliTest, public ::testing::WithParamInterface<FullOutputRow> {};

// As cat does: output that cannot be written is a failure, even after a run.
TEST_P(CliFullOutputTest, FailsWithExitOne) {
    // Every write to this device fails with "No space left on device", which gives a full disk
    // without filling one.
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    WriteFile(dir.file("a"), RandomBytes(3000));
    Redirects redirects;
    (GetParam().errFull ? redirects.errPath : redirects.outPath) = "/dev/full";
    // The redirect replaces one of the two streams; the other is collected as usual.
    const CliResult r = RunProgram(KESTROVA_CLI, GetParam().args, dir.path(), redirects);
    EXPECT_EQ(r.status, 1);
    // When standard error itself is full there is nowhere to print the reason, so the exit status
    // is the only sign left to check.
    if (!GetParam().errFull) {
        EXPECT_TRUE(r.err.ends_with("kestrova-cli: write error: No space left on device\n")) << r.err;
    }
}

// The split rows matter most: the split files may all have been written, and still the status is
// 1, as the summary or the progress was lost.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliFullOutputTest,
    ::testing::Values(FullOutputRow{"Checksum", {"checksum", "a", "a"}, false},
                      FullOutputRow{"Help", {"--help"}, false}, FullOutputRow{"Version", {"--version"}, false},
                      FullOutputRow{"SplitSummary", {"split", "a", "--count", "2"}, false},
                      FullOutputRow{"SplitProgress", {"split", "a", "--count", "2"}, true}),
    RowName());

namespace {

// The length of one split file in the runs that are stopped or kept waiting. Their sources are
// four of these, so each finished file adds 25%.
constexpr std::size_t kPiece = 1024 * 1024;

} // namespace

struct StopSignalRow {
    const char* name;
    int signal;
};

// Each of the four tests of this class runs once with each signal in the list further down.
class CliStopSignalTest : public CliTest, public ::testing::WithParamInterface<StopSignalRow> {};

// Standard error as a pipe with room left for one progress line only: the program
// writes "1/4 25%" and then waits in its next progress report until the test
// reads the pipe. A signal sent in between surely comes while the run goes on.
class ProgressGate {
  public:
    // Fills the pipe up to 12 free bytes. "1/4 25%\n" takes 8 of them, and the 4 left are too few
    // for "2/4 50%\n". A pipe takes a write this small whole or not at all, so the program waits
    // there.
    ProgressGate() {
        // Close-on-exec keeps the program from inheriting the two ends as extra descriptors. A
        // second open writing end would keep drain() from ever seeing the end.
        if (::pipe2(ends_, O_CLOEXEC) != 0) return;
        // The kernel may round the capacity up and returns the one it really set, so the filler is
        // measured by the answer and not by the request.
        const int size = ::fcntl(ends_[1], F_SETPIPE_SZ, 4096);
        const std::string filler(static_cast<std::size_t>(size) - 12, 'f');
        ok_ = size > 12 && ::write(ends_[1], filler.data(), filler.size()) == static_cast<ssize_t>(filler.size());
    }
    // Closes what is still open; -1 marks an end that was never opened or has been closed already.
    ~ProgressGate() {
        for (int fd : ends_)
            if (fd >= 0) ::close(fd);
    }
    bool ok() const { return ok_; }
    // Hands out the descriptor's number only. The gate goes on owning it, so it must outlive the
    // start of the program.
    Redirects redirects() const {
        Redirects r;
        r.errFd = ends_[1];
        return r;
    }
    // After the program has started: only it may write now.
    void closeWriteEnd() {
        ::close(ends_[1]);
        // Forgets the number so that the destructor does not close it again, since by then it may
        // belong to another open file.
        ends_[1] = -1;
    }
    // Waits until the first progress line is in the pipe.
    bool waitForFirstLine() {
        return WaitUntil([this] {
            int queued = 0;
            // FIONREAD gives the number of unread bytes. The filler alone is 4084; with the 8
            // bytes of the first progress line it is 4092, which is the value waited for.
            return ::ioctl(ends_[0], FIONREAD, &queued) == 0 && queued >= 4096 - 4;
        });
    }
    // Reads everything until the program has closed its end; what it wrote.
    std::string drain() {
        // Reading makes room, so this is also what lets the waiting program go on. It comes after
        // closeWriteEnd(): with the test's own end still open, the read would never return 0.
        std::string all;
        char buffer[4096];
        for (ssize_t got; (got = ::read(ends_[0], buffer, sizeof buffer)) != 0;)
            if (got > 0) all.append(buffer, static_cast<std::size_t>(got));
        // Cuts off the 4084 bytes of filler, which come first.
        return all.substr(4096 - 12);
    }

  private:
    int ends_[2] = {-1, -1};
    bool ok_ = false;
};

// The split ends at its next stop check: before .0001 or after it, never with
// the last split file.
TEST_P(CliStopSignalTest, StopsASplitBetweenSplitFiles) {
    const std::string bytes = RandomBytes(4 * kPiece, 12);
    WriteFile(dir.file("src.bin"), bytes);
    ProgressGate gate;
    ASSERT_TRUE(gate.ok());
    // The steps have a fixed order: start the program, close the test's writing end, wait for the
    // first line, send the signal, and only then read the pipe.
    RunningProgram split(KESTROVA_CLI, {"split", "src.bin", "--count", "4"}, dir.path(), gate.redirects());
    gate.closeWriteEnd();
    ASSERT_TRUE(gate.waitForFirstLine());
    ASSERT_EQ(::kill(split.pid(), GetParam().signal), 0);
    // Before Wait(), because the program can not end while it is held up writing to the full pipe.
    const std::string progress = gate.drain();
    const CliResult r = split.Wait();

    // Status 4 tells a script that the run was stopped on request, as opposed to 1 for a failure.
    EXPECT_EQ(r.status, 4) << progress;
    EXPECT_TRUE(r.out.ends_with("Split Stopped!\n")) << r.out;
    EXPECT_TRUE(progress.starts_with("1/4 25%\n")) << progress;
    EXPECT_EQ(ReadFile(dir.file("src.bin.0000")), bytes.substr(0, kPiece));
    // Whether the signal comes before or after the copy of .0001 is a matter of timing, so both
    // outcomes are allowed. If the file is there, though, it has to be whole.
    if (Exists(dir.file("src.bin.0001"))) {
        EXPECT_EQ(ReadFile(dir.file("src.bin.0001")), bytes.substr(kPiece, kPiece));
    }
    EXPECT_FALSE(Exists(dir.file("src.bin.0002")));
    EXPECT_FALSE(Exists(dir.file("src.bin.0003")));
    EXPECT_EQ(ReadFile(dir.file("src.bin")), bytes);
}

// The same for a join with the delete option: what it joined is gone, the rest stays.
TEST_P(CliStopSignalTest, StopsAJoinBetweenSplitFiles) {
    std::vector<std::string> pieces;
    for (int i = 0; i < 4; ++i) {
        // Each split file gets bytes from a seed of its own, so that a wrong order or a repeated
        // file shows in the comparison.
        pieces.push_back(RandomBytes(kPiece, static_cast<std::uint32_t>(13 + i)));
        WriteFile(dir.file("x.000" + std::to_string(i)), pieces.back());
    }
    ProgressGate gate;
    ASSERT_TRUE(gate.ok());
    RunningProgram join(KESTROVA_CLI, {"join", "x.0000", "--to", "joined", "--delete"}, dir.path(), gate.redirects());
    gate.closeWriteEnd();
    ASSERT_TRUE(gate.waitForFirstLine());
    ASSERT_EQ(::kill(join.pid(), GetParam().signal), 0);
    const std::string progress = gate.drain();
    const CliResult r = join.Wait();

    EXPECT_EQ(r.status, 4) << progress;
    // A stopped join keeps what it has under this name and not as "joined", so an unfinished file
    // is not mistaken for the result.
    const std::string joined = ReadFile(dir.file("joined.partial"));
    // The length tells how far the join came: one split file or two, depending on when the signal
    // was seen. The checks below follow from it.
    const bool second = joined.size() == 2 * kPiece;
    EXPECT_EQ(
        r.out,
        joinSummary("x.0000", "joined", "./") + "Join Stopped! " +
            (second ? "Split files 'x.0000' to 'x.0001' are" : "Split file 'x.0000' is") +
            " now in 'joined.partial'; add the split files after them to its end to finish it.\n");
    EXPECT_EQ(joined, second ? pieces[0] + pieces[1] : pieces[0]);
    EXPECT_FALSE(Exists(dir.file("x.0000")));
    // With --delete, a split file may be gone only if its bytes are in the partial file. Otherwise
    // stopping would lose data.
    EXPECT_EQ(Exists(dir.file("x.0001")), !second);
    EXPECT_EQ(ReadFile(dir.file("x.0002")), pieces[2]);
    EXPECT_EQ(ReadFile(dir.file("x.0003")), pieces[3]);
}

// The hidden temporary files in the folder: split files or a joined file not yet whole.
std::set<std::string> Temporaries(const std::string& folder) {
    // Both the start and the end of the name are compared, so other hidden files in the folder are
    // not counted.
    std::set<std::string> names;
    for (const std::string& name : ListFolder(folder))
        if (name.starts_with(".kestrova-") && name.ends_with(".tmp")) names.insert(name);
    return names;
}

// Progress on a paused terminal: the run waits in its first drawing, 16 MiB into a
// split file of 64 MiB, when the signal comes. It stops there, not at the end of
// that file, and keeps no part of it.
TEST_P(CliStopSignalTest, StopsASplitWithinItsSplitFile) {
    // A sparse file of 128 MiB takes hardly any disk space. Cut in two, it gives the split files
    // of 64 MiB that the run is to be stopped in.
    MakeSparseFile(dir.file("big.bin"), std::int64_t{128} << 20);
    PausedTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    RunningProgram split(KESTROVA_CLI, {"split", "big.bin", "--count", "2"}, dir.path(), terminal.redirects());
    terminal.ProgramStarted();
    // The signal must not be sent before the program is held up in its drawing; sent earlier, it
    // could stop the run before any copying began.
    ASSERT_TRUE(WaitUntil([&] { return WaitsInWriteToStandardError(split.pid()); }));
    // Exactly one temporary file, the unfinished first split file. Seeing it now gives the later
    // check for none its meaning.
    ASSERT_EQ(Temporaries(dir.path()).size(), 1u);
    ASSERT_EQ(::kill(split.pid(), GetParam().signal), 0);
    // The terminal has to take output again before Wait(), or the program would stay in its write
    // and never get to its stop check.
    const std::string progress = terminal.ResumeAndReadAll();
    const CliResult r = split.Wait();

    EXPECT_EQ(r.status, 4) << progress;
    EXPECT_TRUE(r.out.ends_with("\nSplit Stopped!\n")) << r.out;
    EXPECT_EQ(Temporaries(dir.path()), std::set<std::string>{});
    EXPECT_FALSE(Exists(dir.file("big.bin.0000")));
    EXPECT_FALSE(Exists(dir.file("big.bin.0001")));
    // The check file is kept and says that the split is incomplete, which verify later reports
    // instead of judging the files.
    EXPECT_NE(ReadFile(dir.file("big.bin.sha256")).find("# complete: no\n"), std::string::npos);
}

// The same for a join with the delete option: its unfinished joined file holds no
// whole split file yet, so it goes, and every split file stays.
TEST_P(CliStopSignalTest, StopsAJoinWithinItsSplitFile) {
    const std::int64_t length = std::int64_t{64} << 20;
    MakeSparseFile(dir.file("x.0000"), length);
    MakeSparseFile(dir.file("x.0001"), length);
    PausedTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    RunningProgram join(KESTROVA_CLI, {"join", "x.0000", "--to", "joined", "--delete"}, dir.path(),
                        terminal.redirects());
    terminal.ProgramStarted();
    ASSERT_TRUE(WaitUntil([&] { return WaitsInWriteToStandardError(join.pid()); }));
    // The partial file is there while the join runs, so its absence at the end shows that it was
    // removed and not that it was never made.
    ASSERT_TRUE(Exists(dir.file("joined.partial")));
    ASSERT_EQ(::kill(join.pid(), GetParam().signal), 0);
    const std::string progress = terminal.ResumeAndReadAll();
    const CliResult r = join.Wait();

    EXPECT_EQ(r.status, 4) << progress;
    // The summary, then the message alone: nothing is in the joined file to name.
    EXPECT_TRUE(r.out.ends_with("\nJoin Stopped!\n")) << r.out;
    // The folder holds the two split files and nothing else: no "joined", no "joined.partial" and
    // no temporary file, and --delete has removed nothing.
    EXPECT_EQ(ListFolder(dir.path()), (std::set<std::string>{"x.0000", "x.0001"}));
    EXPECT_EQ(kestrova::FileLength(dir.file("x.0000")), length);
    EXPECT_EQ(kestrova::FileLength(dir.file("x.0001")), length);
}

// Ctrl+C at a terminal sends SIGINT, and kill sends SIGTERM unless told otherwise; both must end a
// run in the same orderly way.
INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignalTest,
                         ::testing::Values(StopSignalRow{"CtrlC", SIGINT}, StopSignalRow{"Term", SIGTERM}),
                         RowName());

// On a terminal the progress is one line, redrawn in place and ended once.
TEST_F(CliTest, ProgressOnATerminalIsOneRedrawnLine) {
    WriteFile(dir.file("src.bin"), RandomBytes(3000));
    // The second pass splits the same source again over the files of the first, this time with
    // --quiet.
    for (const bool quiet : {false, true}) {
        int terminal = -1, side = -1;
        ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
        Redirects redirects;
        redirects.errFd = side;
        Args args{"split", "src.bin", "--count", "3"};
        if (quiet) args.push_back("--quiet");
        RunningProgram split(KESTROVA_CLI, args, dir.path(), redirects);
        ::close(side);
        std::string shown;
        char buffer[4096];
        // The read fails once the program has ended and no descriptor for the other side is left,
        // which is why the test closed its own copy right after the start.
        for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<std::size_t>(got));
        ::close(terminal);
        // Only after the reading, since a program that fills the terminal's buffer would wait for
        // a reader and never end.
        const CliResult r = split.Wait();
        ASSERT_EQ(r.status, 0) << shown;
        if (quiet) {
            // Even on a terminal --quiet writes nothing at all, not even the closing line end.
            EXPECT_EQ(shown, "");
            continue;
        }
        EXPECT_TRUE(shown.starts_with("\r1/3")) << shown;
        // The last file is drawn however soon it follows the one before, so 100% always appears.
        EXPECT_NE(shown.find("\r3/3 100%"), std::string::npos) << shown;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
        EXPECT_TRUE(shown.ends_with("\r\n")) << shown; // the terminal's own line end
    }
}

// Every message on standard error is one GNU tools would write: the program's
// name, the file it concerns unless the text names it, then the text.
struct DiagnosticRow {
    const char* name;
    Args args;
    int status;
    // The whole of standard error, compared exactly, so that an extra line fails the row too.
    std::string err;
};

class CliDiagnosticTest : public CliTest, public ::testing::WithParamInterface<DiagnosticRow> {};

TEST_P(CliDiagnosticTest, NamesTheProgramAndTheFile) {
    WriteFile(dir.file("src.bin"), RandomBytes(10));
    WriteFile(dir.file("a.0000"), "abc");
    // None of the rows may create or remove a file, so the listing is compared with this one at
    // the end.
    const std::set<std::string> before = listing();
    EXPECT_EQ(cli(GetParam().args), GetParam().status);
    EXPECT_EQ(err, GetParam().err);
    // All but the usage errors' pointer to the help, worded as GNU tools word it.
    for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1)
        if (err.compare(at, 4, "Try ") != 0) {
            // The program's name with its colon and blank is 14 characters, and each line that is
            // no pointer to the help has to start with it.
            EXPECT_EQ(err.substr(at, 14), "kestrova-cli: ") << err;
        }
    EXPECT_EQ(listing(), before);
}

// Two rows look alike but differ in status: a missing file is refused with 3, while /proc/self/mem
// can be opened and then fails to read at address 0, which exits 1 as a failure of the work. The
// count of 16 digits is turned down for its length alone.
INSTANTIATE_TEST_SUITE_P(
    Messages, CliDiagnosticTest,
    ::testing::Values(
        DiagnosticRow{"ChecksumOfAMissingFile",
                      {"checksum", "src.bin", "missing"},
                      3,
                      "kestrova-cli: cannot open 'missing': No such file or directory\n"
                      "kestrova-cli: missing: File not found or some unexpected error.\n"},
        DiagnosticRow{"ChecksumOfAMissingFirstFile",
                      {"checksum", "missing", "src.bin"},
                      3,
                      "kestrova-cli: cannot open 'missing': No such file or directory\n"
                      "kestrova-cli: missing: File not found or some unexpected error.\n"},
        // Opened but not read through: a failure, as a failed copy is.
        DiagnosticRow{"ChecksumOfAnUnreadableFile",
                      {"checksum", "src.bin", "/proc/self/mem"},
                      1,
                      "kestrova-cli: cannot read '/proc/self/mem': Input/output error\n"
                      "kestrova-cli: /proc/self/mem: File not found or some unexpected error.\n"},
        DiagnosticRow{"ChecksumOfADevice",
                      {"checksum", "src.bin", "/dev/null"},
                      3,
                      "kestrova-cli: File '/dev/null' is not a regular file (it is a device, a "
                      "pipe or a folder).\n"},
        DiagnosticRow{"ChecksumWithoutAName",
                      {"checksum", "", "src.bin"},
                      3,
                      "kestrova-cli: Enter the name of the first file.\n"},
        DiagnosticRow{"SplitOfAMissingFile",
                      {"split", "missing", "--count", "2"},
                      3,
                      "kestrova-cli: cannot measure 'missing': No such file or directory\n"
                      "kestrova-cli: File 'missing' not found or some unexpected error.\n"},
        DiagnosticRow{"SplitIntoOne",
                      {"split", "src.bin", "--count", "1"},
                      3,
                      "kestrova-cli: src.bin: File can not be split into zero or one part.\n"},
        DiagnosticRow{"SplitLargerThanTheSource",
                      {"split", "src.bin", "--size", "1MB"},
                      3,
                      "kestrova-cli: src.bin: Size of source file is smaller than split part.\n"},
        DiagnosticRow{"SplitIntoTooMany",
                      {"split", "src.bin", "--count", "9999999999999999"},
                      3,
                      "kestrova-cli: src.bin: A split can make at most 10000 split files; this one "
                      "would make far "
                      "more. Enter a larger split size or a smaller number of split files.\n"},
        DiagnosticRow{"SplitWithoutASaveToPath",
                      {"split", "src.bin", "--count", "2", "--to", ""},
                      3,
                      "kestrova-cli: Enter the name of the file to save the split file as.\n"},
        DiagnosticRow{"JoinOfAMissingSeries",
                      {"join", "missing.0000"},
                      3,
                      "kestrova-cli: Split file 'missing.0000' not found. Nothing was joined.\n"},
        DiagnosticRow{"JoinOfNoSplitFile",
                      {"join", "src.bin"},
                      3,
                      "kestrova-cli: 'src.bin' is not the name of a split file: it should end in "
                      "an index such as "
                      ".0000 or .001.\n"},
        DiagnosticRow{"VerifyWithoutACheckFile",
                      {"verify", "a.0000"},
                      3,
                      "kestrova-cli: The series 'a' has no check file: none of 'a.sha256', 'a.md5' "
                      "or 'a.crc' was "
                      "found.\n"},
        DiagnosticRow{"VerifyWithoutAName",
                      {"verify", ""},
                      3,
                      "kestrova-cli: Enter the name of the checksum file or of a split file.\n"},
        DiagnosticRow{"UnknownSpeed",
                      {"join", "a.0000", "--speed", "6x"},
                      2,
                      "kestrova-cli: unknown speed '6x'; use 1x, 2x, 3x, 4x or 5x\n"
                      "Try 'kestrova-cli --help' for more information.\n"}),
    RowName());

// One rule for a size, as split -b has: blanks may come before it and nothing
// after it; any other text is a usage error, said with where to find help, and
// nothing is written.
TEST_F(CliTest, SizeMistakesAreUsageErrors) {
    WriteFile(dir.file("src.bin"), RandomBytes(3000));
    // A word that starts with a dash is still the value when it follows --size, so "-1K" reaches
    // the size check and is not read as an option.
    for (const std::string& size : std::vector<std::string>{"1K ", "1.5K", "1.5M", "0", "0K", "1 K",
                                                            "KB", "", "1MB2", "-1K", "1TB"}) {
        // A wrong size exits 2, whereas a wrong --count such as 1.5 exits 3 as refused input.
        EXPECT_EQ(cli({"split", "src.bin", "--size", size}), 2) << size;
        // The message repeats the size between quotes exactly as given, so that a blank at its end
        // can be seen; an empty size shows as ''.
        EXPECT_TRUE(err.starts_with("kestrova-cli: --size '" + size + "': ")) << err;
        EXPECT_TRUE(err.ends_with(".\nTry 'kestrova-cli --help' for more information.\n")) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(cli({"split", "src.bin", "--size", "1.5M"}), 2);
    EXPECT_EQ(err, "kestrova-cli: --size '1.5M': Only integer values allowed for split size.\n"
                   "Try 'kestrova-cli --help' for more information.\n");
    EXPECT_EQ(cli({"split", "src.bin", "--size", "0K"}), 2);
    EXPECT_TRUE(err.starts_with("kestrova-cli: --size '0K': Split size can not be zero.\n")) << err;
    EXPECT_EQ(listing(), std::set<std::string>{"src.bin"});
}

TEST_F(CliTest, SpeedsInEitherCase) {
    const std::string bytes = RandomBytes(300000, 10);
    WriteFile(dir.file("src.bin"), bytes);
    // Split and join read the speed separately, so the capital X is tried on both, once after a
    // blank and once after an equals sign with the name cut short.
    ASSERT_EQ(cli({"split", "src.bin", "--count", "2", "--speed", "2X"}), 0) << err;
    ASSERT_EQ(cli({"join", "src.bin.0000", "--to", "joined", "--sp=5X"}), 0) << err;
    EXPECT_EQ(ReadFile(dir.file("joined")), bytes);
}

// The split files are named after the source wherever --to points; the summary
// says the name they are written under.
TEST_F(CliTest, SummaryNamesTheSplitFilesAsWritten) {
    const std::string bytes = RandomBytes(3000, 11);
    WriteFile(dir.file("src.bin"), bytes);
    std::filesystem::create_directory(dir.file("sub"));
    // "other-name.bin" is not used for anything: only the folder "sub/" is taken from this path.
    ASSERT_EQ(cli({"split", "src.bin", "--count", "3", "--to", "sub/other-name.bin"}), 0) << err;
    // The line break at the start of the text ties the match to the beginning of a line, and the
    // two lines have to follow each other.
    EXPECT_NE(out.find("\nOutput File Name:       src.bin\nOutput File Directory:  sub/\n"),
              std::string::npos)
        << out;
    // Comparing the whole folder shows that no file was made under the other name and that the
    // check file follows the source's name too.
    EXPECT_EQ(
        ListFolder(dir.file("sub")),
        (std::set<std::string>{"src.bin.0000", "src.bin.0001", "src.bin.0002", "src.bin.sha256"}));
    EXPECT_EQ(ReadFile(dir.file("sub/src.bin.0000")) + ReadFile(dir.file("sub/src.bin.0001")) +
                  ReadFile(dir.file("sub/src.bin.0002")),
              bytes);
}

// The join's summary says what it reads and what it writes, as the split's does.
TEST_F(CliTest, JoinPrintsItsSummaryFirst) {
    WriteFile(dir.file("src.bin"), RandomBytes(3000, 12));
    std::filesystem::create_directory(dir.file("joined"));
    ASSERT_EQ(cli({"split", "src.bin", "--count", "3"}), 0) << err;
    // The join is started from the last split file. The summary names the file as given, and the
    // output is still src.bin in the folder.
    ASSERT_EQ(cli({"join", "src.bin.0002", "--to", "joined"}), 0) << err;
    EXPECT_EQ(out, joinSummary("src.bin.0002", "src.bin", "joined/") + "Join Complete!\n");
    // Here --to is a path and not a folder, so the name comes from it and the folder is shown in
    // full.
    ASSERT_EQ(cli({"join", "src.bin.0000", "--to", dir.file("whole.bin")}), 0) << err;
    EXPECT_EQ(out, joinSummary("src.bin.0000", "whole.bin", dir.path()) + "Join Complete!\n");
    EXPECT_EQ(ReadFile(dir.file("whole.bin")), ReadFile(dir.file("src.bin")));
}

// A path too long to be taken apart gets the join window's general message, as
// the split's does, instead of ending the program.
TEST_F(CliTest, JoinOfAPathTooLongIsRefused) {
    // 40005 characters in all, more than the 32767 that the program takes as one text.
    const std::string name = std::string(40000, 'a') + ".0000";
    for (const Args& args : std::vector<Args>{{"join", name}, {"join", name, "--to", "joined"}}) {
        EXPECT_EQ(cli(args), 3);
        EXPECT_EQ(err, "kestrova-cli: " + name + ": text longer than 32767 characters\nkestrova-cli: File '" +
                           name + "' not found or some unexpected error.\n");
        // The refusal comes before the summary, which would need the path taken apart into folder
        // and name.
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(listing(), std::set<std::string>{});
}

struct SpecialSaveToRow {
    const char* name;
    // The word with its article, as it stands in the message after "is".
    const char* kind;
    // A plain function pointer, so the lambdas in the rows can not capture anything and get the
    // path as their argument.
    void (*make)(const std::string& path); // makes the special file at `path`
};

class CliSpecialSaveToTest : public CliTest,
                             public ::testing::WithParamInterface<SpecialSaveToRow> {};

// A --to that is a device, a FIFO or a socket has no folder to write into: it is
// refused before anything is written, rather than taken for its folder (/dev).
TEST_P(CliSpecialSaveToTest, IsRefusedBeforeAnythingIsWritten) {
    WriteFile(dir.file("src.bin"), RandomBytes(3000));
    GetParam().make(dir.file("target"));
    const std::set<std::string> before = listing();
    // The same file by its bare name and by its full path. The message has to repeat each as
    // typed, without adding "./".
    for (const std::string& to : {std::string("target"), dir.file("target")}) {
        EXPECT_EQ(cli({"split", "src.bin", "--count", "2", "--to", to}), 3);
        EXPECT_EQ(err, "kestrova-cli: Save-to path '" + to + "' is " + GetParam().kind +
                           ", not a folder or a file. Give --to a folder, or a path in one.\n");
        EXPECT_EQ(out, "");
        EXPECT_EQ(listing(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliSpecialSaveToTest,
    ::testing::Values(SpecialSaveToRow{"Device", "a device",
                                       [](const std::string& path) {
                                           // Making a device takes special rights, so a link to an
                                           // existing one stands in for it. The program has to
                                           // follow the link to see that its target is a device.
                                           std::filesystem::create_symlink("/dev/null", path);
                                       }},
                      SpecialSaveToRow{"Fifo", "a FIFO",
                                       [](const std::string& path) {
                                           // The assertion macros return from the function on
                                           // failure, which they can do here because the lambda
                                           // returns nothing.
                                           ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                       }},
                      SpecialSaveToRow{"Socket", "a socket",
                                       [](const std::string& path) {
                                           const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                           sockaddr_un address{};
                                           address.sun_family = AF_UNIX;
                                           // The field for the path is a small fixed array. The
                                           // path has to be shorter than it, so that a zero byte
                                           // is left at the end.
                                           ASSERT_LT(path.size(), sizeof address.sun_path);
                                           // std::string::copy adds no closing zero; it is there
                                           // because the whole address was set to zero above.
                                           path.copy(address.sun_path, path.size());
                                           // Binding is what creates the socket file, and the file
                                           // stays when the descriptor is closed.
                                           ASSERT_EQ(::bind(fd,
                                                            reinterpret_cast<sockaddr*>(&address),
                                                            sizeof address),
                                                     0);
                                           ::close(fd);
                                       }}),
    RowName());

TEST_F(CliTest, DevNullAfterToWritesNothingIntoDev) {
    WriteFile(dir.file("src.bin"), RandomBytes(3000));
    // If the path were taken for a file name, its folder would be /dev and the split files would
    // go there; the two checks below look for exactly those.
    EXPECT_EQ(cli({"split", "src.bin", "--count", "2", "--to", "/dev/null"}), 3);
    EXPECT_EQ(err, "kestrova-cli: Save-to path '/dev/null' is a device, not a folder or a file. "
                   "Give --to a folder, "
                   "or a path in one.\n");
    EXPECT_FALSE(Exists("/dev/src.bin.0000"));
    EXPECT_FALSE(Exists("/dev/src.bin.sha256"));
}

struct TerminalRow {
    const char* name;
    // An unsigned short, like the field of winsize that it is copied into.
    unsigned short columns;
    const char* lastLine; // how the last line drawn starts
};

class CliTerminalTest : public CliTest, public ::testing::WithParamInterface<TerminalRow> {};

// However narrow the terminal, the progress line is cut to fit it: no redraw
// wraps it onto a row of its own, and only its end moves to the next line.
TEST_P(CliTerminalTest, ProgressFitsTheTerminalsWidth) {
    // 3 MiB in 30 split files make the line redraw with both one-digit and two-digit numbers in
    // front.
    WriteFile(dir.file("src.bin"), RandomBytes(3 * 1024 * 1024, 14));
    int terminal = -1, side = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = GetParam().columns;
    ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, &size), 0);
    Redirects redirects;
    redirects.errFd = side;
    RunningProgram split(KESTROVA_CLI, {"split", "src.bin", "--count", "30"}, dir.path(),
                         redirects);
    ::close(side);
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    ::close(terminal);
    // Wait() comes after the terminal has been read to its end, so the program is never held up by
    // a full buffer.
    ASSERT_EQ(split.Wait().status, 0) << shown;

    // Only the closing line end may move the cursor down. A redraw that wrapped would count as a
    // further row.
    EXPECT_EQ(RowsAdvanced(shown, GetParam().columns), 1) << shown;
    ASSERT_TRUE(shown.ends_with("\r\n")) << shown;
    // Goes from one carriage return to the next and measures the text between them, which has to
    // be shorter than the width. The condition ends the loop at the final "\r\n", which begins no
    // drawing.
    for (std::size_t at = shown.find('\r'); at + 2 < shown.size(); at = shown.find('\r', at + 1))
        EXPECT_LT(shown.find_first_of("\r\n", at + 1) - at - 1, GetParam().columns) << shown;
    // The search starts before the final "\r\n", so it finds the carriage return that began the
    // last drawing.
    const std::string last = shown.substr(shown.rfind('\r', shown.size() - 3) + 1);
    EXPECT_TRUE(last.starts_with(GetParam().lastLine)) << last;
}

// "30/30 100%" has 10 characters; the sizes would make it 21. That fits in 40 columns but not in
// 16, where the line end has to follow the percentage directly.
INSTANTIATE_TEST_SUITE_P(Widths, CliTerminalTest,
                         ::testing::Values(TerminalRow{"Forty", 40, "30/30 100% 3MB of 3MB"},
                                           TerminalRow{"Sixteen", 16, "30/30 100%\r\n"}),
                         RowName());

struct BusyRunRow {
    const char* name;
    // Both kinds of run must print "1/4 25%" first, as the gate has room for just that line.
    Args args; // a run over the series of src.bin, which has been split into four
};

class CliBusySeriesTest : public CliTest, public ::testing::WithParamInterface<BusyRunRow> {};

// While a split or join works on a series, its files are changing: verify says
// the series is in use instead of judging files half written or half deleted.
TEST_P(CliBusySeriesTest, VerifySaysTheSeriesIsInUse) {
    WriteFile(dir.file("src.bin"), RandomBytes(4 * kPiece, 15));
    // The series is complete before the second run starts, so without that run verify would find
    // nothing wrong. --quiet is used because only the second run writes to the gate.
    ASSERT_EQ(cli({"split", "src.bin", "--count", "4", "--quiet"}), 0) << err;
    ProgressGate gate;
    ASSERT_TRUE(gate.ok());
    RunningProgram run(KESTROVA_CLI, GetParam().args, dir.path(), gate.redirects());
    gate.closeWriteEnd();
    // The run now waits to write its second progress line, holding the series' lock.
    ASSERT_TRUE(gate.waitForFirstLine());
    // Both split files and the check file lead to the same series, so the answer has to be the
    // same for all three.
    for (const char* typed : {"src.bin.0000", "src.bin.sha256", "./src.bin.0003"}) {
        // Exit 3 and an empty output: no file is judged, so a script can not take the busy series
        // for a damaged one.
        EXPECT_EQ(cli({"verify", typed}), 3) << typed;
        EXPECT_EQ(err, "kestrova-cli: The split files of 'src.bin' are in use by another split or "
                       "join. Wait until "
                       "it has ended, then try again.\n");
        EXPECT_EQ(out, "");
    }
    // Lets the waiting run go on to its end; without it the Wait() below would never return.
    gate.drain();
    ASSERT_EQ(run.Wait().status, 0);
    // The lock is gone with the run, and the series is whole again. The split has rewritten it
    // from the same source, and the join, without --delete, has left it in place.
    EXPECT_EQ(cli({"verify", "src.bin.sha256"}), 0) << err;
}

// One run writes the split files and the other only reads them; verify has to step back from both.
INSTANTIATE_TEST_SUITE_P(
    Runs, CliBusySeriesTest,
    ::testing::Values(BusyRunRow{"Split", {"split", "src.bin", "--count", "4"}},
                      BusyRunRow{"Join", {"join", "src.bin.0000", "--to", "joined"}}),
    RowName());
