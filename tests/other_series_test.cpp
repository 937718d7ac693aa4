// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Series that other tools make (NAME.001, NAME.002, ... or from NAME.000), and
// the check files they write beside them (.crc, .md5, .sha256).
#include "core/platform/digest.h"
#include "core/series/series_naming.h"
#include "tests/support/cli_runner.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <zlib.h>

using namespace kestrova;
using namespace kestrova::testing;
using Args = std::vector<std::string>;

namespace {

// The fixture's source is kParts * kPart + 123 = 140123 bytes, so a split by kPart gives seven
// files of 20000 bytes and an eighth of 123. That is why the tests count to 8 and expect "1/8 "
// although kParts is 7. A change of kParts must be carried into those literals.
constexpr std::size_t kPart = 20000;
constexpr int kParts = 7;

// The text keeps its leading zeros: the search for a CRC-32 starting with "00" further down
// depends on that.
std::string crc32Hex(const std::string& bytes) {
    Digest crc(Digest::Kind::Crc32);
    crc.Update(bytes.data(), bytes.size());
    return crc.Hex();
}

} // namespace

// A test starts with film.mkv alone in its own folder, and usually splits it and then compares a
// joined file with the copy kept in memory.
class OtherSeriesTest : public ::testing::Test {
protected:
    // Must stay declared before output, whose initializer calls it.
    TempDir dir;
    // What a correct join must give back. A test that needs other content has to change this and
    // film.mkv together, before splitting.
    std::string bytes = RandomBytes(kParts * kPart + 123, 12);
    std::string output = dir.file("joined.mkv");
    // Holds the latest run only. In EXPECT_EQ(cli(...), 0) << result.err the run comes before the
    // message is built, so the message shows the errors of that same run.
    CliResult result;

    void SetUp() override { WriteFile(dir.file("film.mkv"), bytes); }
    // The program runs inside the test's folder, so bare names such as "film.crc" are found there.
    // In these tests status 3 goes with a refusal, 1 with content or a length that does not match,
    // and 2 with an option value that is not accepted.
    int cli(const Args& args) {
        result = RunProgram(KESTROVA_CLI, args, dir.path());
        return result.status;
    }
    // film.mkv.001 ... (or from .000) as coreutils makes them, the source removed.
    void splitThreeDigits(int first) {
        // The first number decides the names: 1 gives film.mkv.001 to .008, 0 gives .000 to .007.
        // A failed ASSERT in this helper returns from the helper only, so the calling test would
        // go on with film.mkv still in place.
        ASSERT_EQ(RunProgram("/usr/bin/split", {"-b", std::to_string(kPart), "-a", "3",
                                                "--numeric-suffixes=" + std::to_string(first), "film.mkv", "film.mkv."},
                             dir.path()).status, 0);
        // Leaves the split files as the only copy on disk, and the name film.mkv free for a join
        // that is given no --to.
        std::filesystem::remove(dir.file("film.mkv"));
    }
    // Takes the number in the name, not the position: part(3) is the third file of a series from
    // 1, but the fourth of one from 0.
    std::string part(int index) const { return dir.file("film.mkv." + IndexText(Numbering::ThreeDigits, index)); }
};

TEST_F(OtherSeriesTest, FromAnyOfItsFilesTheWholeSeriesJoins) {
    splitThreeDigits(1);
    for (int chosen : {1, 4, 8}) {
        // The output of one pass is still there in the next, so the later joins must also succeed
        // over an existing file. The status matters here, as the content alone could be left from
        // the pass before.
        EXPECT_EQ(cli({"join", part(chosen), "--to", output}), 0) << chosen << ": " << result.err;
        EXPECT_EQ(ReadFile(output), bytes) << chosen;
        // The count starts at the first of eight files whichever one was chosen, so choosing the
        // last does not shorten the join.
        EXPECT_EQ(result.err.substr(0, 4), "1/8 ") << result.err;
    }
}

TEST_F(OtherSeriesTest, SeriesFromZeroJoinsToo) {
    splitThreeDigits(0);
    EXPECT_EQ(cli({"join", part(3), "--to", output}), 0) << result.err;
    EXPECT_EQ(ReadFile(output), bytes);
}

TEST_F(OtherSeriesTest, ProposedJoinedFileIsThePathLessItsIndex) {
    splitThreeDigits(1);
    EXPECT_EQ(ProposedJoinedPath(part(5)), dir.file("film.mkv"));
    // Without --to the join must write to the very path proposed above.
    EXPECT_EQ(cli({"join", part(5)}), 0) << result.err;
    EXPECT_EQ(ReadFile(dir.file("film.mkv")), bytes);
}

