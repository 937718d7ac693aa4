// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A series that records itself: the checksum file a split writes, and the join
// that checks a series against it, through the command line and the engine.
#include "core/check/series_verify.h"
#include "core/join/join_run.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/cli_runner.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;
using Args = std::vector<std::string>;

namespace {

constexpr std::size_t kPart = 30000;
constexpr int kParts = 7;

std::string sha256sumCheck(const std::string& folder, const std::string& file) {
    const CliResult r = RunProgram("/usr/bin/sha256sum", {"-c", file}, folder);
    return r.status == 0 ? "ok" : r.out + r.err;
}

} // namespace

class VerifiedSeriesTest : public ::testing::Test {
public:
    TempDir dir;
    std::string source = dir.file("src.bin");
    std::string bytes = RandomBytes(kParts * kPart, 5);
    CliResult result;

    void SetUp() override { WriteFile(source, bytes); }

    std::string part(int i) const { return source + "." + PartIndexText(i); }
    std::string piece(int i) const { return bytes.substr(static_cast<std::size_t>(i) * kPart, kPart); }
    int cli(const Args& args) {
        result = RunProgram(KESTROVA_CLI, args, dir.path());
        return result.status;
    }
    void split() { ASSERT_EQ(cli({"split", source, "--count", std::to_string(kParts)}), 0) << result.err; }
    // The split of the engine, stopped after `yields` split files.
    void stoppedSplit(int yields) {
        RecordingHost host;
        host.stopAfterYields = yields;
        SplitPlan plan;
        ASSERT_TRUE(PlanSplit({source, source, SplitMode::ByCount, "", "", std::to_string(kParts)}, plan).ok());
        ASSERT_EQ(RunSplit(plan, SpeedBufferSize("1x"), host), RunResult::Stopped);
    }
};

TEST_F(VerifiedSeriesTest, SplitWritesAChecksumFileThatSha256sumChecks) {
    split();
    const std::string text = ReadFile(source + ".sha256");
    EXPECT_TRUE(text.starts_with(std::string(kSeriesMarker) + "\n")) << text;
    EXPECT_NE(text.find("# source length: " + std::to_string(bytes.size()) + "\n"), std::string::npos);
    EXPECT_NE(text.find("# complete: yes\n"), std::string::npos);
    // The whole source's SHA-256, as sha256sum gives it.
    const std::string whole = RunProgram("/usr/bin/sha256sum", {"src.bin"}, dir.path()).out.substr(0, 64);
    EXPECT_NE(text.find("# source sha256: " + whole + "\n"), std::string::npos) << text;
    EXPECT_EQ(sha256sumCheck(dir.path(), "src.bin.sha256"), "ok");

    std::string damaged = ReadFile(part(3));
    damaged[100] ^= 1;
    WriteFile(part(3), damaged);
    EXPECT_NE(sha256sumCheck(dir.path(), "src.bin.sha256"), "ok");
}

TEST_F(VerifiedSeriesTest, StoppedSplitLeavesAnIncompleteChecksumFileAndTheJoinRefusesIt) {
    stoppedSplit(2);
    const std::string text = ReadFile(source + ".sha256");
    EXPECT_NE(text.find("# complete: no\n"), std::string::npos) << text;
    // The proposed joined file is the source itself: a join must not touch it.
    EXPECT_EQ(cli({"join", part(0)}), 3);
    EXPECT_EQ(
        result.err,
        "kestrova-cli: The split of 'src.bin' did not complete: 2 of 7 split files were written. "
        "Nothing was joined.\n");
    EXPECT_EQ(ReadFile(source), bytes);
    EXPECT_TRUE(Exists(part(0)) && Exists(part(1)));
    EXPECT_NE(sha256sumCheck(dir.path(), "src.bin.sha256"), "ok");
}

struct Rewrite {
    const char* name;
    std::function<std::string(const std::string&)> rewrite; // of the checksum file's text
};

