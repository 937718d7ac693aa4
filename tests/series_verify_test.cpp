// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Checking a series without joining it: each split file and the whole file against
// the checksum file, and a checksum file's other lines never opened.
#include "core/check/series_verify.h"
#include "core/platform/digest.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"
#include "core/series/series_naming.h"
#include "tests/support/cli_runner.h"
#include "tests/support/row_name.h"
#include "tests/support/series_checksums_of.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The files' names with their states, "name state" each, in the result's order;
// the series' split files read as one are "name (N joined) state".
std::vector<std::string> states(const SeriesVerification& result) {
    // The state's integer value is the index here, so the strings have to stand in the order of
    // the enumerators of VerifyState. A state added there needs its string at the same position,
    // or later names shift and the last index runs past the array.
    static const char* const names[] = {"Ok",         "Failed",    "Missing", "WrongLength",
                                        "Unreadable", "NotListed", "Held",    "Link"};
    std::vector<std::string> out;
    // A file whose joinedFiles is 0 gets no bracket, so an ordinary row reads "movie.avi.0000 Ok",
    // while a row with joinedFiles 3 reads "movie.avi (3 joined) Ok".
    for (const VerifiedFile& file : result.files)
        out.push_back(file.name + (file.joinedFiles ? " (" + std::to_string(file.joinedFiles) + " joined)" : "") +
                      " " + names[static_cast<int>(file.state)]);
    return out;
}

// Runs VerifySeries on `path`; should it block on opening one of the `fifos`, the
// FIFO is opened for writing and closed, which frees it, and the test fails.
SeriesVerification verifyWithout(const std::string& path, const std::vector<std::string>& fifos) {
    // The check runs on a thread of its own so that this one can time it. The lambda holds `path`
    // by reference, which stays valid because the function does not return before the thread has
    // ended.
    auto result = std::async(std::launch::async, [&] { return VerifySeries(path); });
    // The wait ends as soon as the check does, so the 20 seconds are spent only when it hangs.
    if (result.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
        for (const std::string& fifo : fifos) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody reads it, so a
            // FIFO the check is not stuck on gives a negative descriptor and is passed over. Where
            // a reader is blocked in its open, this succeeds and wakes it, and the close then
            // gives it end of file.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        // ADD_FAILURE records the failure without returning, so the result is still collected
        // below.
        ADD_FAILURE() << "the check opened a FIFO";
    }
    // Waits for the freed thread to finish, and passes on an exception thrown by the check.
    return result.get();
}

} // namespace

// Gives each test a folder of its own with the paths of one series, movie.avi, in it. Nothing is
// written until a test calls makeSeries or writes files itself; tests then alter the files on disk
// and compare what VerifySeries reports, while `parts` keeps the bytes as first written.
class SeriesVerifyTest : public ::testing::Test {
protected:
    // Has to be declared before the paths below: members are initialised in the order of
    // declaration, and their initialisers call dir.file.
    TempDir dir;
    // Ends in the dot, so that part() only has to add the index: part(1) is movie.avi.0001 in the
    // folder.
    std::string series = dir.file("movie.avi.");
    std::string whole = dir.file("movie.avi");
    std::string sums = dir.file("movie.avi.sha256");
    // The intact contents by index, empty until the series is made. Damaging a file on disk does
    // not change them, so a test can build harmed or joined bytes from them.
    std::vector<std::string> parts;

    std::string part(int i) const { return series + PartIndexText(i); }

    // Writes a source of split files with these lengths, the split files, and the
    // checksum file a split writes for them.
    void makeSeries(const std::vector<std::size_t>& lengths, bool complete = true) {
        // With `complete` false the record still lists every length but no hashes, while the split
        // files and the whole file are written all the same. Tests that want some of them gone
        // remove them afterwards.
        SeriesRecord record;
        record.sourceName = "movie.avi";
        record.complete = complete;
        std::string all;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            // The second argument differs for each index, so that split files of equal length have
            // different contents. The Swapped row further down depends on that: with equal
            // contents, exchanging two files would change nothing.
            parts.push_back(RandomBytes(lengths[i], static_cast<std::uint32_t>(i + 7)));
            WriteFile(part(static_cast<int>(i)), parts.back());
            all += parts.back();
            record.fileLengths.push_back(static_cast<std::int64_t>(lengths[i]));
            if (complete) record.fileHashes.push_back(sha256(parts.back()));
        }
        record.sourceLength = static_cast<std::int64_t>(all.size());
        if (complete) record.sourceHash = sha256(all);
        WriteFile(whole, all);
        WriteFile(sums, ChecksumFileText(record));
    }
    // Reads the file and writes it back whole with the line at its end. The text already there has
    // to end in a newline, or the new line would run on from the last one.
    void appendToSums(const std::string& line) { WriteFile(sums, ReadFile(sums) + line + "\n"); }
    // A failed ASSERT in this helper and in shell() returns from the helper only; the calling test
    // is marked as failed but goes on.
    void makeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }
    void shell(const std::string& command) {
        // Runs in the series' folder, so commands can use bare file names.
        const CliResult r = RunProgram("/bin/sh", {"-c", command}, dir.path());
        ASSERT_EQ(r.status, 0) << command << ": " << r.err;
    }
};