TEST_F(OtherSeriesTest, GapOrMissingFirstFileIsRefused) {
    splitThreeDigits(1);
    // Leaves 1 to 3 and 5 to 8: the later files show that the series does not simply end at 3.
    std::filesystem::remove(part(4));
    EXPECT_EQ(cli({"join", part(1), "--to", output}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: Split file '" + part(4) +
                              "' is missing, but later split files exist. Nothing was joined.\n");
    // Now both the first file and the fourth are gone, and the message must name the first.
    std::filesystem::remove(part(1));
    EXPECT_EQ(cli({"join", part(2), "--to", output}), 3);
    EXPECT_EQ(result.err,
              "kestrova-cli: Split file '" + part(1) + "' not found. Nothing was joined.\n");
    EXPECT_FALSE(Exists(output));
}

TEST_F(OtherSeriesTest, WidensPastNineHundredNinetyNine) {
    // Four digits after .999 in a three-digit series.
    WriteFile(dir.file("w.998"), "a");
    WriteFile(dir.file("w.999"), "b");
    WriteFile(dir.file("w.1000"), "c");
    WriteFile(dir.file("w.1001"), "d");
    // Counting starts at 998, so position 0 is w.998 and position 3 is number 1001, written with
    // four digits although the numbering is three.
    SeriesNaming naming(dir.file("w"), Numbering::ThreeDigits, 998);
    EXPECT_EQ(naming.FileName(3), dir.file("w.1001"));
    EXPECT_EQ(naming.PositionOf("w.1000"), 2);
    // The number 999 is in the series, but at this width it is written w.999, so a padded spelling
    // is not one of its names.
    EXPECT_EQ(naming.PositionOf("w.0999"), std::nullopt);
    const auto recognised = RecogniseSeries(dir.file("w.1000"));
    // Has to be fatal, because std::get on the next line throws when the variant holds something
    // else.
    ASSERT_TRUE(std::holds_alternative<SeriesNaming>(recognised));
    EXPECT_EQ(std::get<SeriesNaming>(recognised).numbering(), Numbering::FourDigits); // no .000 or .001 here
}

TEST_F(OtherSeriesTest, CrcFileIsCheckedAndNamedOnAMismatch) {
    splitThreeDigits(1);
    const std::string crc = dir.file("film.mkv.crc");
    WriteFile(crc, "filename=film.mkv\r\nsize=" + std::to_string(bytes.size()) + "\r\ncrc32=" + crc32Hex(bytes) +
                       "\r\n");
    EXPECT_EQ(cli({"join", part(1), "--to", output}), 0) << result.err;
    EXPECT_EQ(ReadFile(output), bytes);

    std::string damaged = ReadFile(part(3));
    // Flipping one bit keeps the length at 140123, so the size line still agrees and only the
    // CRC-32 can show the damage.
    damaged[5] ^= 1;
    WriteFile(part(3), damaged);
    EXPECT_EQ(cli({"join", part(1), "--to", output, "--delete"}), 1);
    EXPECT_TRUE(result.err.ends_with("The joined file '" + output +
                                     "' does not match the CRC-32 that 'film.mkv.crc' records for it.\n"))
        << result.err;
    // Checked only as a whole, no split file was deleted.
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(Exists(part(i))) << i;
}

TEST_F(OtherSeriesTest, CrcFileOfAnotherLengthIsRefusedBeforeJoining) {
    splitThreeDigits(1);
    // The CRC-32 is made up too, yet the message expected below speaks of the length alone: 140123
    // bytes against 5.
    WriteFile(dir.file("film.mkv.crc"), "filename=film.mkv\nsize=5\ncrc32=0\n");
    EXPECT_EQ(cli({"join", part(1), "--to", output, "--delete"}), 3);
    EXPECT_EQ(result.err,
              "kestrova-cli: The split files hold " + std::to_string(bytes.size()) +
                  " bytes, but the check file 'film.mkv.crc' records 5 for 'film.mkv'. Nothing was "
                  "joined.\n");
    EXPECT_FALSE(Exists(output));
}

TEST_F(OtherSeriesTest, Md5FileWithLinesForTheSplitFilesIsCheckedAsTheyJoin) {
    splitThreeDigits(1);
    // The pattern matches .001 to .008 but not film.mkv.md5, whose suffix starts with a letter.
    // The list is made before the damage below, so it holds the MD5 of the intact fifth file.
    WriteFile(dir.file("film.mkv.md5"), RunProgram("/usr/bin/sh", {"-c", "md5sum film.mkv.0*"}, dir.path()).out);
    std::string damaged = ReadFile(part(5));
    damaged[7] ^= 1;
    WriteFile(part(5), damaged);
    EXPECT_EQ(cli({"join", part(1), "--to", output, "--delete"}), 1);
    EXPECT_TRUE(result.err.ends_with("Split file '" + part(5) +
                                     "' is damaged: its MD5 does not match the checksum file 'film.mkv.md5'. The "
                                     "join stopped; no split file from 'film.mkv.005' on was deleted. Split files '" +
                                     part(1) + "' to '" + part(4) + "' are now in '" + output +
                                     ".partial'; run the same join again to go on.\n"))
        << result.err;
    // With lines for the single split files, those already checked can go before the join is
    // complete: 1 to 4 are deleted because the unfinished file holds their bytes, and 5 to 8 stay.
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(Exists(part(i))) << i;
    for (int i = 5; i <= 8; ++i) EXPECT_TRUE(Exists(part(i))) << i;
    // 4 * 20000 = 80000 bytes, nothing of the damaged fifth file among them.
    EXPECT_EQ(ReadFile(output + ".partial"), bytes.substr(0, 4 * kPart));

    // Mended, the series is joined from where the join stopped: the list's lines
    // prove where each split file held in the unfinished joined file ends.
    damaged[7] ^= 1;
    // The same flip a second time restores the original byte.
    WriteFile(part(5), damaged);
    // Starts from the fifth file because the first four no longer exist. Their 80000 bytes can
    // come only from the unfinished file, and files 5 to 8 add the other 60123.
    EXPECT_EQ(cli({"join", part(5), "--to", output, "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(output), bytes);
    EXPECT_FALSE(Exists(output + ".partial"));
}

TEST_F(OtherSeriesTest, Sha256FileForTheJoinedFileIsChecked) {
    // Has to run before the split, which removes film.mkv. The list then has one line, for the
    // whole file, and none for the split files.
    const std::string line = RunProgram("/usr/bin/sha256sum", {"film.mkv"}, dir.path()).out;
    splitThreeDigits(1);
    WriteFile(dir.file("film.mkv.sha256"), line);
    EXPECT_EQ(cli({"join", part(1), "--to", output, "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(output), bytes);
    for (int i = 1; i <= 8; ++i) EXPECT_FALSE(Exists(part(i))) << i;
}

TEST_F(OtherSeriesTest, CheckFileOfAnotherFileIsRefused) {
    splitThreeDigits(1);
    // Size and CRC-32 are wrong as well, but the refusal must be about the name, which is quoted
    // as the check file has it.
    WriteFile(dir.file("film.mkv.crc"), "filename=../../etc/passwd\nsize=1\ncrc32=00000000\n");
    EXPECT_EQ(cli({"join", part(1), "--to", output}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: The check file 'film.mkv.crc' can not be used: it "
                          "describes '../../etc/passwd', not "
                          "'film.mkv'. Nothing was joined.\n");
}

TEST_F(OtherSeriesTest, SplitNumberedFromOneJoinsBackWithCatAndChecksWithSha256sum) {
    EXPECT_EQ(cli({"split", dir.file("film.mkv"), "--count", "3", "--numbering", "001", "--to", dir.file("p/")}), 3)
        << "no such folder yet";
    std::filesystem::create_directory(dir.file("p"));
    ASSERT_EQ(cli({"split", dir.file("film.mkv"), "--count", "3", "--numbering=001", "--to", dir.file("p/")}), 0)
        << result.err;
    EXPECT_EQ(RunProgram("/usr/bin/sh", {"-c", "ls"}, dir.file("p")).out,
              "film.mkv.001\nfilm.mkv.002\nfilm.mkv.003\nfilm.mkv.sha256\n");
    // Zero padding makes the shell's alphabetical order the order of the numbers, so a plain cat
    // rebuilds the file. The pattern leaves out film.mkv.sha256.
    EXPECT_EQ(RunProgram("/usr/bin/sh", {"-c", "cat film.mkv.0*"}, dir.file("p")).out, bytes);
    EXPECT_EQ(RunProgram("/usr/bin/sha256sum", {"-c", "film.mkv.sha256"}, dir.file("p")).status, 0);
    // And our join takes it, checked against its own checksum file.
    std::string damaged = ReadFile(dir.file("p/film.mkv.002"));
    damaged[0] ^= 1;
    WriteFile(dir.file("p/film.mkv.002"), damaged);
    // The damage is in the second file and the third is the one chosen, so the join must check
    // more than the file it is given.
    EXPECT_EQ(cli({"join", dir.file("p/film.mkv.003"), "--to", output}), 1);
    EXPECT_NE(result.err.find("Split file '" + dir.file("p/film.mkv.002") + "' is damaged"), std::string::npos)
        << result.err;
    // The source is still there, since split keeps it, so status 2 comes from the numbering "01"
    // and not from a missing file.
    EXPECT_EQ(cli({"split", dir.file("film.mkv"), "--count", "3", "--numbering", "01"}), 2);
}

// Some tools write the CRC-32 as a number, without its leading zeros, and in
// capitals: it is the same CRC-32.
TEST_F(OtherSeriesTest, CrcWrittenWithoutItsLeadingZerosIsTheSameCrc) {
    // A file whose CRC-32 starts with two zeros.
    std::string data = bytes;
    // Tries the bytes as they are, then with two bytes added, low byte first: tail 258 (0x0102)
    // adds 02 01. About one CRC-32 in 256 starts with two zero digits, so a match is expected long
    // before the limit of 65536, which keeps the loop from running on without end.
    for (unsigned tail = 0; !crc32Hex(data).starts_with("00"); ++tail) {
        ASSERT_LT(tail, 1u << 16);
        data = bytes + static_cast<char>(tail & 0xFF) + static_cast<char>(tail >> 8);
    }
    // The size line and the final comparison use bytes, so it must follow the file. Two bytes more
    // still make eight split files.
    bytes = data;
    WriteFile(dir.file("film.mkv"), bytes);
    splitThreeDigits(1);
    // For example 00ab12cd becomes ab12cd.
    const std::string digits = crc32Hex(bytes).substr(crc32Hex(bytes).find_first_not_of('0'));
    std::string capitals = digits;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& written : {digits, capitals}) {
        WriteFile(dir.file("film.mkv.crc"),
                  "filename=film.mkv\nsize=" + std::to_string(bytes.size()) + "\ncrc32=" + written + "\n");
        EXPECT_EQ(cli({"join", part(1), "--to", output}), 0) << written << ": " << result.err;
        EXPECT_EQ(ReadFile(output), bytes) << written;
    }
}

// A series of ours (NAME.0000, ...) beside a stray NAME.001 that another tool
// left: the series is the one of the file chosen, checksum file or not.
TEST_F(OtherSeriesTest, FourDigitSeriesBesideAStrayThreeDigitFileJoinsWhole) {
    ASSERT_EQ(cli({"split", dir.file("film.mkv"), "--count", "3"}), 0) << result.err;
    const std::string stray = "not a part of this series";
    WriteFile(dir.file("film.mkv.001"), stray);
    for (const char* chosen : {"film.mkv.0000", "film.mkv.0002"}) {
        EXPECT_EQ(cli({"join", dir.file(chosen), "--to", output}), 0) << chosen << ": " << result.err;
        EXPECT_EQ(ReadFile(output), bytes) << chosen;
    }
    // With the checksum file gone, only the name of the chosen file is left to tell the four-digit
    // series from the stray file.
    std::filesystem::remove(dir.file("film.mkv.sha256"));
    EXPECT_EQ(cli({"join", dir.file("film.mkv.0001"), "--to", output}), 0) << result.err;
    EXPECT_EQ(ReadFile(output), bytes);
    EXPECT_EQ(ReadFile(dir.file("film.mkv.001")), stray);
}

// The layout some file managers leave: film.mkv split into film.001, film.002, ...
// beside film.crc, which names the file that was split.
class FileManagerCrcTest : public OtherSeriesTest {
protected:
    void SetUp() override {
        // Must come first, as it writes the film.mkv that split reads.
        OtherSeriesTest::SetUp();
        // The prefix "film." drops the .mkv, so the series is named film and its files are
        // film.001 to film.008. A fatal failure here keeps the test body from running.
        ASSERT_EQ(RunProgram("/usr/bin/split", {"-b", std::to_string(kPart), "-a", "3", "--numeric-suffixes=1",
                                                "film.mkv", "film."},
                             dir.path()).status, 0);
        std::filesystem::remove(dir.file("film.mkv"));
    }
    // The counterpart of part() for this layout, where no film.mkv.001 exists.
    std::string piece(int index) const { return dir.file("film." + IndexText(Numbering::ThreeDigits, index)); }
    // Writes what it is given without checking it against the split files, so that tests can
    // record a wrong name or length.
    void writeCrc(const std::string& name, std::size_t size, const std::string& crc) {
        WriteFile(dir.file("film.crc"), "[Total]\r\nfilename=" + name + "\r\nsize=" + std::to_string(size) +
                                            "\r\ncrc32=" + crc + "\r\n");
    }
};

TEST_F(FileManagerCrcTest, JoinsUnderTheSeriesNameCheckedByTheCrcFile) {
    writeCrc("film.mkv", bytes.size(), crc32Hex(bytes));
    EXPECT_EQ(cli({"join", piece(3)}), 0) << result.err;
    // The joined file takes the series' name, film, even though the check file says film.mkv.
    EXPECT_EQ(ReadFile(dir.file("film")), bytes);
    EXPECT_EQ(cli({"verify", "film.crc"}), 0) << result.err;
    // Two lines, because the split files are checked as if joined and the joined file on disk is
    // checked as well.
    EXPECT_EQ(result.out, "film (8 split files joined): OK\nfilm: OK\n");
    // Without the joined file, the next verify reports on the split files alone.
    std::filesystem::remove(dir.file("film"));

    std::string damaged = ReadFile(piece(6));
    damaged[3] ^= 1;
    WriteFile(piece(6), damaged);
    EXPECT_EQ(cli({"verify", "film.001"}), 1);
    EXPECT_EQ(result.out, "film (8 split files joined): FAILED\n");
    EXPECT_EQ(cli({"join", piece(1), "--to", output, "--delete"}), 1);
    EXPECT_TRUE(result.err.ends_with("The joined file '" + output +
                                     "' does not match the CRC-32 that 'film.crc' records for it.\n"))
        << result.err;
    // One CRC-32 for the whole can not tell which split file is bad, so --delete must leave all
    // eight.
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(Exists(piece(i))) << i;
}

TEST_F(FileManagerCrcTest, LengthIsCheckedBeforeJoining) {
    // One byte too many with the right CRC-32 makes the length the only thing that disagrees.
    writeCrc("film.mkv", bytes.size() + 1, crc32Hex(bytes));
    EXPECT_EQ(cli({"join", piece(1), "--to", output, "--delete"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: The split files hold " + std::to_string(bytes.size()) +
                              " bytes, but the check file "
                              "'film.crc' records " +
                              std::to_string(bytes.size() + 1) +
                              " for 'film.mkv'. Nothing "
                              "was joined.\n");
    EXPECT_FALSE(Exists(output));
    // The same mismatch that makes join refuse with 3 is a result for verify, reported on standard
    // output with status 1.
    EXPECT_EQ(cli({"verify", "film.crc"}), 1);
    EXPECT_EQ(result.out, "film (8 split files joined): wrong length (" + std::to_string(bytes.size()) +
                              " bytes, listed " + std::to_string(bytes.size() + 1) + ")\n");
}

struct CrcName {
    const char* name;
    const char* fileName; // after filename=
};

// The fixture it extends is already a ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class CrcOfAnotherFileTest : public FileManagerCrcTest, public ::testing::WithParamInterface<CrcName> {};

// Only the series' own name or a name it was cut from is the joined file: never a
// path, a split file of the series, or another file.
TEST_P(CrcOfAnotherFileTest, IsRefusedByJoinAndVerify) {
    // Length and CRC-32 are those of the real source, so the name is the only ground for refusing.
    writeCrc(GetParam().fileName, bytes.size(), crc32Hex(bytes));
    const std::string why = std::string("The check file 'film.crc' can not be used: it describes '") +
                            GetParam().fileName + "', not 'film'.";
    EXPECT_EQ(cli({"join", piece(1), "--to", output, "--delete"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: " + why + " Nothing was joined.\n");
    EXPECT_FALSE(Exists(output));
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(Exists(piece(i))) << i;
    EXPECT_EQ(cli({"verify", "film.002"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: " + why + "\n");
}

// film.mkv is accepted because it is the series' name, a dot and more. These names each miss that
// narrowly: filmmaker.mkv has no dot after film, "film." has nothing after it, film.003 is a split
// file itself, film.d/film.mkv starts right but is a path.
INSTANTIATE_TEST_SUITE_P(Names, CrcOfAnotherFileTest,
                         ::testing::Values(CrcName{"OtherFile", "other.mkv"}, CrcName{"InAFolder", "film.d/film.mkv"},
                                           CrcName{"Parent", "../film.mkv"}, CrcName{"SplitFile", "film.003"},
                                           CrcName{"LongerBase", "filmmaker.mkv"}, CrcName{"DotOnly", "film."}),
                         RowName());