class RewrittenIncompleteRecordTest : public VerifiedSeriesTest, public ::testing::WithParamInterface<Rewrite> {};

// A checksum file that went through an editor or another system still says that its
// split did not complete: neither join nor verify takes the split files written.
TEST_P(RewrittenIncompleteRecordTest, IsStillRefused) {
    stoppedSplit(2);
    const std::string sums = source + ".sha256";
    WriteFile(sums, GetParam().rewrite(ReadFile(sums)));
    const std::string text = ReadFile(sums);
    ASSERT_NE(text.find("# complete: no"), std::string::npos) << text;

    EXPECT_EQ(cli({"join", part(0)}), 3);
    EXPECT_EQ(
        result.err,
        "kestrova-cli: The split of 'src.bin' did not complete: 2 of 7 split files were written. "
        "Nothing was joined.\n");
    EXPECT_EQ(cli({"join", part(1), "--to", dir.file("joined.bin"), "--delete"}), 3);
    EXPECT_EQ(ReadFile(source), bytes);
    EXPECT_FALSE(Exists(dir.file("joined.bin")));
    EXPECT_EQ(ReadFile(part(0)) + ReadFile(part(1)), bytes.substr(0, 2 * kPart));
    EXPECT_EQ(ReadFile(sums), text);

    const SeriesVerification verified = VerifySeries(part(0));
    EXPECT_EQ(verified.incomplete, "The split of 'src.bin' did not complete: 2 of 7 split files were written.");
    EXPECT_FALSE(verified.Intact());
}

std::string withCrlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string withByteOrderMark(const std::string& text) { return "\xEF\xBB\xBF" + text; }

INSTANTIATE_TEST_SUITE_P(Texts, RewrittenIncompleteRecordTest,
                         ::testing::Values(Rewrite{"WindowsLineEnds", withCrlf},
                                           Rewrite{"ByteOrderMark", withByteOrderMark},
                                           Rewrite{"Both",
                                                   [](const std::string& text) {
                                                       return withByteOrderMark(withCrlf(text));
                                                   }}),
                         RowName());

struct DamageRow {
    const char* name;
    std::function<void(const VerifiedSeriesTest&)> damage;
    int status;
    const char* message;   // a part of the message on standard error
    int deletedBefore;     // with --delete: the split files deleted, all checked
};

class SeriesDamageTest : public VerifiedSeriesTest, public ::testing::WithParamInterface<DamageRow> {};