// A series that a split or join holds is changing: nothing of it is judged, and
// the look at its lock leaves no file behind.
TEST_F(SeriesVerifyTest, SeriesInUseIsNotChecked) {
    makeSeries({1000, 17}, false); // as a split under way leaves its checksum file
    // Taken before the lock is made, so a lock file left behind by the lock or by the checks would
    // show up as a difference at the end.
    const std::set<std::string> before = ListFolder(dir.path());
    {
        // The inner block bounds the lock's life: it is held for all three checks and given up
        // before the check that follows the block.
        SeriesLock run(whole);
        ASSERT_TRUE(run.held());
        for (const std::string& path : {sums, part(0), part(1)}) {
            const SeriesVerification result = VerifySeries(path);
            EXPECT_EQ(
                result.problem,
                "The split files of 'movie.avi' are in use by another split or join. Wait until "
                "it has ended, then try again.")
                << path;
            // The record on disk is that of an incomplete split, which would otherwise be reported
            // here. Its absence shows that the lock takes precedence over what the checksum file
            // says.
            EXPECT_FALSE(result.incomplete.has_value());
            EXPECT_TRUE(result.files.empty());
        }
    }
    // The same file, with the lock gone, is now reported as incomplete, so it was the lock alone
    // that held the report back above.
    EXPECT_TRUE(VerifySeries(sums).incomplete.has_value());
    EXPECT_EQ(ListFolder(dir.path()), before);
}

struct NamedPath {
    const char* name;
    const char* path; // in the test's folder
};

class VerifyFromAnyName : public SeriesVerifyTest, public ::testing::WithParamInterface<NamedPath> {};

TEST_P(VerifyFromAnyName, IntactSeriesIsOkFileByFile) {
    // Three equal files and a shorter last one, the shape a split gives when the length does not
    // divide evenly.
    makeSeries({1000, 1000, 1000, 17});
    const SeriesVerification result = VerifySeries(dir.file(GetParam().path));
    // The message after << is evaluated only when the expectation fails, that is when `problem`
    // has a value, so the dereference never meets an empty optional. The other tests here rely on
    // this too.
    EXPECT_FALSE(result.problem.has_value()) << *result.problem;
    // Split files come in index order and the whole file last; states() keeps that order, so the
    // comparison checks it as well.
    EXPECT_EQ(states(result), (std::vector<std::string>{"movie.avi.0000 Ok", "movie.avi.0001 Ok", "movie.avi.0002 Ok",
                                                        "movie.avi.0003 Ok", "movie.avi Ok"}));
    EXPECT_TRUE(result.Intact());
}

// The series has the indexes 0000 to 0003, so movie.avi.0009 does not exist. Its name alone is
// enough to lead to the series, and it adds no row to the result.
INSTANTIATE_TEST_SUITE_P(Names, VerifyFromAnyName,
                         ::testing::Values(NamedPath{"ChecksumFile", "movie.avi.sha256"},
                                           NamedPath{"FirstSplitFile", "movie.avi.0000"},
                                           NamedPath{"LaterSplitFile", "movie.avi.0003"},
                                           NamedPath{"MissingSplitFile", "movie.avi.0009"}),
                         RowName());

// Harms the series in `folder` (movie.avi, its split files `parts`, and its
// checksum file).
using Harm = std::function<void(const std::string& folder, const std::vector<std::string>& parts)>;

// One way of harming an intact series of three files of 3000 bytes, with the states the check then
// has to give.
struct Damage {
    const char* name;
    Harm harm;
    std::vector<std::string> expected;
};

class VerifyDamage : public SeriesVerifyTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(VerifyDamage, IsNamedFileByFile) {
    makeSeries({3000, 3000, 3000});
    // The harms append file names directly to the folder, so the path passed here has to end in a
    // separator. They change only the disk; `parts` is handed over as const.
    GetParam().harm(dir.path(), parts);
    const SeriesVerification result = VerifySeries(sums);
    EXPECT_FALSE(result.problem.has_value()) << *result.problem;
    EXPECT_EQ(states(result), GetParam().expected);
    // Each row does some harm, so no row may count as intact, even where the whole file is still
    // Ok.
    EXPECT_FALSE(result.Intact());
}

// Changes the lowest bit of one byte and keeps the length, so only a digest can tell the
// difference. `at` has to be less than the length; the argument is a copy, and the caller's bytes
// stay as they were.
std::string flipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Harms, VerifyDamage,
    ::testing::Values(
        Damage{"FlippedByte",
               [](const std::string& folder, const std::vector<std::string>& parts) {
                   // Offset 2999 is the last of 3000 bytes, so a check that stopped short of the
                   // end would miss it.
                   WriteFile(folder + "movie.avi.0001", flipped(parts[1], 2999));
               },
               {"movie.avi.0000 Ok", "movie.avi.0001 Failed", "movie.avi.0002 Ok", "movie.avi Ok"}},
        Damage{"LastMissing",
               [](const std::string& folder, const std::vector<std::string>&) {
                   std::filesystem::remove(folder + "movie.avi.0002");
               },
               {"movie.avi.0000 Ok", "movie.avi.0001 Ok", "movie.avi.0002 Missing", "movie.avi Ok"}},
        Damage{"Shortened",
               [](const std::string& folder, const std::vector<std::string>& parts) {
                   // One byte short, 2999 of 3000: the state is WrongLength, not Failed, although
                   // the digest would differ too.
                   WriteFile(folder + "movie.avi.0000", parts[0].substr(0, 2999));
               },
               {"movie.avi.0000 WrongLength", "movie.avi.0001 Ok", "movie.avi.0002 Ok", "movie.avi Ok"}},
        Damage{"Swapped",
               [](const std::string& folder, const std::vector<std::string>& parts) {
                   // Both files have 3000 bytes, so their lengths still fit the record and only
                   // the digests show that they changed places.
                   WriteFile(folder + "movie.avi.0000", parts[2]);
                   WriteFile(folder + "movie.avi.0002", parts[0]);
               },
               {"movie.avi.0000 Failed", "movie.avi.0001 Ok", "movie.avi.0002 Failed", "movie.avi Ok"}},
        Damage{"WholeFileChanged",
               [](const std::string& folder, const std::vector<std::string>&) {
                   // Only movie.avi fails: the split files are judged by their own lines and not
                   // by the whole file.
                   WriteFile(folder + "movie.avi", flipped(ReadFile(folder + "movie.avi"), 0));
               },
               {"movie.avi.0000 Ok", "movie.avi.0001 Ok", "movie.avi.0002 Ok", "movie.avi Failed"}},
        Damage{"SplitFileIsAFolder",
               [](const std::string& folder, const std::vector<std::string>&) {
                   // The file has to go first, since a folder can not be created where a file of
                   // that name exists. The name is then present but not a regular file, which is
                   // Unreadable and not Missing.
                   std::filesystem::remove(folder + "movie.avi.0001");
                   std::filesystem::create_directory(folder + "movie.avi.0001");
               },
               {"movie.avi.0000 Ok", "movie.avi.0001 Unreadable", "movie.avi.0002 Ok", "movie.avi Ok"}}),
    RowName());

