// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A join of a series with recovery files rebuilds its missing and damaged split
// files and joins byte for byte, on real files: never using a rebuilt file
// unchecked, never overwriting or deleting a damaged split file, and refusing
// what the recovery files cannot rebuild with nothing lost.
#include "core/copy/block_copy.h"
#include "core/join/join_run.h"
#include "core/platform/file_io.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_naming.h"
#include "tests/support/recording_host.h"
#include "tests/support/recovery_series.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

class JoinRepairTest : public ::testing::Test {
  protected:
    TempDir dir;
    SeriesNaming naming{dir.file("movie.avi"), Numbering::FourDigits, 0};
    std::string output = dir.file("joined.avi");
    RecoverySeries series;

    std::string part(std::int64_t i) const { return naming.FileName(i); }
    std::string recoveryFile(int j) const { return RecoveryFileName(naming.base(), j); }
    std::string checksumFile() const { return ChecksumFileName(naming.base()); }

    void makeSeries(const std::vector<std::size_t>& lengths, int n) {
        ASSERT_NO_THROW(series = MakeRecoverySeries(naming, lengths, n));
    }

    // Damages split file i; returns the bytes it holds afterwards ("" for missing).
    std::string damage(std::int64_t i, Damage how) {
        std::string bytes = series.contents[static_cast<std::size_t>(i)];
        switch (how) {
        case Damage::Missing:
            std::filesystem::remove(part(i));
            return "";
        case Damage::Flipped:
            bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x10);
            break;
        case Damage::Longer:
            bytes += "tail";
            break;
        case Damage::Shorter:
            bytes.pop_back();
            break;
        }
        WriteFile(part(i), bytes);
        return bytes;
    }

    JoinOutcome join(bool deleteSplitFiles, RecordingHost& host) {
        return RunJoin(part(0), output, deleteSplitFiles, SpeedBufferSize("1x"), host);
    }

    // The folder's names: no temporary file is left in it.
    std::set<std::string> names() const { return ListFolder(dir.path()); }
};

struct ChoiceRow {
    const char* name;
    std::vector<std::size_t> lengths;
    int n;
    bool deleteSplitFiles;
};

class EveryChoiceJoined : public JoinRepairTest, public ::testing::WithParamInterface<ChoiceRow> {};

