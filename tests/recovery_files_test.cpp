// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Recovery files on real files: written for a series, read back from its
// checksum file, and rebuilding missing or damaged split files byte for byte;
// refusing, with nothing written, what is beyond them.
#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "core/platform/published_temporary.h"
#include "core/recovery/recovery_files.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"
#include "core/series/series_naming.h"
#include "tests/support/recovery_series.h"
#include "tests/support/row_name.h"
#include "tests/support/sha256_text.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The bytes a file may still take in the folder's file system.
std::size_t FreeBytes(const std::string& folder) {
    struct statvfs fs;
    if (::statvfs(folder.c_str(), &fs) != 0) return 0;
    return static_cast<std::size_t>(fs.f_bavail) * fs.f_frsize;
}

} // namespace

class RecoveryFilesTest : public ::testing::Test {
  protected:
    TempDir dir;
    SeriesNaming naming{dir.file("movie.avi"), Numbering::FourDigits, 0};
    std::string tag = SeriesTag(naming.base());
    std::vector<std::string> contents; // of each split file
    SeriesRecord record;
    RecoveryRecord recovery;

    std::string part(std::int64_t i) const { return naming.FileName(i); }
    std::string recoveryFile(int j) const { return RecoveryFileName(naming.base(), j); }

    // Writes split files of these lengths, `n` recovery files for them read from
    // the split files, and the checksum file that records both; then reads the
    // records back from the checksum file, as a join would.
    void makeSeries(const std::vector<std::size_t>& lengths, int n) {
        RecoverySeries series;
        ASSERT_NO_THROW(series = MakeRecoverySeries(naming, lengths, n));
        WriteFile(dir.file("source"), series.whole);
        contents = std::move(series.contents);
        record = std::move(series.record);
        recovery = std::move(series.recovery);
    }

    void damage(std::int64_t i, Damage how) {
        const std::string path = part(i);
        std::string bytes = contents[static_cast<std::size_t>(i)];
        switch (how) {
        case Damage::Missing:
            std::filesystem::remove(path);
            return;
        case Damage::Flipped:
            if (bytes.empty())
                bytes = "x"; // an empty split file can only be damaged by growing
            else
                bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
            break;
        case Damage::Shorter:
            if (bytes.empty())
                bytes = "x";
            else
                bytes.pop_back();
            break;
        case Damage::Longer:
            bytes += "tail";
            break;
        }
        WriteFile(path, bytes);
    }

    // Finds the damaged split files as repair does and rebuilds them.
    RebuildResult rebuild(const StopAsked& stop = {}) {
        return RebuildSplitFiles(naming, record, recovery, CheckRecoveryFiles(naming, recovery),
                                 DamagedSplitFiles(naming, record, true), tag, stop);
    }

    // Every split file holds its bytes again.
    void expectWhole(const std::string& when) {
        for (std::size_t i = 0; i < contents.size(); ++i)
            ASSERT_EQ(ReadFile(part(static_cast<std::int64_t>(i))), contents[i])
                << "split file " << i << " " << when;
    }

    // The folder's names, each with its file's SHA-256 (short to print on a failure).
    std::map<std::string, std::string> folder() const {
        std::map<std::string, std::string> out;
        for (const std::string& name : ListFolder(dir.path()))
            out[name] = sha256(ReadFile(dir.file(name)));
        return out;
    }
};

struct SeriesRow {
    const char* name;
    std::vector<std::size_t> lengths;
    int n;
};

class EveryChoiceRebuilt : public RecoveryFilesTest,
                           public ::testing::WithParamInterface<SeriesRow> {};