TEST_F(SeriesVerifyTest, WrongLengthSaysBothLengths) {
    makeSeries({2000, 1000});
    // Adds one byte to a file of 2000, giving the 2001 expected as `length` against the 2000 of
    // the record as `listedLength`.
    WriteFile(part(0), parts[0] + "x");
    const SeriesVerification result = VerifySeries(sums);
    // Two split files and the whole file make three. The assertion stops the test before the
    // indexing below could go out of range.
    ASSERT_EQ(result.files.size(), 3u);
    EXPECT_EQ(result.files[0].state, VerifyState::WrongLength);
    EXPECT_EQ(result.files[0].length, 2001);
    EXPECT_EQ(result.files[0].listedLength, 2000);
}

TEST_F(SeriesVerifyTest, WholeFileIsCheckedOnlyWhenThere) {
    makeSeries({10, 10});
    // An absent whole file gets no row and leaves the series intact, whereas an absent split file
    // is Missing and spoils it.
    std::filesystem::remove(whole);
    const SeriesVerification result = VerifySeries(part(0));
    EXPECT_EQ(states(result), (std::vector<std::string>{"movie.avi.0000 Ok", "movie.avi.0001 Ok"}));
    EXPECT_TRUE(result.Intact());
}

TEST_F(SeriesVerifyTest, IncompleteSplitSaysHowFarItGot) {
    // The record lists seven lengths; with the files 2 to 6 removed, 0 and 1 remain, which gives
    // the "2 of 7" in the message.
    makeSeries({100, 100, 100, 100, 100, 100, 100}, false);
    for (int i = 2; i < 7; ++i) std::filesystem::remove(part(i));
    const SeriesVerification result = VerifySeries(part(0));
    EXPECT_EQ(result.incomplete, "The split of 'movie.avi' did not complete: 2 of 7 split files were written.");
    // An incomplete split is told by `incomplete` alone: the two files that are there are not
    // judged, and the series is not intact.
    EXPECT_TRUE(result.files.empty());
    EXPECT_FALSE(result.Intact());
}

TEST_F(SeriesVerifyTest, OtherNamesAreReportedAndNeverOpened) {
    makeSeries({500, 500});
    std::filesystem::create_directory(dir.file("sub"));
    // Pipes stand where a careless lookup would land, since opening one for reading blocks and so
    // becomes visible. This one lies in the series' folder itself, where ../outside would lead if
    // its folder part were dropped.
    makeFifo(dir.file("outside"));
    makeFifo(dir.file("other.bin"));
    // A well-formed hash of 64 hex digits, so that these lines are set aside for their names and
    // not refused as malformed.
    const std::string hash(64, 'a');
    // The names cover a parent folder, a neighbour, a parent behind "./", an absolute path, an
    // index with five digits instead of four, and a folder.
    for (const char* name : {"../outside", "other.bin", "./../outside", "/etc/passwd", "movie.avi.00001", "sub"})
        appendToSums(hash + "  " + name);
    const SeriesVerification result =
        verifyWithout(sums, {dir.file("outside"), dir.file("other.bin")});
    // Lines for other files do not spoil the result: the series' own files are all there and
    // match.
    EXPECT_TRUE(result.Intact()) << (result.problem ? *result.problem : "");
    // The record of two split files takes 11 lines, so the appended ones are 12 to 17. They are
    // reported in the file's order, and "./../outside" appears without its leading "./". A change
    // in the number of lines ChecksumFileText writes would shift these numbers.
    EXPECT_EQ(result.notChecked,
              (std::vector<std::string>{"line 12: ../outside", "line 13: other.bin", "line 14: ../outside",
                                        "line 15: /etc/passwd", "line 16: movie.avi.00001", "line 17: sub"}));
}

TEST_F(SeriesVerifyTest, FifoInPlaceOfASplitFileOrTheChecksumFileDoesNotBlock) {
    makeSeries({500, 500});
    // The split file has to be removed first, as mkfifo fails on a name that exists.
    std::filesystem::remove(part(1));
    makeFifo(part(1));
    auto result = verifyWithout(sums, {part(1)});
    // The pipe is reported as Unreadable without holding up the others: the whole file after it is
    // still checked.
    EXPECT_EQ(states(result),
              (std::vector<std::string>{"movie.avi.0000 Ok", "movie.avi.0001 Unreadable", "movie.avi Ok"}));
    EXPECT_EQ(result.files[1].detail, "not a regular file");

    // Now the checksum file itself is a pipe, reached by way of a split file that is still
    // regular. This is a problem with the whole check, not a state of one file.
    std::filesystem::remove(sums);
    makeFifo(sums);
    result = verifyWithout(part(0), {sums});
    EXPECT_EQ(result.problem, "The checksum file '" + sums + "' is not a regular file (it is a device, a pipe or a "
                              "folder).");
    // Named itself, with no split file to tell how the series is numbered.
    std::filesystem::remove(part(0));
    std::filesystem::remove(part(1));
    result = verifyWithout(sums, {sums});
    EXPECT_EQ(result.problem, "The checksum file '" + sums + "' is not a regular file (it is a device, a pipe or a "
                              "folder).");
}