TEST_P(SeriesDamageTest, JoinRefusesOrStopsAndDeletesOnlyCheckedSplitFiles) {
    const DamageRow& row = GetParam();
    split();
    row.damage(*this);
    std::vector<std::string> before;
    for (int i = 0; i < kParts; ++i) before.push_back(Exists(part(i)) ? ReadFile(part(i)) : "");
    const std::string output = dir.file("joined.bin"), partial = output + ".partial";

    EXPECT_EQ(cli({"join", part(0), "--to", output, "--delete"}), row.status);
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(source), bytes);
    const bool joined = row.status == 0;
    EXPECT_EQ(Exists(output), joined);
    // Unfinished, the joined file is kept only while it holds split files already deleted.
    EXPECT_EQ(Exists(partial), !joined && row.deletedBefore > 0);
    const std::string& holder = joined ? output : partial;
    for (int i = 0; i < kParts; ++i) {
        if (i < row.deletedBefore) {
            EXPECT_FALSE(Exists(part(i))) << i;
            EXPECT_EQ(ReadFile(holder).substr(static_cast<std::size_t>(i) * kPart, kPart), piece(i)) << i;
        } else if (!before[static_cast<std::size_t>(i)].empty()) {
            EXPECT_EQ(ReadFile(part(i)), before[static_cast<std::size_t>(i)]) << i;
        }
    }
    // The unfinished joined file keeps only what was checked.
    if (!joined && row.deletedBefore > 0) {
        EXPECT_EQ(ReadFile(partial), bytes.substr(0, static_cast<std::size_t>(row.deletedBefore) * kPart));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damages, SeriesDamageTest,
    ::testing::Values(
        DamageRow{"MissingLastSplitFile", [](const VerifiedSeriesTest& f) { std::filesystem::remove(f.part(6)); }, 3,
                  "Split file '", 0},
        DamageRow{"ShortenedSplitFile",
                  [](const VerifiedSeriesTest& f) { std::filesystem::resize_file(f.part(3), kPart - 1); }, 3,
                  "Split file '", 0},
        DamageRow{"FlippedByte",
                  [](const VerifiedSeriesTest& f) {
                      std::string b = ReadFile(f.part(4));
                      b[kPart / 2] ^= 0x20;
                      WriteFile(f.part(4), b);
                  },
                  1, "Split file '", 4},
        DamageRow{"SwappedSplitFiles",
                  [](const VerifiedSeriesTest& f) {
                      std::filesystem::rename(f.part(1), f.part(1) + ".x");
                      std::filesystem::rename(f.part(2), f.part(1));
                      std::filesystem::rename(f.part(1) + ".x", f.part(2));
                  },
                  1, "Split file '", 1},
        DamageRow{"EditedChecksumFile",
                  [](const VerifiedSeriesTest& f) {
                      std::string text = ReadFile(f.source + ".sha256");
                      text.insert(text.find("# complete"), "garbage\n");
                      WriteFile(f.source + ".sha256", text);
                  },
                  3, "The checksum file 'src.bin.sha256' can not be used: line ", 0},
        // Which of the two is right, nothing tells.
        DamageRow{"TwoChecksumsForOneSplitFile",
                  [](const VerifiedSeriesTest& f) {
                      WriteFile(f.source + ".sha256", ReadFile(f.source + ".sha256") + std::string(64, '0') +
                                                          "  src.bin.0003\n");
                  },
                  3, "The checksum file 'src.bin.sha256' can not be used", 0},
        DamageRow{"SameLineTwice",
                  [](const VerifiedSeriesTest& f) {
                      const std::string text = ReadFile(f.source + ".sha256");
                      const auto line = text.find("  src.bin.0003\n") - 64;
                      WriteFile(f.source + ".sha256", text + text.substr(line, 64 + 15));
                  },
                  0, "", kParts},
        // A complete series whose whole file nothing vouches for.
        DamageRow{"NoChecksumOfTheWholeFile",
                  [](const VerifiedSeriesTest& f) {
                      std::string text = ReadFile(f.source + ".sha256");
                      const auto line = text.find("# source sha256: ");
                      text.erase(line, text.find('\n', line) + 1 - line);
                      WriteFile(f.source + ".sha256", text);
                  },
                  3, "The checksum file 'src.bin.sha256' can not be used", 0}),
    RowName());