// For every choice of N split files (the first, the last and shortest, and all
// between) each damaged in one of the ways a copy goes wrong, the split files come
// back byte for byte in place, and each damaged one is kept beside as .damaged.
TEST_P(EveryChoiceRebuilt, ByteForByteWithTheDamagedOnesKept) {
    makeSeries(GetParam().lengths, GetParam().n);
    const auto before = folder();
    int round = 0;
    for (const auto& chosen : Choices(static_cast<std::int64_t>(contents.size()), GetParam().n)) {
        std::map<std::string, std::string> damagedBytes;
        std::string what;
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            const auto how = static_cast<Damage>((round + static_cast<int>(c)) % 4);
            damage(chosen[c], how);
            what += std::to_string(chosen[c]) + " " + DamageName(how) + "; ";
            if (how != Damage::Missing)
                damagedBytes[EntryName(part(chosen[c])) + ".damaged"] =
                    sha256(ReadFile(part(chosen[c])));
        }
        ++round;
        auto result = rebuild();
        ASSERT_TRUE(result.files) << what << result.refusal;
        ASSERT_EQ(result.files->files().size(), chosen.size()) << what;
        for (const auto& rebuilt : result.files->files())
            EXPECT_EQ(ReadFile(rebuilt.path), contents[static_cast<std::size_t>(rebuilt.position)])
                << what;
        const auto placed = result.files->PutInPlace(naming);
        expectWhole(what);
        // Nothing else in the folder: the damaged files as .damaged, no temporary file.
        auto expected = before;
        for (const auto& [name, bytes] : damagedBytes)
            expected[name] = bytes;
        ASSERT_EQ(folder(), expected) << what;
        ASSERT_EQ(placed.size(), chosen.size()) << what;
        for (const auto& p : placed)
            EXPECT_EQ(p.keptAs.empty(),
                      !damagedBytes.count(EntryName(part(p.position)) + ".damaged"))
                << what;
        for (const auto& [name, bytes] : damagedBytes)
            std::filesystem::remove(dir.file(name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Series, EveryChoiceRebuilt,
    ::testing::Values(SeriesRow{"OneRecoveryShortestLast", {3000, 3000, 3000, 3000, 1700}, 1},
                      SeriesRow{"TwoRecoveryShortestLast", {3000, 3000, 3000, 3000, 1700}, 2},
                      SeriesRow{"TwoRecoveryShortestFirstAndEmpty", {1, 4096, 0, 4096, 4095}, 2},
                      SeriesRow{"OneRecoveryStripes", {2621440, 2621440, 2621440, 1000000}, 1},
                      SeriesRow{"TwoRecoveryStripes", {2621440, 2621440, 2621440, 1000000}, 2}),
    RowName());

// The split writes its recovery files from the source, not from split files read
// back: the same files come of it.
TEST_F(RecoveryFilesTest, WrittenFromTheSourceTheyAreTheSame) {
    makeSeries({1500000, 1500000, 1500000, 200}, 2);
    const std::string first = ReadFile(recoveryFile(1)), second = ReadFile(recoveryFile(2));
    std::vector<std::int64_t> starts{0};
    for (const auto length : record.fileLengths)
        starts.push_back(starts.back() + length);
    const std::string source = dir.file("source");
    const auto again = WriteRecoveryFiles(
        naming, recovery.layout, record.fileLengths,
        [&](std::int64_t i) {
            return ShardSource{source, starts[static_cast<std::size_t>(i)]};
        },
        tag);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fileHashes, recovery.fileHashes);
    EXPECT_EQ(ReadFile(recoveryFile(1)), first);
    EXPECT_EQ(ReadFile(recoveryFile(2)), second);
    EXPECT_NE(first, second);
    EXPECT_EQ(recovery.fileHashes[0], sha256(first));
}

struct TooManyRow {
    const char* name;
    int n;
    std::vector<std::int64_t> damaged;
    std::string message;
};

class TooMuchDamage : public RecoveryFilesTest, public ::testing::WithParamInterface<TooManyRow> {};

// N + 1 damaged split files: refused with a message that names them, and nothing
// written, renamed or deleted.
TEST_P(TooMuchDamage, IsRefusedWithNothingWritten) {
    makeSeries({3000, 3000, 3000, 3000, 1700}, GetParam().n);
    for (const std::int64_t i : GetParam().damaged)
        damage(i, i % 2 ? Damage::Missing : Damage::Flipped);
    const auto before = folder();
    auto result = rebuild();
    EXPECT_FALSE(result.files);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.refusal, GetParam().message);
    EXPECT_EQ(folder(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TooMuchDamage,
    ::testing::Values(
        TooManyRow{
            "TwoOfOne",
            1,
            {0, 4},
            "2 split files are missing or damaged ('movie.avi.0000' and 'movie.avi.0004'), and the "
            "recovery file rebuilds only one."},
        TooManyRow{"ThreeOfTwo",
                   2,
                   {0, 1, 4},
                   "3 split files are missing or damaged ('movie.avi.0000', 'movie.avi.0001' and "
                   "'movie.avi.0004'), and the 2 recovery files rebuild at most 2."}),
    RowName());

// A recovery file whose own SHA-256 fails, that is shorter or missing, is never
// read: the others rebuild what they can, and the refusal says why one is missing.
TEST_F(RecoveryFilesTest, DamagedRecoveryFilesAreNotUsed) {
    makeSeries({3000, 3000, 3000, 1700}, 2);
    const std::string good = ReadFile(recoveryFile(1));
    struct Case {
        const char* name;
        std::string bytes; // of recovery file 1; "" for none
        std::string problem;
    };
    std::string flipped = good;
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    for (const Case& c :
         {Case{"flipped", flipped, "'movie.avi.recovery1' is damaged: it fails its SHA-256 check."},
          Case{"shorter", good.substr(1),
               "'movie.avi.recovery1' has the wrong length (2999 bytes, listed 3000)."},
          Case{"missing", "", "'movie.avi.recovery1' is missing."}}) {
        if (c.bytes.empty())
            std::filesystem::remove(recoveryFile(1));
        else
            WriteFile(recoveryFile(1), c.bytes);
        const auto check = CheckRecoveryFiles(naming, recovery);
        EXPECT_EQ(check.usable, (std::vector<bool>{false, true})) << c.name;
        EXPECT_EQ(check.problems, std::vector<std::string>{c.problem}) << c.name;

        // Two damaged with one usable recovery file: refused.
        damage(1, Damage::Missing);
        damage(3, Damage::Flipped);
        const auto before = folder();
        auto refused = rebuild();
        EXPECT_FALSE(refused.files) << c.name;
        EXPECT_EQ(
            refused.refusal,
            "2 split files are missing or damaged ('movie.avi.0001' and 'movie.avi.0003'), and "
            "only 1 of the 2 recovery files can be used, which rebuild at most 1. " +
                c.problem)
            << c.name;
        EXPECT_EQ(folder(), before) << c.name;

        // One damaged: rebuilt from the other recovery file.
        WriteFile(part(3), contents[3]);
        auto result = rebuild();
        ASSERT_TRUE(result.files) << c.name << ": " << result.refusal;
        result.files->PutInPlace(naming);
        expectWhole(c.name);
        WriteFile(recoveryFile(1), good);
    }
}

// A split file damaged without its length changing, that the caller did not
// know of, makes the rebuilt file fail its SHA-256: it is not offered, and
// nothing is left behind.
TEST_F(RecoveryFilesTest, ARebuiltFileIsNeverOfferedUnchecked) {
    makeSeries({3000, 3000, 3000, 1700}, 1);
    damage(0, Damage::Missing);
    damage(2, Damage::Flipped);
    const auto before = folder();
    auto result =
        RebuildSplitFiles(naming, record, recovery, CheckRecoveryFiles(naming, recovery), {}, tag);
    EXPECT_FALSE(result.files);
    EXPECT_EQ(result.refusal,
              "'movie.avi.0000' as rebuilt from the recovery files does not match its SHA-256: "
              "another of the files it was rebuilt from is damaged too.");
    EXPECT_EQ(folder(), before);
}

// More split files than one code takes: 600 split files with 2 recovery files
// make 3 groups. Any 2 of a group, and so any run of 6 in a row, are rebuilt; a
// third in one group is refused.
TEST_F(RecoveryFilesTest, SeriesLongerThanOneCodeIsRebuiltGroupByGroup) {
    std::vector<std::size_t> lengths(600, 40);
    lengths.back() = 13;
    makeSeries(lengths, 2);
    EXPECT_EQ(recovery.layout.groups, 3);
    EXPECT_EQ(FileLength(recoveryFile(1)), 3 * 40);

    for (const std::vector<std::int64_t>& chosen :
         {std::vector<std::int64_t>{300, 301, 302, 303, 304, 305},
          std::vector<std::int64_t>{0, 599, 1, 598, 2, 597}, std::vector<std::int64_t>{0, 3}}) {
        for (const std::int64_t i : chosen)
            damage(i, i % 3 ? Damage::Missing : Damage::Shorter);
        auto result = rebuild();
        ASSERT_TRUE(result.files) << result.refusal;
        EXPECT_EQ(result.files->files().size(), chosen.size());
        result.files->PutInPlace(naming);
        expectWhole("after a run from " + std::to_string(chosen.front()));
        for (const std::string& name : ListFolder(dir.path()))
            if (name.ends_with(".damaged")) std::filesystem::remove(dir.file(name));
    }

    for (const std::int64_t i : {1, 4, 598})
        damage(i, Damage::Missing);
    const auto before = folder();
    auto refused = rebuild();
    EXPECT_FALSE(refused.files);
    EXPECT_EQ(refused.refusal, "3 split files that share their recovery data (one in every 3, from "
                               "'movie.avi.0001') are missing or "
                               "damaged ('movie.avi.0001', 'movie.avi.0004' and 'movie.avi.0598'), "
                               "and the 2 recovery files rebuild at "
                               "most 2.");
    EXPECT_EQ(folder(), before);
}

// Stopped, neither writing nor rebuilding leaves a file behind.
TEST_F(RecoveryFilesTest, StoppedLeavesNothing) {
    makeSeries({2621440, 2621440, 100}, 2);
    std::filesystem::remove(recoveryFile(1));
    std::filesystem::remove(recoveryFile(2));
    const auto before = folder();
    int calls = 0;
    const auto stopSecond = [&] { return ++calls == 2; };
    EXPECT_FALSE(WriteRecoveryFiles(naming, recovery.layout, record.fileLengths,
                                    SplitFileSources(naming), tag, stopSecond));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(folder(), before);

    ASSERT_TRUE(WriteRecoveryFiles(naming, recovery.layout, record.fileLengths,
                                   SplitFileSources(naming), tag));
    damage(0, Damage::Missing);
    const auto damaged = folder();
    calls = 0;
    auto result = rebuild(stopSecond);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.files);
    EXPECT_EQ(folder(), damaged);
}

// A source made shorter than the layout says fails the writing, with no file left.
TEST_F(RecoveryFilesTest, ASourceCutShortFailsWithNothingLeft) {
    makeSeries({5000, 5000, 5000}, 1);
    std::filesystem::remove(recoveryFile(1));
    std::filesystem::resize_file(part(1), 4000);
    const auto before = folder();
    EXPECT_THROW(WriteRecoveryFiles(naming, recovery.layout, record.fileLengths,
                                    SplitFileSources(naming), tag),
                 FileEndedEarly);
    EXPECT_EQ(folder(), before);
}

// A repaired split file whose damaged original's .damaged name is taken keeps
// the original under the next free name.
TEST_F(RecoveryFilesTest, AnEarlierDamagedCopyIsNotReplaced) {
    makeSeries({100, 100, 50}, 1);
    WriteFile(part(1) + ".damaged", "from an earlier repair");
    damage(1, Damage::Flipped);
    const std::string damagedBytes = ReadFile(part(1));
    auto result = rebuild();
    ASSERT_TRUE(result.files) << result.refusal;
    const auto placed = result.files->PutInPlace(naming);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].position, 1);
    EXPECT_EQ(placed[0].keptAs, part(1) + ".damaged2");
    expectWhole("after the repair");
    EXPECT_EQ(ReadFile(part(1) + ".damaged"), "from an earlier repair");
    EXPECT_EQ(ReadFile(part(1) + ".damaged2"), damagedBytes);
}