// One form of check file as sha256sum writes it, made by running the real tool, with the states an
// intact series then gives.
struct Coreutils {
    const char* name;
    const char* command; // run in the series' folder
    std::vector<std::string> expected;
};

class VerifyCoreutilsFile : public SeriesVerifyTest, public ::testing::WithParamInterface<Coreutils> {};

TEST_P(VerifyCoreutilsFile, IsCheckedLineByLine) {
    makeSeries({4000, 4000, 123});
    // Replaces the record that makeSeries wrote with a plain list, which carries no lengths or
    // count of split files.
    shell(GetParam().command);
    // Starts from a split file, so the check has to find the checksum file by itself; the damaged
    // run below starts from the checksum file instead.
    const SeriesVerification result = VerifySeries(part(0));
    EXPECT_FALSE(result.problem.has_value()) << *result.problem;
    EXPECT_EQ(states(result), GetParam().expected);
    EXPECT_TRUE(result.Intact());

    // The same file finds a flipped byte in the last file it lists.
    const std::string last = dir.file(result.files.back().name);
    WriteFile(last, flipped(ReadFile(last), 100));
    const SeriesVerification damaged = VerifySeries(sums);
    // The same number of rows means back() is again the file that was harmed. For WholeFileOnly
    // that is movie.avi itself, not the row for the joined split files before it.
    ASSERT_EQ(damaged.files.size(), result.files.size());
    EXPECT_EQ(damaged.files.back().state, VerifyState::Failed);
    EXPECT_FALSE(damaged.Intact());
}

const std::vector<std::string> kAllOk = {"movie.avi.0000 Ok", "movie.avi.0001 Ok", "movie.avi.0002 Ok",
                                         "movie.avi Ok"};

// The pattern movie.avi.0* takes in the split files but not movie.avi.sha256, which the
// redirection empties before sha256sum runs. CrlfAndDotSlash puts a carriage return at the end of
// each line and "./" before each name, and neither may end up in the names reported. WholeFileOnly
// gives two rows from one line: the split files read one after another, 4000 + 4000 + 123 bytes,
// and movie.avi itself.
INSTANTIATE_TEST_SUITE_P(
    Formats, VerifyCoreutilsFile,
    ::testing::Values(Coreutils{"Plain", "sha256sum movie.avi.0* movie.avi > movie.avi.sha256", kAllOk},
                      Coreutils{"Binary", "sha256sum -b movie.avi.0* movie.avi > movie.avi.sha256", kAllOk},
                      Coreutils{"Tagged", "sha256sum --tag movie.avi.0* movie.avi > movie.avi.sha256", kAllOk},
                      Coreutils{"CrlfAndDotSlash",
                                "sha256sum ./movie.avi.0* ./movie.avi | sed 's/$/\\r/' > movie.avi.sha256", kAllOk},
                      Coreutils{"SplitFilesOnly",
                                "sha256sum movie.avi.0* > movie.avi.sha256",
                                {"movie.avi.0000 Ok", "movie.avi.0001 Ok", "movie.avi.0002 Ok"}},
                      Coreutils{"WholeFileOnly",
                                "sha256sum movie.avi > movie.avi.sha256",
                                {"movie.avi (3 joined) Ok", "movie.avi Ok"}}),
    RowName());

TEST_F(SeriesVerifyTest, PlainFileWithAGapNamesTheUnlistedSplitFile) {
    makeSeries({10, 10, 10});
    // The split file 0001 exists and is intact but has no line, so it is NotListed rather than
    // Missing. movie.avi is there too, yet gets no row because a plain list without a line for it
    // says nothing of it.
    shell("sha256sum movie.avi.0000 movie.avi.0002 > movie.avi.sha256");
    const SeriesVerification result = VerifySeries(sums);
    EXPECT_EQ(states(result),
              (std::vector<std::string>{"movie.avi.0000 Ok", "movie.avi.0001 NotListed", "movie.avi.0002 Ok"}));
    EXPECT_FALSE(result.Intact());
}

struct Unusable {
    const char* name;
    const char* path;     // what is verified, in the test's folder
    const char* sumsText; // written as movie.avi.sha256 unless null
    const char* problem;  // the start of the message
};

class VerifyUnusable : public SeriesVerifyTest, public ::testing::WithParamInterface<Unusable> {};

TEST_P(VerifyUnusable, SaysWhyAndChecksNothing) {
    // The only split file, and no whole file. Each row adds its own checksum file, or none.
    WriteFile(part(0), "abc");
    // Null and empty text are different cases: null writes no file, as for NoCheckFile, while ""
    // writes an empty one, which is found and then lists nothing.
    if (GetParam().sumsText) WriteFile(sums, GetParam().sumsText);
    const SeriesVerification result = VerifySeries(dir.file(GetParam().path));
    ASSERT_TRUE(result.problem.has_value());
    const std::string expected = std::string(GetParam().problem);
    // Compares only the start of the message, so a row can stop before a part that depends on the
    // temporary folder.
    EXPECT_EQ(result.problem->substr(0, expected.size()), expected) << *result.problem;
    EXPECT_TRUE(result.files.empty());
    EXPECT_FALSE(result.Intact());
}