// A split killed after it wrote its record but before its first split file, over
// an older series of that name: the older series' files are not counted as its own.
TEST_F(VerifiedSeriesTest, KilledSplitOverAnOlderSeriesCountsOnlyItsOwnFiles) {
    split();
    SeriesRecord record;
    record.sourceName = "src.bin";
    record.sourceLength = static_cast<std::int64_t>(bytes.size());
    record.fileLengths.assign(3, record.sourceLength / 3);
    record.complete = false;
    WriteFile(source + ".sha256", ChecksumFileText(record));
    const std::string expected = "The split of 'src.bin' did not complete: 0 of 3 split files were written.";
    EXPECT_EQ(cli({"join", part(0), "--to", dir.file("joined.bin"), "--delete"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: " + expected + " Nothing was joined.\n");
    EXPECT_EQ(VerifySeries(part(0)).incomplete, expected);
    for (int i = 0; i < kParts; ++i) EXPECT_EQ(ReadFile(part(i)), piece(i)) << i;
    EXPECT_FALSE(Exists(dir.file("joined.bin")));

    // The split files it did write, at their planned lengths, are counted.
    WriteFile(part(0), bytes.substr(0, static_cast<std::size_t>(record.fileLengths[0])));
    EXPECT_EQ(VerifySeries(source + ".sha256").incomplete,
              "The split of 'src.bin' did not complete: 1 of 3 split files were written.");
}

struct Unchecking {
    const char* name;
    const char* checkFile; // in the series' folder, written in place of src.bin.sha256
    const char* text;
};

class CheckFileThatChecksNothingTest : public VerifiedSeriesTest, public ::testing::WithParamInterface<Unchecking> {};

// Taken for no check file, it would let the join delete every split file unchecked.
TEST_P(CheckFileThatChecksNothingTest, IsRefusedByJoinAndVerify) {
    split();
    std::filesystem::remove(source + ".sha256");
    WriteFile(dir.file(GetParam().checkFile), GetParam().text);
    const std::string why = std::string("The checksum file '") + GetParam().checkFile +
                            "' lists no file of 'src.bin'. Mend it or move it away.";
    EXPECT_EQ(cli({"join", part(0), "--to", dir.file("joined.bin"), "--delete"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: " + why + " Nothing was joined.\n");
    EXPECT_FALSE(Exists(dir.file("joined.bin")));
    for (int i = 0; i < kParts; ++i) EXPECT_EQ(ReadFile(part(i)), piece(i)) << i;
    EXPECT_EQ(ReadFile(dir.file(GetParam().checkFile)), GetParam().text);

    EXPECT_EQ(cli({"verify", "src.bin.0003"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: " + why + "\n");
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CheckFileThatChecksNothingTest,
    ::testing::Values(Unchecking{"Empty", "src.bin.sha256", ""},
                      Unchecking{"CommentsOnly", "src.bin.sha256", "# checksums to come\r\n#\r\n\r\n"},
                      Unchecking{"OtherFilesOnly", "src.bin.sha256",
                                 "0000000000000000000000000000000000000000000000000000000000000000  other.bin\n"
                                 "0000000000000000000000000000000000000000000000000000000000000000  ../src.bin\n"},
                      Unchecking{"EmptyMd5", "src.bin.md5", ""},
                      Unchecking{"OtherFilesOnlyMd5", "src.bin.md5", "00000000000000000000000000000000  src.bin.00\n"}),
    RowName());

// A plain sha256sum file made while the split files were still being written:
// joined by it, the series would lose its end.
TEST_F(VerifiedSeriesTest, SplitFilesThePlainListDoesNotListAreRefusedAndNamed) {
    split();
    ASSERT_EQ(RunProgram("/bin/sh", {"-c", "sha256sum src.bin.0000 src.bin.0001 src.bin.0002 > src.bin.sha256"},
                         dir.path()).status, 0);
    EXPECT_EQ(cli({"join", part(1), "--to", dir.file("joined.bin"), "--delete"}), 3);
    EXPECT_EQ(result.err,
              "kestrova-cli: The checksum file 'src.bin.sha256' has no line for the split files '" +
                  part(3) + "', '" + part(4) + "', '" + part(5) +
                  "' and 1 more after the ones it lists. Add their lines, "
                  "or move them away if they are not of this series. Nothing was joined.\n");
    EXPECT_FALSE(Exists(dir.file("joined.bin")));
    for (int i = 0; i < kParts; ++i) EXPECT_EQ(ReadFile(part(i)), piece(i)) << i;

    EXPECT_EQ(cli({"verify", "src.bin.sha256"}), 1);
    EXPECT_EQ(result.out, "src.bin.0000: OK\nsrc.bin.0001: OK\nsrc.bin.0002: OK\nsrc.bin.0003: not listed\n"
                          "src.bin.0004: not listed\nsrc.bin.0005: not listed\nsrc.bin.0006: not listed\n");

    // Once they are moved away, the three listed ones join.
    for (int i = 3; i < kParts; ++i) std::filesystem::rename(part(i), part(i) + ".kept");
    EXPECT_EQ(cli({"join", part(1), "--to", dir.file("joined.bin")}), 0) << result.err;
    EXPECT_EQ(ReadFile(dir.file("joined.bin")), bytes.substr(0, 3 * kPart));
}

TEST_F(VerifiedSeriesTest, MessagesNameTheDamage) {
    split();
    std::filesystem::resize_file(part(3), kPart - 1);
    EXPECT_EQ(cli({"join", part(0), "--to", dir.file("j")}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: Split file '" + part(3) +
                              "' has 29999 bytes, but the checksum file 'src.bin.sha256' "
                              "lists 30000. Nothing was joined.\n");
    std::filesystem::resize_file(part(3), kPart);
    EXPECT_EQ(cli({"join", part(0), "--to", dir.file("j")}), 1);
    EXPECT_TRUE(
        result.err.ends_with("\nkestrova-cli: Split file '" + part(3) +
                             "' is damaged: its SHA-256 does not match the "
                             "checksum file 'src.bin.sha256'. The join stopped; no split file from "
                             "'src.bin.0003' on was deleted.\n"))
        << result.err;
}

// Copied in after the split (a split itself deletes those it finds).
TEST_F(VerifiedSeriesTest, StaleHigherIndexOfAnOlderSeriesIsNotJoined) {
    split();
    WriteFile(part(7), "left over from an older, longer series");
    WriteFile(part(8), "and another");
    EXPECT_EQ(cli({"join", part(0), "--to", dir.file("joined.bin"), "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(dir.file("joined.bin")), bytes);
    EXPECT_TRUE(Exists(part(7)) && Exists(part(8)));
    EXPECT_FALSE(Exists(part(0)) || Exists(part(6)));
    // The series is gone, and so is its checksum file.
    EXPECT_FALSE(Exists(source + ".sha256"));
}

TEST_F(VerifiedSeriesTest, CoreutilsSeriesWithoutChecksumFileJoinsAsBefore) {
    ASSERT_EQ(RunProgram("/usr/bin/split", {"-b", std::to_string(kPart), "-d", "-a", "4", "src.bin", "src.bin."},
                         dir.path()).status, 0);
    EXPECT_EQ(cli({"join", part(0), "--to", dir.file("joined.bin")}), 0) << result.err;
    EXPECT_EQ(ReadFile(dir.file("joined.bin")), bytes);
}

TEST_F(VerifiedSeriesTest, UsersOwnLineForTheWholeFileIsCheckedAgainstTheResult) {
    const std::string parts = dir.file("parts/");
    std::filesystem::create_directory(parts);
    ASSERT_EQ(RunProgram("/usr/bin/split", {"-b", std::to_string(kPart), "-d", "-a", "4", source, parts + "src.bin."},
                         dir.path()).status, 0);
    const std::string joined = dir.file("joined.bin");
    // Right line: the join completes.
    WriteFile(parts + "src.bin.sha256", RunProgram("/usr/bin/sha256sum", {"src.bin"}, dir.path()).out);
    EXPECT_EQ(cli({"join", parts + "src.bin.0000", "--to", joined, "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(joined), bytes);
    EXPECT_TRUE(Exists(parts + "src.bin.sha256")); // the user's own file stays

    // A line that does not hold: the result is reported, and no split file is deleted.
    ASSERT_EQ(RunProgram("/usr/bin/split", {"-b", std::to_string(kPart), "-d", "-a", "4", source, parts + "src.bin."},
                         dir.path()).status, 0);
    WriteFile(parts + "src.bin.sha256", std::string(64, 'a') + "  src.bin\n");
    EXPECT_EQ(cli({"join", parts + "src.bin.0000", "--to", joined, "--delete"}), 1);
    EXPECT_TRUE(result.err.ends_with(
        "\nkestrova-cli: The joined file '" + joined +
        "' does not match the SHA-256 that 'src.bin.sha256' records for it.\n"))
        << result.err;
    for (int i = 0; i < kParts; ++i) EXPECT_TRUE(Exists(parts + "src.bin." + PartIndexText(i))) << i;
}

TEST_F(VerifiedSeriesTest, LinesNamingOtherFilesAreNeverOpened) {
    split();
    // A FIFO would block a reader for ever; a name with a folder is not the series'.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::string text = ReadFile(source + ".sha256");
    text += std::string(64, '0') + "  fifo\n" + std::string(64, '0') + "  ../src.bin.0000\n";
    WriteFile(source + ".sha256", text);
    EXPECT_EQ(cli({"join", part(0), "--to", dir.file("joined.bin")}), 0) << result.err;
    EXPECT_EQ(ReadFile(dir.file("joined.bin")), bytes);
}

TEST_F(VerifiedSeriesTest, SplitRefusesToReplaceAChecksumFileItDidNotWrite) {
    const std::string own = RunProgram("/usr/bin/sha256sum", {"src.bin"}, dir.path()).out;
    WriteFile(source + ".sha256", own);
    EXPECT_EQ(cli({"split", source, "--count", "3"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: File '" + source +
                              ".sha256' was not written by a split and would be replaced by the "
                              "series' checksum file. Move or rename it, then split again.\n");
    EXPECT_FALSE(Exists(part(0)));
    EXPECT_EQ(ReadFile(source + ".sha256"), own);
    // One that a split wrote is replaced.
    std::filesystem::remove(source + ".sha256");
    split();
    split();
    EXPECT_EQ(sha256sumCheck(dir.path(), "src.bin.sha256"), "ok");
}

TEST_F(VerifiedSeriesTest, InterruptedJoinWithDeleteGoesOnWhereItStopped) {
    split();
    const std::string output = dir.file("joined.bin");
    RecordingHost host;
    host.stopAfterYields = 3;
    ASSERT_EQ(RunJoin(part(0), output, true, SpeedBufferSize("1x"), host).result, RunResult::Stopped);
    ASSERT_FALSE(Exists(part(2)));
    // Killed while copying the next split file: part of it is in the joined file.
    const std::string partial = output + ".partial";
    WriteFile(partial, ReadFile(partial) + piece(3).substr(0, 1000));

    EXPECT_EQ(cli({"join", part(0), "--to", output, "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(output), bytes);
    EXPECT_FALSE(Exists(partial));
    for (int i = 0; i < kParts; ++i) EXPECT_FALSE(Exists(part(i))) << i;
}

TEST_F(VerifiedSeriesTest, ResumeRefusesAJoinedFileThatDoesNotHoldTheDeletedSplitFiles) {
    split();
    const std::string output = dir.file("joined.bin");
    RecordingHost host;
    host.stopAfterYields = 2;
    ASSERT_EQ(RunJoin(part(0), output, true, SpeedBufferSize("1x"), host).result, RunResult::Stopped);
    const std::string partial = output + ".partial";
    std::string changed = ReadFile(partial);
    changed[10] ^= 1;
    WriteFile(partial, changed);
    EXPECT_EQ(cli({"join", part(2), "--to", output, "--delete"}), 3);
    EXPECT_EQ(result.err,
              "kestrova-cli: Split files '" + part(0) + "' to '" + part(1) + "' are gone, and '" +
                  partial +
                  "' does not hold them as 'src.bin.sha256' records. Nothing was joined.\n");
    EXPECT_EQ(ReadFile(partial), changed);
    EXPECT_FALSE(Exists(output));
    EXPECT_TRUE(Exists(part(2)));
}

// A join with --delete killed at any moment, then run again with the same
// arguments until it completes, gives back the source. The moments: fixed times
// after the start (whatever this machine reaches by then), and just after a given
// split file was deleted, which is within the run however busy the machine is.
TEST(KilledJoinTest, RunAgainEndsWithTheSource) {
    TempDir dir;
    const std::string source = dir.file("big.bin");
    const std::string bytes = RandomBytes(48 << 20, 9);
    WriteFile(source, bytes);
    const std::string output = dir.file("joined.bin");
    struct Moment {
        int delayMs;      // after the start
        int afterDeleted; // or once this split file is gone (-1: not)
    };
    for (const Moment moment : {Moment{3, -1}, Moment{17, -1}, Moment{40, -1}, Moment{90, -1},
                                Moment{0, 0}, Moment{0, 11}}) {
        const std::string when = moment.afterDeleted < 0
                                     ? std::to_string(moment.delayMs) + " ms"
                                     : "after deleting ." + PartIndexText(moment.afterDeleted);
        ASSERT_EQ(RunProgram(KESTROVA_CLI, {"split", source, "--count", "24"}, dir.path()).status, 0);
        const Args args{"join", source + ".0000", "--to", output, "--delete"};
        Redirects quiet;
        quiet.outPath = quiet.errPath = "/dev/null";
        RunningProgram join(KESTROVA_CLI, args, dir.path(), quiet);
        if (moment.afterDeleted < 0) {
            ::usleep(static_cast<useconds_t>(moment.delayMs) * 1000);
        } else {
            const std::string deleted = source + "." + PartIndexText(moment.afterDeleted);
            EXPECT_TRUE(WaitUntil([&] { return !Exists(deleted) || join.Exited(); })) << when;
        }
        // Not once reaped: the number may belong to another process by then.
        if (!join.Exited()) ::kill(join.pid(), SIGKILL);
        join.Wait();
        const CliResult again = RunProgram(KESTROVA_CLI, args, dir.path());
        ASSERT_EQ(again.status, 0) << when << ": " << again.err;
        ASSERT_EQ(ReadFile(output), bytes) << when;
        ASSERT_FALSE(Exists(source + ".0000"));
    }
}

TEST_F(VerifiedSeriesTest, JoinKilledAfterItsLastDeleteIsFinishedFromTheJoinedFile) {
    split();
    const std::string output = dir.file("joined.bin");
    WriteFile(output + ".partial", bytes + "tail of an interrupted write");
    for (int i = 0; i < kParts; ++i) std::filesystem::remove(part(i));
    EXPECT_EQ(cli({"join", part(0), "--to", output, "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(output), bytes);
    EXPECT_FALSE(Exists(source + ".sha256"));
}

// Killed after the joined file took its name but before the series' checksum file
// went: the same join again only deletes the checksum file, once the joined file
// is checked to hold every split file; a joined file that does not, or a join
// without delete, is refused and changes nothing.
TEST_F(VerifiedSeriesTest, JoinKilledAfterTheJoinedFileTookItsNameIsFinished) {
    split();
    const std::string output = dir.file("joined.bin");
    const std::string checksums = source + ".sha256";
    const std::string record = ReadFile(checksums);
    for (int i = 0; i < kParts; ++i) std::filesystem::remove(part(i));
    const std::string gone = "kestrova-cli: Split files '" + part(0) + "' to '" + part(kParts - 1) +
                             "' are gone, and '" + output + ".partial' does not hold them as 'src.bin.sha256' records. "
                             "Nothing was joined.\n";

    std::string changed = bytes;
    changed[changed.size() - 1] ^= 1;
    for (const std::string& held : {changed, bytes + "x", bytes.substr(0, bytes.size() - 1)}) {
        WriteFile(output, held);
        EXPECT_EQ(cli({"join", part(0), "--to", output, "--delete"}), 3);
        EXPECT_EQ(result.err, gone);
        EXPECT_EQ(ReadFile(output), held);
        EXPECT_EQ(ReadFile(checksums), record);
    }

    WriteFile(output, bytes);
    EXPECT_EQ(cli({"join", part(0), "--to", output}), 3);
    EXPECT_EQ(ReadFile(checksums), record);

    EXPECT_EQ(cli({"join", part(0), "--to", output, "--delete"}), 0) << result.err;
    EXPECT_NE(result.out.find("Join Complete!"), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(output), bytes);
    EXPECT_FALSE(Exists(checksums));
}