// A FIFO where a split file or a recovery file should be is taken for a damaged
// file, never opened: the reading would wait for a writer.
TEST_F(RecoveryFilesTest, FifosAreNeverOpened) {
    makeSeries({3000, 3000, 1700}, 2);
    std::filesystem::remove(part(1));
    std::filesystem::remove(recoveryFile(1));
    ASSERT_EQ(::mkfifo(part(1).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(recoveryFile(1).c_str(), 0600), 0);
    auto running = std::async(std::launch::async, [&] { return rebuild(); });
    if (running.wait_for(kPatience) == std::future_status::timeout) {
        for (const std::string& fifo : {part(1), recoveryFile(1)}) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        ADD_FAILURE() << "a FIFO was opened";
    }
    auto result = running.get();
    ASSERT_TRUE(result.files) << result.refusal;
    EXPECT_EQ(CheckRecoveryFiles(naming, recovery).problems,
              std::vector<std::string>{"'movie.avi.recovery1' is not a file."});
    const auto placed = result.files->PutInPlace(naming);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].keptAs, part(1) + ".damaged");
    expectWhole("after the FIFO was replaced");
}

// A recovery file that is a link is never read through it, though it leads to
// the very bytes the record lists: it counts as unusable, and is named.
TEST_F(RecoveryFilesTest, ALinkedRecoveryFileIsNeverUsed) {
    makeSeries({3000, 3000, 1700}, 2);
    TempDir elsewhere;
    const std::string outside = elsewhere.file("recovery1");
    std::filesystem::copy_file(recoveryFile(1), outside);
    std::filesystem::remove(recoveryFile(1));
    std::filesystem::create_symlink(outside, recoveryFile(1));

    const auto check = CheckRecoveryFiles(naming, recovery);
    EXPECT_EQ(check.usable, (std::vector<bool>{false, true}));
    EXPECT_EQ(check.problems, std::vector<std::string>{"'movie.avi.recovery1' is a link."});

    // One damaged split file is rebuilt from the other recovery file; two are not.
    damage(0, Damage::Missing);
    auto one = rebuild();
    ASSERT_TRUE(one.files) << one.refusal;
    one.files->PutInPlace(naming);
    expectWhole("after one was rebuilt");
    damage(0, Damage::Missing);
    damage(2, Damage::Flipped);
    const auto before = folder();
    const auto two = rebuild();
    EXPECT_FALSE(two.files);
    EXPECT_EQ(two.refusal, "2 split files are missing or damaged ('movie.avi.0000' and 'movie.avi.0002'), and "
                           "only 1 of the 2 recovery files can be used, which rebuild at most 1. "
                           "'movie.avi.recovery1' is a link.");
    EXPECT_EQ(folder(), before);
}