// Blank lines and comments are passed over, so CommentsOnly ends as a file that lists nothing,
// whereas the word in Garbage and the three-digit hash in ShortHash are refused by line number.
// Two lines for one split file are refused when their checksums differ, whatever the file holds.
// RecordOfAnotherSource names film.avi in the checksum file of movie.avi, so it is refused before
// any split file is judged.
INSTANTIATE_TEST_SUITE_P(
    Files, VerifyUnusable,
    ::testing::Values(
        Unusable{"NoCheckFile", "movie.avi.0000", nullptr, "The series 'movie.avi' has no check file: none of '"},
        Unusable{"NamedCheckFileMissing", "movie.avi.md5", nullptr, "The checksum file '"},
        Unusable{"NotASeriesName", "movie.avi", nullptr, "'"},
        Unusable{"Garbage", "movie.avi.sha256", "hello\n",
                 "The checksum file 'movie.avi.sha256' can not be used: line 1 is not"},
        Unusable{"ShortHash", "movie.avi.0000", "abc  movie.avi.0000\n",
                 "The checksum file 'movie.avi.sha256' can not be used: line 1 is not"},
        Unusable{"OnlyOtherFiles", "movie.avi.0000",
                 "0000000000000000000000000000000000000000000000000000000000000000  other\n",
                 "The checksum file 'movie.avi.sha256' lists no file of 'movie.avi'."},
        Unusable{"Empty", "movie.avi.sha256", "", "The checksum file 'movie.avi.sha256' lists no file of 'movie.avi'."},
        Unusable{"CommentsOnly", "movie.avi.0000", "# made by hand\n\n# nothing yet\n",
                 "The checksum file 'movie.avi.sha256' lists no file of 'movie.avi'."},
        Unusable{"TwoLinesForOneSplitFile", "movie.avi.0000",
                 "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  movie.avi.0000\n"
                 "0000000000000000000000000000000000000000000000000000000000000000  movie.avi.0000\n",
                 "The checksum file 'movie.avi.sha256' can not be used: it lists split file movie.avi.0000 twice, "
                 "with different checksums."},
        Unusable{"RecordOfAnotherSource", "movie.avi.0000",
                 "# Kestrova series checksums, format 1\n# source: film.avi\n# source length: 3\n"
                 "# split files: 1\n# split file 0000 length: 3\n# complete: no\n",
                 "The checksum file 'movie.avi.sha256' can not be used: it describes the split files of 'film.avi'"}),
    RowName());

// A split makes at most 10000 split files: a record of that many is a series
// like any other, for the check and the join alike (they read it the same way);
// one of more describes no split's series.
TEST(SeriesRecordTest, TenThousandSplitFilesIsTheLargestSeries) {
    // One below the limit, the limit, and one above. Only text is made and read back here, no
    // files.
    for (const std::int64_t count : {9999, 10000, 10001}) {
        SeriesRecord record;
        record.sourceName = "movie.avi";
        record.complete = true;
        // Every split file is given a length of 1 below, so the source's length equals their count
        // and the record agrees with itself.
        record.sourceLength = count;
        // Made-up hashes of the right length are enough, since there is no content to compare them
        // with.
        record.sourceHash = std::string(64, 'a');
        record.fileLengths.assign(static_cast<std::size_t>(count), 1);
        record.fileHashes.assign(static_cast<std::size_t>(count), std::string(64, 'b'));
        SeriesChecksums read;
        const auto problem = ReadSeriesChecksums(ChecksumFileText(record), "movie.avi", "movie.avi.sha256", read);
        if (count <= 10000) {
            EXPECT_FALSE(problem.has_value()) << count << ": " << *problem;
            // Has to hold before the record is dereferenced on the next line.
            ASSERT_TRUE(read.record.has_value()) << count;
            EXPECT_EQ(read.record->fileLengths.size(), static_cast<std::size_t>(count));
            EXPECT_EQ(read.fileHashes.size(), static_cast<std::size_t>(count));
        } else {
            EXPECT_TRUE(problem.has_value()) << count;
        }
    }
}

// A check file that lists only the whole file checks the split files read one after
// another, as the join would join them, whether or not the whole file is there.
TEST_F(SeriesVerifyTest, WholeFileLineChecksTheSplitFilesJoined) {
    makeSeries({700, 700, 5});
    std::filesystem::remove(whole);
    // The hash covers the three contents in index order, 700 + 700 + 5 bytes; read in another
    // order the same files would not match.
    WriteFile(sums, sha256(parts[0] + parts[1] + parts[2]) + "  movie.avi\n");
    EXPECT_EQ(states(VerifySeries(part(1))), (std::vector<std::string>{"movie.avi (3 joined) Ok"}));

    // Five bytes in place of five, so the joined length stays 1405 and only the digest tells. One
    // hash covers the whole run, so the result can not say which split file is wrong.
    WriteFile(part(2), "xxxxx");
    const SeriesVerification damaged = VerifySeries(sums);
    EXPECT_EQ(states(damaged), (std::vector<std::string>{"movie.avi (3 joined) Failed"}));
    EXPECT_FALSE(damaged.Intact());

    // A gap, as the join would refuse it: the missing split file is named.
    std::filesystem::remove(part(1));
    // The missing file is the only row: nothing is joined across a gap, and the file damaged above
    // is no longer reported.
    EXPECT_EQ(states(VerifySeries(sums)), (std::vector<std::string>{"movie.avi.0001 Missing"}));
}

