// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The layout of the recovery files and their record in the series' checksum
// file: written and read back, read by the reader that knows nothing of them,
// checked by sha256sum, and refused whenever it lies about the series.
#include "core/platform/file_io.h"
#include "core/series/recovery_layout.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"
#include "tests/support/row_name.h"
#include "tests/support/series_checksums_of.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The result has the length of a SHA-256 in hexadecimal. Callers pass hex digits, so a different
// character is enough to tell two digests apart, and no file with that digest has to exist.
std::string hash(char c) {
    return std::string(64, c);
}

// Builds the record of a completed split from the lengths alone, without touching the disk. The
// source's length is the sum of the split files' lengths, so the two can not disagree.
SeriesRecord series(const std::vector<std::int64_t>& lengths) {
    SeriesRecord record;
    record.sourceName = "movie.avi";
    record.complete = true;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        record.fileLengths.push_back(lengths[i]);
        record.sourceLength += lengths[i];
        // The digit is the position's last one: split file 12 gets sixty-four 2s. Digests repeat
        // every ten files, so in a longer series they do not identify a split file by themselves.
        record.fileHashes.push_back(hash("0123456789"[i % 10]));
    }
    // The split files' digests use decimal digits only, so this one can not be mistaken for any of
    // them.
    record.sourceHash = hash('f');
    return record;
}

// The layout is planned from the same lengths the record holds, so the two agree until a test
// changes the text. `n` must be from 1 to 16 and the lengths must be ones that can be planned:
// otherwise `PlanRecovery` gives a message, and `std::get` throws.
RecoveryRecord recovery(const SeriesRecord& record, int n) {
    RecoveryRecord out;
    out.layout = std::get<RecoveryLayout>(PlanRecovery(record.fileLengths, n));
    // The literal holds 16 different digits, one for each recovery file of the largest number
    // allowed. The index starts at 0 but the file names start at 1: 'movie.avi.recovery3' has the
    // digest at index 2, all c.
    for (int j = 0; j < n; ++j)
        out.fileHashes.push_back(hash("abcdef0123456789"[j]));
    return out;
}

// Reads `text` as the checksum file of movie.avi.0000, ...: the series' reader
// first, then the recovery reader; returns the recovery reader's refusal, or "".
std::string readBoth(const std::string& text, std::optional<RecoveryRecord>& out) {
    // Filled by the series' reader and then handed to the recovery reader, which is why the order
    // of the two calls matters.
    SeriesChecksums checks;
    // The prefix keeps the two readers' refusals apart: a test that expects "" or a recovery
    // message fails if the series itself was refused. `out` is not touched in that case.
    if (const auto why = ReadSeriesChecksums(text, "movie.avi", "movie.avi.sha256", checks))
        return "series: " + *why;
    const auto why = ReadRecoveryRecord(text, checks, "movie.avi.sha256", out);
    return why ? *why : "";
}

// Changes the first occurrence only. A text that is not found fails the test, but the ASSERT
// returns from this function alone: the caller goes on with `text` unchanged.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

} // namespace