// A recovery file replaced by a link after it was checked is not read through
// the link either: the rebuild fails on it rather than read another file.
TEST_F(RecoveryFilesTest, ARecoveryFileLinkedAfterItsCheckIsNotFollowed) {
    makeSeries({3000, 3000, 1700}, 1);
    const auto check = CheckRecoveryFiles(naming, recovery);
    ASSERT_EQ(check.UsableCount(), 1);
    TempDir elsewhere;
    const std::string outside = elsewhere.file("recovery1");
    std::filesystem::rename(recoveryFile(1), outside);
    std::filesystem::create_symlink(outside, recoveryFile(1));
    damage(1, Damage::Missing);
    try {
        RebuildSplitFiles(naming, record, recovery, check, {1}, tag);
        ADD_FAILURE() << "the recovery file was read through a link";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), ELOOP) << e.what();
    }
    EXPECT_FALSE(Exists(part(1)));
}

// Every temporary file being written is published where the signal handler finds
// it: the ones of the recovery files in slots of their own, beside the copy's.
TEST(PublishedTemporaries, AreAllDeletedOnTheWayOut) {
    TempDir dir;
    std::vector<std::string> paths;
    PublishTemporary(dir.file("copy.tmp"));
    WriteFile(dir.file("copy.tmp"), "c");
    for (std::size_t slot = 0; slot < kTemporarySlots; ++slot) {
        const File file =
            File::CreateTemporaryBeside(dir.file("movie.avi.recovery1"), "t", PublisherFor(slot));
        paths.push_back(file.path());
    }
    EXPECT_EQ(PublisherFor(kTemporarySlots), nullptr);
    EXPECT_EQ(ListFolder(dir.path()).size(), kTemporarySlots + 1);
    DeletePublishedTemporary();
    EXPECT_EQ(ListFolder(dir.path()), std::set<std::string>{});

    // Withdrawn ones stay.
    for (std::size_t slot = 0; slot < 2; ++slot)
        (void)File::CreateTemporaryBeside(dir.file("x"), "t", PublisherFor(slot));
    WithdrawTemporaries();
    WithdrawTemporary();
    DeletePublishedTemporary();
    EXPECT_EQ(ListFolder(dir.path()).size(), 2u);
}