// A series with its check file, as another tool or a split of ours leaves it.
struct SeriesKind {
    const char* name;
    Numbering numbering;
    int first;             // the first split file's index
    const char* extension; // of the check file: .sha256 (a split's record), .md5 (md5sum), .crc
};

// Runs one test over series that differ in numbering, first index and kind of check file. makeKind
// writes the series and expected() gives the states for it; both take names from name(), so they
// agree on the numbering.
class VerifyEverySeries : public SeriesVerifyTest, public ::testing::WithParamInterface<SeriesKind> {
protected:
    static constexpr int kCount = 3;
    // `position` counts from 0 whatever the series starts at: with three digits and a first index
    // of 1, position 2 is movie.avi.003.
    std::string name(int position) const {
        return "movie.avi." + IndexText(GetParam().numbering, GetParam().first + position);
    }
    // The split files, their check file, and no whole file beside them.
    void makeKind() {
        // Filled in for every kind, since that costs little, but written only for .sha256. The
        // other kinds leave numbering and first index to be found from file names.
        SeriesRecord record;
        record.sourceName = "movie.avi";
        record.numbering = GetParam().numbering;
        record.firstIndex = GetParam().first;
        record.complete = true;
        std::string all, md5Lines;
        for (int i = 0; i < kCount; ++i) {
            // Lengths of 4000, 4001 and 4002 bytes, each with its own contents, so a mix-up
            // between positions would show.
            parts.push_back(RandomBytes(static_cast<std::size_t>(4000 + i), static_cast<std::uint32_t>(i + 3)));
            WriteFile(dir.file(name(i)), parts.back());
            all += parts.back();
            record.fileLengths.push_back(static_cast<std::int64_t>(parts.back().size()));
            record.fileHashes.push_back(sha256(parts.back()));
            // A fresh digest for each file, as each line covers that file alone.
            Digest md5(Digest::Kind::Md5);
            md5.Update(parts.back().data(), parts.back().size());
            md5Lines += md5.Hex() + "  " + name(i) + "\n";
        }
        record.sourceLength = static_cast<std::int64_t>(all.size());
        record.sourceHash = sha256(all);
        const std::string extension = GetParam().extension;
        if (extension == ".sha256") {
            WriteFile(checkFile(), ChecksumFileText(record));
        } else if (extension == ".md5") {
            // Lists the split files only and has no line for movie.avi, so no row for the whole
            // file is expected.
            WriteFile(checkFile(), md5Lines);
        } else {
            // A single checksum over all 12003 joined bytes, with the size beside it and lines
            // ending in CRLF. It can only be checked by reading the split files one after another.
            Digest crc(Digest::Kind::Crc32);
            crc.Update(all.data(), all.size());
            WriteFile(checkFile(), "filename=movie.avi\r\nsize=" + std::to_string(all.size()) + "\r\ncrc32=" +
                                       crc.Hex() + "\r\n");
        }
    }
    std::string checkFile() const { return dir.file(std::string("movie.avi") + GetParam().extension); }
    // Every split file with this state, or the series joined with it for a .crc file.
    std::vector<std::string> expected(const std::string& state, int damaged = -1) const {
        // A .crc file has one value for the series, so there is one row, and damage to any split
        // file makes that row Failed. `damaged` is a position, and -1 stands for none.
        if (std::string(GetParam().extension) == ".crc")
            return {"movie.avi (" + std::to_string(kCount) + " joined) " + (damaged >= 0 ? "Failed" : state)};
        std::vector<std::string> out;
        for (int i = 0; i < kCount; ++i) out.push_back(name(i) + " " + (i == damaged ? "Failed" : state));
        return out;
    }
};

TEST_P(VerifyEverySeries, IsFoundAndCheckedFromAnyOfItsNames) {
    makeKind();
    // The check file, the first split file and the last one must each lead to the same result.
    for (const std::string& path : {checkFile(), dir.file(name(0)), dir.file(name(kCount - 1))}) {
        const SeriesVerification result = VerifySeries(path);
        EXPECT_FALSE(result.problem.has_value()) << path << ": " << *result.problem;
        EXPECT_EQ(states(result), expected("Ok")) << path;
        EXPECT_TRUE(result.Intact()) << path;
    }
    // Harms the middle file but checks from the last, which is intact, so the damage has to be
    // found in a file that was not named.
    WriteFile(dir.file(name(1)), flipped(parts[1], 2000));
    const SeriesVerification damaged = VerifySeries(dir.file(name(2)));
    // For four digits with .md5 this is 0000 Ok, 0001 Failed, 0002 Ok; for .crc it is the one
    // joined row, Failed.
    EXPECT_EQ(states(damaged), expected("Ok", 1));
    EXPECT_FALSE(damaged.Intact());
}

// FromZeroMd5 has three digits and starts at 0 where the other three-digit kinds start at 1, so
// the first index can not be taken from the number of digits.
INSTANTIATE_TEST_SUITE_P(Kinds, VerifyEverySeries,
                         ::testing::Values(SeriesKind{"FourDigitsSha256", Numbering::FourDigits, 0, ".sha256"},
                                           SeriesKind{"FourDigitsMd5", Numbering::FourDigits, 0, ".md5"},
                                           SeriesKind{"FourDigitsCrc", Numbering::FourDigits, 0, ".crc"},
                                           SeriesKind{"ThreeDigitsSha256", Numbering::ThreeDigits, 1, ".sha256"},
                                           SeriesKind{"ThreeDigitsMd5", Numbering::ThreeDigits, 1, ".md5"},
                                           SeriesKind{"ThreeDigitsCrc", Numbering::ThreeDigits, 1, ".crc"},
                                           SeriesKind{"FromZeroMd5", Numbering::ThreeDigits, 0, ".md5"}),
                         RowName());