// For every choice of N split files (the first, the last and shortest, and all
// between), each missing, of another length or with a byte changed, the join
// rebuilds them and the joined file is the source byte for byte. The damaged
// split files are left as they were; with the delete option every other split
// file, the recovery files and the checksum file go, and nothing else is left.
TEST_P(EveryChoiceJoined, ByteForByteWithTheDamagedOnesLeftAsTheyWere) {
    const ChoiceRow& row = GetParam();
    const auto count = static_cast<std::int64_t>(row.lengths.size());
    for (const Damage how : {Damage::Missing, Damage::Flipped, Damage::Longer, Damage::Shorter}) {
        for (const auto& chosen : Choices(count, row.n)) {
            SCOPED_TRACE(std::string(DamageName(how)) + " " + ::testing::PrintToString(chosen));
            // Each round starts from the whole series.
            makeSeries(row.lengths, row.n);
            std::filesystem::remove(output);
            std::map<std::int64_t, std::string> damaged;
            for (const std::int64_t i : chosen) damaged[i] = damage(i, how);

            RecordingHost host;
            const JoinOutcome outcome = join(row.deleteSplitFiles, host);
            ASSERT_EQ(outcome.result, RunResult::Completed) << host.messages.back();
            EXPECT_EQ(ReadFile(output), series.whole);
            std::string expectedNote = "Join Complete! Rebuilt from the recovery files: ";
            for (std::size_t c = 0; c < chosen.size(); ++c)
                expectedNote += (c ? ", '" : "'") + part(chosen[c]) + "' (" +
                                (how == Damage::Missing ? "missing" : "damaged, kept as it is") + ")";
            EXPECT_EQ(host.messages.back(), expectedNote + ".");

            std::set<std::string> expected;
            for (const auto& [i, bytes] : damaged) {
                if (how == Damage::Missing) continue;
                EXPECT_EQ(ReadFile(part(i)), bytes) << "split file " << i << " was changed";
                expected.insert(EntryName(part(i)));
            }
            if (!row.deleteSplitFiles) {
                for (std::int64_t i = 0; i < count; ++i)
                    if (!damaged.count(i) || how != Damage::Missing) expected.insert(EntryName(part(i)));
                for (int j = 1; j <= row.n; ++j) expected.insert(EntryName(recoveryFile(j)));
                expected.insert(EntryName(checksumFile()));
            }
            expected.insert("joined.avi");
            EXPECT_EQ(names(), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Series, EveryChoiceJoined,
    ::testing::Values(ChoiceRow{"OneRecoveryFile", {3000, 3000, 3000, 3000, 1700}, 1, false},
                      ChoiceRow{"OneRecoveryFileWithDelete", {3000, 3000, 3000, 3000, 1700}, 1, true},
                      ChoiceRow{"TwoRecoveryFiles", {3000, 3000, 3000, 3000, 1700}, 2, false},
                      ChoiceRow{"TwoRecoveryFilesWithDelete", {3000, 3000, 3000, 3000, 1700}, 2, true},
                      // Split files of more than one stripe of the code.
                      ChoiceRow{"TwoRecoveryFilesStripes", {2621440, 2621440, 1000000}, 2, true}),
    RowName());

// One more damaged split file than recovery files: refused with why, and nothing
// deleted or written when the join finds it before it starts.
TEST_F(JoinRepairTest, MoreMissingThanRecoveryFilesIsRefusedWithNothingDeleted) {
    makeSeries({3000, 3000, 3000, 3000, 1700}, 1);
    damage(1, Damage::Missing);
    damage(3, Damage::Longer);
    const auto before = names();
    RecordingHost host;
    EXPECT_EQ(join(true, host).result, RunResult::Refused);
    EXPECT_EQ(host.messages.back(), "2 split files are missing or damaged ('movie.avi.0001' and 'movie.avi.0003'), "
                                    "and the recovery file rebuilds only one. Nothing was joined.");
    EXPECT_EQ(names(), before);
}

// Two split files whose bytes changed, found only by their checks as they are
// joined: the join stops at the first, deletes nothing from it on, and says why.
TEST_F(JoinRepairTest, MoreDamagedThanRecoveryFilesStopsTheJoinWithNothingLost) {
    makeSeries({3000, 3000, 3000, 3000, 1700}, 1);
    const std::string one = damage(1, Damage::Flipped), three = damage(3, Damage::Flipped);
    RecordingHost host;
    EXPECT_EQ(join(true, host).result, RunResult::Failed);
    const std::string partial = output + ".partial";
    EXPECT_EQ(host.messages.back(),
              "Split file '" + part(1) + "' is damaged: its SHA-256 does not match the checksum file "
              "'movie.avi.sha256'. The join stopped; no split file from 'movie.avi.0001' on was deleted. 2 split "
              "files are missing or damaged ('movie.avi.0001' and 'movie.avi.0003'), and the recovery file "
              "rebuilds only one. Split file '" + part(0) + "' is now in '" + partial +
                  "'; run the same join again to go on.");
    // The first is in the unfinished joined file, checked; the rest as they were.
    EXPECT_FALSE(Exists(part(0)));
    EXPECT_EQ(ReadFile(partial), series.contents[0]);
    EXPECT_EQ(ReadFile(part(1)), one);
    EXPECT_EQ(ReadFile(part(2)), series.contents[2]);
    EXPECT_EQ(ReadFile(part(3)), three);
    EXPECT_EQ(ReadFile(part(4)), series.contents[4]);
    EXPECT_TRUE(Exists(recoveryFile(1)));
    EXPECT_TRUE(Exists(checksumFile()));

    // With one of them mended, the same join goes on and rebuilds the other,
    // reading the split file it deleted from the unfinished joined file.
    WriteFile(part(3), series.contents[3]);
    RecordingHost again;
    ASSERT_EQ(join(true, again).result, RunResult::Completed) << again.messages.back();
    EXPECT_EQ(ReadFile(output), series.whole);
    EXPECT_EQ(again.messages.back(),
              "Join Complete! Rebuilt from the recovery files: '" + part(1) + "' (damaged, kept as it is).");
    EXPECT_EQ(names(), (std::set<std::string>{"joined.avi", "movie.avi.0001"}));
}

// A recovery file that fails its own check is not used: the others rebuild, and
// the message names it. With none left to use the join is refused.
TEST_F(JoinRepairTest, ADamagedRecoveryFileIsNotUsed) {
    makeSeries({3000, 3000, 3000, 3000, 1700}, 2);
    std::string bad = ReadFile(recoveryFile(2));
    bad[7] ^= 1;
    WriteFile(recoveryFile(2), bad);
    damage(4, Damage::Missing);
    RecordingHost host;
    ASSERT_EQ(join(false, host).result, RunResult::Completed) << host.messages.back();
    EXPECT_EQ(ReadFile(output), series.whole);
    EXPECT_EQ(host.messages.back(), "Join Complete! Rebuilt from the recovery files: '" + part(4) +
                                        "' (missing). 'movie.avi.recovery2' is damaged: it fails its SHA-256 "
                                        "check. It was not used.");
    EXPECT_EQ(ReadFile(recoveryFile(2)), bad);

    makeSeries({3000, 3000, 3000, 3000, 1700}, 1);
    std::filesystem::remove(output);
    bad = ReadFile(recoveryFile(1));
    bad[7] ^= 1;
    WriteFile(recoveryFile(1), bad);
    damage(0, Damage::Missing);
    RecordingHost refused;
    EXPECT_EQ(join(true, refused).result, RunResult::Refused);
    EXPECT_EQ(refused.messages.back(),
              "1 split file is missing or damaged ('movie.avi.0000'), and the recovery file can not be used. "
              "'movie.avi.recovery1' is damaged: it fails its SHA-256 check. Nothing was joined.");
    EXPECT_FALSE(Exists(output));
    for (std::int64_t i = 1; i < 5; ++i) EXPECT_TRUE(Exists(part(i))) << i;
}

// More than 255 split files: one recovery file rebuilds one split file in each
// group of the layout (files one apart are in different groups, two apart in the same).
TEST_F(JoinRepairTest, ASeriesOfMoreThan255SplitFiles) {
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < 300; ++i) lengths.push_back(40 + i % 7);
    makeSeries(lengths, 1);
    ASSERT_EQ(series.recovery.layout.groups, 2);
    damage(0, Damage::Missing);
    damage(1, Damage::Flipped);
    RecordingHost host;
    ASSERT_EQ(join(true, host).result, RunResult::Completed) << host.messages.back();
    EXPECT_EQ(ReadFile(output), series.whole);
    EXPECT_EQ(names(), (std::set<std::string>{"joined.avi", "movie.avi.0001"}));

    makeSeries(lengths, 1);
    std::filesystem::remove(output);
    damage(298, Damage::Missing);
    damage(0, Damage::Missing);
    RecordingHost refused;
    EXPECT_EQ(join(false, refused).result, RunResult::Refused);
    EXPECT_EQ(refused.messages.back(),
              "2 split files that share their recovery data (one in every 2, from 'movie.avi.0000') are missing or "
              "damaged ('movie.avi.0000' and 'movie.avi.0298'), and the recovery file rebuilds only one. Nothing "
              "was joined.");
}

// A join with delete stopped part way and resumed: a split file missing after the
// stop is rebuilt from the others, those already deleted read from the unfinished
// joined file.
TEST_F(JoinRepairTest, AResumedJoinRebuildsFromTheUnfinishedJoinedFile) {
    makeSeries({3000, 3000, 3000, 3000, 1700}, 1);
    RecordingHost stopped;
    stopped.stopAfterYields = 2;
    ASSERT_EQ(join(true, stopped).result, RunResult::Stopped);
    ASSERT_FALSE(Exists(part(0)));
    ASSERT_FALSE(Exists(part(1)));
    damage(3, Damage::Missing);
    RecordingHost host;
    ASSERT_EQ(join(true, host).result, RunResult::Completed) << host.messages.back();
    EXPECT_EQ(ReadFile(output), series.whole);
    EXPECT_EQ(host.messages.back(), "Join Complete! Rebuilt from the recovery files: '" + part(3) + "' (missing).");
    EXPECT_EQ(names(), std::set<std::string>{"joined.avi"});
}

// Without recovery files, or with a record of them that cannot be used, a
// missing split file is refused as before, the reason given.
TEST_F(JoinRepairTest, WithoutUsableRecoveryFilesAMissingSplitFileIsRefused) {
    makeSeries({3000, 3000, 1700}, 1);
    std::string text = ReadFile(checksumFile());
    const auto at = text.find("# recovery shard size: ");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 23, "9");
    WriteFile(checksumFile(), text);
    damage(1, Damage::Missing);
    RecordingHost host;
    EXPECT_EQ(join(false, host).result, RunResult::Refused);
    EXPECT_TRUE(host.messages.back().starts_with("Split file '" + part(1) + "' is missing. ")) << host.messages.back();
    EXPECT_NE(host.messages.back().find("movie.avi.sha256"), std::string::npos) << host.messages.back();
    EXPECT_FALSE(Exists(output));
}

// A stop while the join rebuilds a split file before it starts: nothing joined,
// nothing left.
TEST_F(JoinRepairTest, StoppedWhileRebuildingLeavesNothing) {
    makeSeries({3000, 3000, 1700}, 1);
    damage(2, Damage::Missing);
    const auto before = names();
    RecordingHost host;
    host.stopAfterYields = 0;
    EXPECT_EQ(join(true, host).result, RunResult::Stopped);
    EXPECT_EQ(host.messages.back(), "Join Stopped!");
    EXPECT_EQ(names(), before);
}

// A recovery file that is a link is not read through it, though it leads to its
// very bytes: the join rebuilds from the others and names it, or refuses what
// they cannot rebuild alone, naming it; the file behind the link stays as it was.
TEST_F(JoinRepairTest, ALinkedRecoveryFileIsNotUsed) {
    TempDir elsewhere;
    const std::string outside = elsewhere.file("recovery1");
    const auto linkFirst = [&] {
        std::filesystem::rename(recoveryFile(1), outside);
        std::filesystem::create_symlink(outside, recoveryFile(1));
    };
    makeSeries({3000, 3000, 3000, 1700}, 2);
    linkFirst();
    const std::string behind = ReadFile(outside);
    damage(1, Damage::Missing);
    RecordingHost host;
    ASSERT_EQ(join(false, host).result, RunResult::Completed) << host.messages.back();
    EXPECT_EQ(ReadFile(output), series.whole);
    EXPECT_EQ(host.messages.back(), "Join Complete! Rebuilt from the recovery files: '" + part(1) +
                                        "' (missing). 'movie.avi.recovery1' is a link. It was not used.");

    std::filesystem::remove(output);
    damage(2, Damage::Missing);
    RecordingHost refused;
    EXPECT_EQ(join(true, refused).result, RunResult::Refused);
    EXPECT_EQ(refused.messages.back(),
              "2 split files are missing or damaged ('movie.avi.0001' and 'movie.avi.0002'), and only 1 of the 2 "
              "recovery files can be used, which rebuild at most 1. 'movie.avi.recovery1' is a link. Nothing was "
              "joined.");
    EXPECT_FALSE(Exists(output));
    EXPECT_TRUE(Exists(part(0)));
    EXPECT_EQ(ReadFile(outside), behind);
}