// A disk that fills while recovery files are written, or while split files are
// rebuilt, fails with the system's reason and keeps nothing of either.
TEST(RecoveryFilesOnAFullDisk, FailWithNothingLeft) {
    TempDir dir;
    const std::string small = dir.file("small");
    std::filesystem::create_directory(small);
    SmallDisk disk(small, 1280 * 1024);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    const SeriesNaming naming(small + "/movie.avi", Numbering::FourDigits, 0);
    const std::string tag = SeriesTag(naming.base());
    SeriesRecord series;
    series.complete = true;
    series.sourceName = "movie.avi";
    for (std::int64_t i = 0; i < 3; ++i) {
        const std::string bytes = RandomBytes(300 << 10, static_cast<std::uint32_t>(i + 9));
        WriteFile(naming.FileName(i), bytes);
        series.fileLengths.push_back(300 << 10);
        series.fileHashes.push_back(sha256(bytes));
    }
    // Two recovery files of 300 KiB do not fit beside 900 KiB in 1280 KiB; one does.
    const auto before = ListFolder(small);
    const auto two = std::get<RecoveryLayout>(PlanRecovery(series.fileLengths, 2));
    try {
        WriteRecoveryFiles(naming, two, series.fileLengths, SplitFileSources(naming), tag);
        ADD_FAILURE() << "the recovery files were written on a full disk";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), ENOSPC) << e.what();
    }
    EXPECT_EQ(ListFolder(small), before);

    // One fits; then the disk is filled, and a split file cannot be rebuilt.
    const auto one = std::get<RecoveryLayout>(PlanRecovery(series.fileLengths, 1));
    const auto record =
        WriteRecoveryFiles(naming, one, series.fileLengths, SplitFileSources(naming), tag);
    ASSERT_TRUE(record);
    std::filesystem::remove(naming.FileName(1));
    WriteFile(small + "/filler", std::string(FreeBytes(small), 'f'));
    const auto full = ListFolder(small);
    try {
        RebuildSplitFiles(naming, series, *record, CheckRecoveryFiles(naming, *record), {}, tag);
        ADD_FAILURE() << "a split file was rebuilt on a full disk";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), ENOSPC) << e.what();
    }
    EXPECT_EQ(ListFolder(small), full);
}