// A check file alone in the folder, with the split files that have to be reported as missing.
struct WithoutSplitFiles {
    const char* name;
    const char* checkFile; // in the test's folder
    std::string text;
    std::vector<std::string> expected;
};

class VerifyWithoutSplitFiles : public SeriesVerifyTest, public ::testing::WithParamInterface<WithoutSplitFiles> {};

// With every split file gone, the check file still tells how they were numbered.
TEST_P(VerifyWithoutSplitFiles, NamesThemMissing) {
    WriteFile(dir.file(GetParam().checkFile), GetParam().text);
    const SeriesVerification result = VerifySeries(dir.file(GetParam().checkFile));
    // Missing split files are states of those files, not a problem with the check itself, so the
    // check file has to be accepted.
    EXPECT_FALSE(result.problem.has_value()) << *result.problem;
    EXPECT_EQ(states(result), GetParam().expected);
    EXPECT_FALSE(result.Intact());
}

// The record of a two-byte source "ab" cut into "a" and "b" and numbered from 001. Lengths and
// hashes agree with each other, so the record is read as valid even though none of the files
// exist.
std::string recordFromOne() {
    SeriesRecord record;
    record.sourceName = "movie.avi";
    record.numbering = Numbering::ThreeDigits;
    record.firstIndex = 1;
    record.complete = true;
    record.sourceLength = 2;
    record.fileLengths = {1, 1};
    record.fileHashes = {sha256("a"), sha256("b")};
    record.sourceHash = sha256("ab");
    return ChecksumFileText(record);
}

// Used for every MD5 line below. The files are absent, so it is never compared with anything and
// repeating it for two files does no harm.
const std::string kMd5 = "0cc175b9c0f1b6a831c399e269772661";

// The first name listed settles both the digits and the start: movie.avi.001 gives a series from
// 1, movie.avi.000 one from 0 with the same three digits, and movie.avi.0000 one with four.
INSTANTIATE_TEST_SUITE_P(
    CheckFiles, VerifyWithoutSplitFiles,
    ::testing::Values(
        WithoutSplitFiles{"RecordFromOne", "movie.avi.sha256", recordFromOne(),
                          {"movie.avi.001 Missing", "movie.avi.002 Missing"}},
        WithoutSplitFiles{"Md5FromOne", "movie.avi.md5", kMd5 + "  movie.avi.001\n" + kMd5 + "  movie.avi.002\n",
                          {"movie.avi.001 Missing", "movie.avi.002 Missing"}},
        WithoutSplitFiles{"Md5FromZero", "movie.avi.md5", kMd5 + "  movie.avi.000\n",
                          {"movie.avi.000 Missing"}},
        WithoutSplitFiles{"Sha256FourDigits", "movie.avi.sha256",
                          sha256("a") + "  movie.avi.0000\n" + sha256("b") + "  movie.avi.0001\n",
                          {"movie.avi.0000 Missing", "movie.avi.0001 Missing"}}),
    RowName());

// A plain list that stops before the series does: the split files after it are
// named, and the series is not intact.
TEST_F(SeriesVerifyTest, SplitFilesAfterTheLastListedOneAreNotListed) {
    // Five files are on disk and three get a line. The list gives no count, so 0003 and 0004 can
    // only be noticed by looking in the folder.
    makeSeries({10, 10, 10, 10, 10});
    shell("sha256sum movie.avi.0000 movie.avi.0001 movie.avi.0002 > movie.avi.sha256");
    const SeriesVerification result = VerifySeries(part(0));
    EXPECT_EQ(states(result), (std::vector<std::string>{"movie.avi.0000 Ok", "movie.avi.0001 Ok", "movie.avi.0002 Ok",
                                                        "movie.avi.0003 NotListed", "movie.avi.0004 NotListed"}));
    EXPECT_FALSE(result.Intact());
}

TEST_F(SeriesVerifyTest, RecordOfTenThousandSplitFilesIsChecked) {
    // One byte for each split file keeps the largest series small on disk, though it still writes
    // ten thousand files.
    std::vector<std::size_t> lengths(static_cast<std::size_t>(kMaxSeriesFiles), 1);
    makeSeries(lengths);
    const SeriesVerification result = VerifySeries(sums);
    EXPECT_FALSE(result.problem.has_value()) << *result.problem;
    // The one added is the whole file, which comes after the split files. The index 9999 below is
    // therefore the last split file, the highest that fits four digits.
    ASSERT_EQ(result.files.size(), static_cast<std::size_t>(kMaxSeriesFiles) + 1);
    EXPECT_EQ(result.files[9999].name, "movie.avi.9999");
    EXPECT_TRUE(result.Intact());
    // One more is more than a split makes.
    std::string text = ReadFile(sums);
    // The text searched for has 20 characters, the number replaced, and the new text is just as
    // long, so the rest of the record stays as it was. Were the text not found, replace would
    // throw and fail the test.
    text.replace(text.find("# split files: 10000"), 20, "# split files: 10001");
    WriteFile(sums, text);
    EXPECT_EQ(VerifySeries(sums).problem,
              "The checksum file 'movie.avi.sha256' can not be used: line 5 does not describe the series.");
}

// What a join with delete, stopped or killed, leaves: its first split files gone
// from the folder, and NAME.partial holding what it took in of them.
struct HeldRow {
    const char* name;
    int gone; // the first split files deleted
    // Works from the intact contents, so the bytes can be built whichever split files the row
    // deletes.
    std::string (*partial)(const std::vector<std::string>& parts); // its bytes; nullptr: none
    bool linked; // NAME.partial is a link to a file with those bytes
    std::vector<std::string> expected;
    bool intact;
    const char* note; // the held note, "P/" standing for the folder; nullptr: none
};