// A group's split files and the recovery files together may be at most 255. With 16 recovery files
// that leaves 239 split files to a group, so 239 make one group and 240 make two.
TEST(RecoveryLayout, GroupsKeepEachCodeWithinTheLimit) {
    struct Case {
        std::int64_t files;
        int n;
        std::int64_t groups;
    };
    // The rows stand on both sides of the limit, then well past it. For 600 files and 2 recovery
    // files a group takes 253, and 600 / 253 rounds up to 3; for 10000 files and 16 it takes 239,
    // which gives 42.
    for (const Case c :
         {Case{1, 1, 1}, Case{254, 1, 1}, Case{255, 1, 2}, Case{239, 16, 1}, Case{240, 16, 2},
          Case{600, 2, 3}, Case{10000, 16, 42}, Case{10000, 1, 40}}) {
        // Every split file is 10 bytes long, so the shard size is 10 and the expected length of a
        // recovery file below is simply 10 times the number of groups.
        const auto planned =
            PlanRecovery(std::vector<std::int64_t>(static_cast<std::size_t>(c.files), 10), c.n);
        ASSERT_TRUE(std::holds_alternative<RecoveryLayout>(planned)) << c.files << " files";
        const auto& layout = std::get<RecoveryLayout>(planned);
        EXPECT_EQ(layout.groups, c.groups) << c.files << " files, " << c.n << " recovery files";
        std::int64_t members = 0;
        for (std::int64_t g = 0; g < layout.groups; ++g) {
            EXPECT_LE(layout.GroupSize(g) + c.n, 255);
            EXPECT_GE(layout.GroupSize(g), 1);
            members += layout.GroupSize(g);
        }
        // The sizes add up to the number of files, so no group counts a file too many or leaves
        // one out.
        EXPECT_EQ(members, c.files);
        // Each split file is one shard of one group, and back.
        for (std::int64_t i = 0; i < c.files; ++i) {
            // These are ASSERTs so that a wrong mapping ends the test at the first file, rather
            // than being reported for up to 10000 of them.
            ASSERT_LT(layout.ShardOf(i), layout.GroupSize(layout.GroupOf(i)));
            ASSERT_EQ(layout.Member(layout.GroupOf(i), layout.ShardOf(i)), i);
        }
        // A recovery file holds one shard for each group, whatever the number of recovery files.
        EXPECT_EQ(layout.RecoveryFileLength(), 10 * c.groups);
    }
}

TEST(RecoveryLayout, ShardSizeIsTheLongestSplitFile) {
    // The longest file is neither the first nor the last, so a size taken from either end would be
    // noticed. Four files make one group, hence a recovery file of one shard.
    const auto layout = std::get<RecoveryLayout>(PlanRecovery({100, 300, 200, 0}, 2));
    EXPECT_EQ(layout.shardSize, 300);
    EXPECT_EQ(layout.RecoveryFileLength(), 300);
}

TEST(RecoveryLayout, ImpossibleLayoutsAreRefusedWithAMessage) {
    EXPECT_EQ(std::get<std::string>(PlanRecovery({10}, 0)),
              "The number of recovery files must be from 1 to 16.");
    EXPECT_EQ(std::get<std::string>(PlanRecovery({10}, 17)),
              "The number of recovery files must be from 1 to 16.");
    // A series without split files and one with a negative length are refused as well; only the
    // refusal is checked here, not its wording.
    EXPECT_TRUE(std::holds_alternative<std::string>(PlanRecovery({}, 1)));
    EXPECT_TRUE(std::holds_alternative<std::string>(PlanRecovery({10, -1}, 1)));
    // 300 split files make two groups: a shard size of half the largest number overflows.
    std::vector<std::int64_t> huge(300, 1);
    // This is 2^62, which still fits by itself. Two groups of that shard size need 2^63 bytes, one
    // more than a signed 64-bit number holds. A single group would not overflow, so the number of
    // files matters too.
    huge[0] = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    EXPECT_EQ(std::get<std::string>(PlanRecovery(huge, 1)),
              "The recovery files would be too large.");
}