class VerifyHeldInPartial : public SeriesVerifyTest, public ::testing::WithParamInterface<HeldRow> {};

// Split files gone into NAME.partial are counted as held there, whole, by the
// lengths and digests of the record: only those gone, only while each matches,
// never through a link; the series is intact when nothing else is amiss.
TEST_P(VerifyHeldInPartial, CountsTheGoneSplitFilesItHolds) {
    const HeldRow& row = GetParam();
    makeSeries({3000, 3000, 1700});
    std::filesystem::remove(whole); // joined into NAME.partial, not there
    // A second folder, so that a linked target lies outside the one being checked and can not be
    // mistaken for a file of the series.
    TempDir elsewhere;
    if (row.partial) {
        const std::string target = row.linked ? elsewhere.file("joined") : dir.file("movie.avi.partial");
        WriteFile(target, row.partial(parts));
        // The target holds the right bytes, so being a link is the only reason left for not
        // counting them.
        if (row.linked) std::filesystem::create_symlink(target, dir.file("movie.avi.partial"));
    }
    // Deletes from the front, 0 to gone - 1, the order in which a join uses up its split files.
    for (int i = 0; i < row.gone; ++i)
        std::filesystem::remove(part(i));
    const SeriesVerification result = VerifySeries(sums);
    EXPECT_FALSE(result.problem.has_value()) << *result.problem;
    EXPECT_EQ(states(result), row.expected);
    EXPECT_EQ(result.Intact(), row.intact);
    if (row.note) {
        std::string note = row.note;
        // Searched on after each folder put in, which may itself hold "P/".
        for (std::size_t at = 0; (at = note.find("P/", at)) != std::string::npos; at += dir.path().size())
            note.replace(at, 2, dir.path());
        EXPECT_EQ(result.held, note);
    } else {
        EXPECT_FALSE(result.held.has_value()) << *result.held;
    }
    // A held row names the partial file in `detail` without its folder, unlike the note; in these
    // rows the other states leave it empty.
    for (const VerifiedFile& file : result.files)
        EXPECT_EQ(file.detail, file.state == VerifyState::Held ? "movie.avi.partial" : "") << file.name;
}

namespace {

std::string firstOne(const std::vector<std::string>& parts) { return parts[0]; }
std::string firstTwo(const std::vector<std::string>& parts) { return parts[0] + parts[1]; }
std::string allThree(const std::vector<std::string>& parts) { return parts[0] + parts[1] + parts[2]; }
// Killed while it copied the second split file.
std::string firstAndPartOfSecond(const std::vector<std::string>& parts) { return parts[0] + parts[1].substr(0, 1000); }
// Builds 6000 bytes with one bit changed at offset 10, inside the first split file's part. The
// length is ample, so only the digest can refuse it.
std::string firstDamaged(const std::vector<std::string>& parts) {
    std::string bytes = parts[0] + parts[1];
    bytes[10] = static_cast<char>(bytes[10] ^ 1);
    return bytes;
}

const char* const kFirstHeld =
    "Split file 'P/movie.avi.0000' is held in 'P/movie.avi.partial'; run the same join again to go on.";

} // namespace

// The bytes are matched in series order. MoreCopiedThanGone holds 6000 bytes, but the second file
// is still in the folder, so it is checked there and is Ok, not Held. SecondOnlyBegun holds 4000:
// the first 3000 match file 0000, and the 1000 left fall short of the 3000 of 0001, which is
// Missing although partly copied. A damaged or linked partial file counts for nothing, as if it
// were absent. NothingGone has a partial file but no gap to fill, so there is no note.
INSTANTIATE_TEST_SUITE_P(
    States, VerifyHeldInPartial,
    ::testing::Values(
        HeldRow{"FirstHeld", 1, firstOne, false,
                {"movie.avi.0000 Held", "movie.avi.0001 Ok", "movie.avi.0002 Ok"}, true, kFirstHeld},
        HeldRow{"AllHeld", 3, allThree, false,
                {"movie.avi.0000 Held", "movie.avi.0001 Held", "movie.avi.0002 Held"}, true,
                "Split files 'P/movie.avi.0000' to 'P/movie.avi.0002' are held in 'P/movie.avi.partial'; run the "
                "same join again to go on."},
        HeldRow{"MoreCopiedThanGone", 1, firstTwo, false,
                {"movie.avi.0000 Held", "movie.avi.0001 Ok", "movie.avi.0002 Ok"}, true, kFirstHeld},
        HeldRow{"SecondOnlyBegun", 2, firstAndPartOfSecond, false,
                {"movie.avi.0000 Held", "movie.avi.0001 Missing", "movie.avi.0002 Ok"}, false, kFirstHeld},
        HeldRow{"PartialDamaged", 1, firstDamaged, false,
                {"movie.avi.0000 Missing", "movie.avi.0001 Ok", "movie.avi.0002 Ok"}, false, nullptr},
        HeldRow{"PartialALink", 1, firstOne, true,
                {"movie.avi.0000 Missing", "movie.avi.0001 Ok", "movie.avi.0002 Ok"}, false, nullptr},
        HeldRow{"NoPartial", 1, nullptr, false,
                {"movie.avi.0000 Missing", "movie.avi.0001 Ok", "movie.avi.0002 Ok"}, false, nullptr},
        HeldRow{"NothingGone", 0, firstOne, false,
                {"movie.avi.0000 Ok", "movie.avi.0001 Ok", "movie.avi.0002 Ok"}, true, nullptr}),
    RowName());