// Joining relies on this: a recovery file taken for a split file would put its bytes into the
// joined file. The name is tried against two numberings, against the recognition of a series from
// one file, and against the shell's pattern.
TEST(RecoveryNames, AreNeverTakenForSplitFiles) {
    TempDir dir;
    const SeriesNaming naming(dir.file("movie.avi"), Numbering::FourDigits, 0);
    // The first two, and the highest number, which has two digits.
    for (int j : {1, 2, 16}) {
        const std::string name = RecoveryFileName(naming.base(), j);
        EXPECT_EQ(name, dir.file("movie.avi.recovery" + std::to_string(j)));
        EXPECT_FALSE(naming.PositionOf(EntryName(name)));
        EXPECT_FALSE(
            SeriesNaming(naming.base(), Numbering::ThreeDigits, 1).PositionOf(EntryName(name)));
        EXPECT_TRUE(std::holds_alternative<std::string>(RecogniseSeries(name))) << name;
        EXPECT_FALSE(ProposedJoinedPath(name));
    }
    // As the shell expands `cat movie.avi.0*`.
    WriteFile(naming.FileName(0), "a");
    WriteFile(RecoveryFileName(naming.base(), 1), "b");
    // If the pattern matched the recovery file too, `echo` would print two names, the comparison
    // would fail and the command would end with a status other than 0.
    const std::string command =
        "cd '" + dir.path() + "' && test \"$(echo movie.avi.0*)\" = movie.avi.0000";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

struct RoundTripRow {
    const char* name;
    std::vector<std::int64_t> lengths;
    int n;
};

class RecoveryRecordRoundTrip : public ::testing::TestWithParam<RoundTripRow> {};

// The recovery lines are appended to the text of the series, and `plain` is kept so that the same
// series can be read with and without them.
TEST_P(RecoveryRecordRoundTrip, ReadsBackAsWrittenAndLeavesTheSeriesAsItWas) {
    const SeriesRecord record = series(GetParam().lengths);
    const RecoveryRecord written = recovery(record, GetParam().n);
    const std::string plain = ChecksumFileText(record);
    const std::string text = plain + RecoveryRecordText(written, record.sourceName);

    std::optional<RecoveryRecord> read;
    ASSERT_EQ(readBoth(text, read), "");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layout, written.layout);
    EXPECT_EQ(read->fileHashes, written.fileHashes);

    // The reader that knows nothing of recovery files reads the same series, the
    // recovery files' lines being lines for other files.
    SeriesChecksums before, after;
    ASSERT_FALSE(ReadSeriesChecksums(plain, "movie.avi", "f", before));
    ASSERT_FALSE(ReadSeriesChecksums(text, "movie.avi", "f", after));
    EXPECT_EQ(after.fileHashes, before.fileHashes);
    EXPECT_EQ(after.wholeHashes, before.wholeHashes);
    // Only the recovery files' checksum lines count as lines for other files: the lines that
    // describe the layout must not add to the number.
    EXPECT_EQ(after.otherLines.size(), static_cast<std::size_t>(GetParam().n));

    // Saved by an editor on another system.
    std::string edited = "\xEF\xBB\xBF";
    // A byte order mark in front and CRLF at each line's end; the reader must drop both, or the
    // first line and the end of every value would differ.
    for (const char c : text)
        edited += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::optional<RecoveryRecord> again;
    ASSERT_EQ(readBoth(edited, again), "");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fileHashes, written.fileHashes);

    // Without the recovery lines there is no recovery record.
    std::optional<RecoveryRecord> none;
    // An absent record is not an error: the refusal is empty and so is the optional. Callers have
    // to look at both.
    ASSERT_EQ(readBoth(plain, none), "");
    EXPECT_FALSE(none);
}

// The rows run from the smallest series to the most recovery files allowed, which may outnumber
// the split files. The last has 600 split files with 2 recovery files, which makes three groups.
INSTANTIATE_TEST_SUITE_P(
    Series, RecoveryRecordRoundTrip,
    ::testing::Values(RoundTripRow{"OneFileOneRecovery", {5}, 1},
                      RoundTripRow{"ShortLastTwoRecovery", {100, 100, 100, 7}, 2},
                      RoundTripRow{"SixteenRecovery", {1, 2, 3}, 16},
                      RoundTripRow{"ThreeGroups", std::vector<std::int64_t>(600, 9), 2}),
    RowName());

TEST(RecoveryRecord, SplitFilesAndRecoveryFilesPassSha256sum) {
    TempDir dir;
    SeriesRecord record;
    record.sourceName = "movie.avi";
    record.complete = true;
    record.fileLengths = {3, 2};
    record.sourceLength = 5;
    // The digests come from sha256sum itself.
    WriteFile(dir.file("movie.avi.0000"), "abc");
    WriteFile(dir.file("movie.avi.0001"), "de");
    WriteFile(dir.file("movie.avi.recovery1"), "xyz");
    // Each call overwrites the same output file, so the digest is read before the next call.
    // Taking 64 characters leaves out the newline. The check is an EXPECT because an ASSERT can
    // not be used in a function that returns a value.
    const auto digestOf = [&](const std::string& name) {
        const std::string out = dir.file("digest");
        const std::string command =
            "sha256sum '" + dir.file(name) + "' | cut -c1-64 > '" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFile(out).substr(0, 64);
    };
    record.fileHashes = {digestOf("movie.avi.0000"), digestOf("movie.avi.0001")};
    // Not the digest of the joined bytes, and there is no 'movie.avi' in the folder. The check
    // below still has to pass, so the whole file's digest must not be written as a line that
    // sha256sum checks.
    record.sourceHash = hash('a');
    RecoveryRecord rec;
    rec.layout = std::get<RecoveryLayout>(PlanRecovery(record.fileLengths, 1));
    rec.fileHashes = {digestOf("movie.avi.recovery1")};
    WriteFile(dir.file("movie.avi.sha256"),
              ChecksumFileText(record) + RecoveryRecordText(rec, "movie.avi"));
    // The checksum file lists bare names, so sha256sum has to run inside the folder. Its messages
    // and errors both go to `out`, which is shown if the check fails.
    const std::string check = "cd '" + dir.path() + "' && sha256sum -c movie.avi.sha256 > out 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << ReadFile(dir.file("out"));
    // The exit status alone would also be 0 if the recovery file's line had been passed over, so
    // its own result is looked for.
    EXPECT_NE(ReadFile(dir.file("out")).find("movie.avi.recovery1: OK"), std::string::npos);
    // A damaged recovery file fails there too.
    WriteFile(dir.file("movie.avi.recovery1"), "xyZ");
    EXPECT_NE(std::system(check.c_str()), 0);
    EXPECT_NE(ReadFile(dir.file("out")).find("movie.avi.recovery1: FAILED"), std::string::npos);
}

// One change to a valid record and the refusal it must lead to. The change replaces the first
// occurrence of `from`, or is added at the end of the text when `from` is empty.
struct LieRow {
    const char* name;
    std::string from; // a line of the record, or "" to append
    std::string to;
    std::string why; // the end of the message
};

class RecoveryRecordRefused : public ::testing::TestWithParam<LieRow> {};

// A record that says anything the series and its recovery files cannot be is
// refused with a message, never read as a smaller or different record.
TEST_P(RecoveryRecordRefused, NamesWhyItCannotBeUsed) {
    // The rows quote what this series gives: 4 split files whose longest is 100 make one group
    // with a shard size of 100, and there are 2 recovery files. Other lengths here would need
    // other rows.
    const SeriesRecord record = series({100, 100, 100, 60});
    std::string text =
        ChecksumFileText(record) + RecoveryRecordText(recovery(record, 2), record.sourceName);
    // Rows that append expect their line to be number 22, so the text before it has 21 lines. A
    // line more or less in what either writer puts out changes those messages.
    if (GetParam().from.empty())
        text += GetParam().to;
    else
        replace(text, GetParam().from, GetParam().to);
    std::optional<RecoveryRecord> read;
    // The whole message is compared, so the refusal must come from the recovery reader: one from
    // the series' reader would start with "series: ".
    EXPECT_EQ(readBoth(text, read),
              "The recovery files in 'movie.avi.sha256' can not be used: " + GetParam().why);
    EXPECT_FALSE(read);
}

// HugeGroups gives 2^64 + 1, which would wrap to the correct count of 1 in 64 bits if the overflow
// went unnoticed. Rows whose `from` ends in a newline take out the entire line. LinesWithoutHeader
// also needs the four lines to follow each other in just this order.
INSTANTIATE_TEST_SUITE_P(
    Lies, RecoveryRecordRefused,
    ::testing::Values(
        LieRow{"NoneAtAll", "# recovery files: 2", "# recovery files: 0",
               "their number must be from 1 to 16."},
        LieRow{"TooMany", "# recovery files: 2", "# recovery files: 17",
               "their number must be from 1 to 16."},
        LieRow{"Overflowing", "# recovery files: 2", "# recovery files: 99999999999999999999999",
               "their number must be from 1 to 16."},
        LieRow{"Negative", "# recovery files: 2", "# recovery files: -2",
               "their number must be from 1 to 16."},
        LieRow{"MoreFilesThanLines", "# recovery files: 2", "# recovery files: 3",
               "it has no checksum line for 'movie.avi.recovery3'."},
        LieRow{"FewerFilesThanLines", "# recovery files: 2", "# recovery files: 1",
               "it lists recovery file 2 of 1."},
        LieRow{"WrongGroups", "# recovery groups: 1", "# recovery groups: 2",
               "their groups do not match the series' 4 split files."},
        LieRow{"HugeGroups", "# recovery groups: 1", "# recovery groups: 18446744073709551617",
               "their groups do not match the series' 4 split files."},
        LieRow{"SmallerShards", "# recovery shard size: 100", "# recovery shard size: 60",
               "their shard size is not the length of the longest split file."},
        LieRow{"LargerShards", "# recovery shard size: 100", "# recovery shard size: 1000000000000",
               "their shard size is not the length of the longest split file."},
        LieRow{"NoShardSize", "# recovery shard size: 100\n", "",
               "their description is incomplete."},
        LieRow{"NoCount", "# recovery files: 2\n", "", "their description is incomplete."},
        LieRow{"OtherCode", "# recovery code: reed-solomon cauchy gf256", "# recovery code: xor",
               "they use a code this program does not know (xor)."},
        LieRow{"SaidTwice", "", "# recovery files: 2\n",
               "line 22 gives the recovery files a second time."},
        LieRow{"NoValue", "", "# recovery files\n", "line 22 says nothing."},
        LieRow{"ListedTwiceOtherwise", "", std::string(64, 'e') + "  movie.avi.recovery1\n",
               "line 22 lists a recovery file a second time."},
        LieRow{"LinesWithoutHeader",
               "# recovery files: 2\n# recovery code: reed-solomon cauchy gf256\n# recovery "
               "groups: 1\n"
               "# recovery shard size: 100\n",
               "", "their description is incomplete."}),
    RowName());

TEST(RecoveryRecord, IsRefusedForASplitThatDidNotComplete) {
    SeriesRecord record = series({10, 10});
    const std::string recoveryText = RecoveryRecordText(recovery(record, 1), record.sourceName);
    // The series' reader still accepts such a text, so it is the recovery reader that must refuse.
    // The recovery lines themselves are valid, made while the record was complete.
    record.complete = false;
    record.fileHashes.clear();
    std::optional<RecoveryRecord> read;
    EXPECT_EQ(readBoth(ChecksumFileText(record) + recoveryText, read),
              "The recovery files in 'movie.avi.sha256' can not be used: the split that wrote them "
              "did not complete.");
}

// A plain sha256sum file records no recovery files, even one that lists files
// with their names: there is no layout to read them by.
TEST(RecoveryRecord, PlainChecksumFilesHaveNone) {
    // Unlike the LinesWithoutHeader row, which is refused, this text has checksum lines and
    // nothing else. A recovery file's name alone must therefore lead to neither a record nor a
    // refusal.
    const std::string text =
        hash('1') + "  movie.avi.0000\n" + hash('2') + "  movie.avi.recovery1\n";
    std::optional<RecoveryRecord> read;
    EXPECT_EQ(readBoth(text, read), "");
    EXPECT_FALSE(read);
}
