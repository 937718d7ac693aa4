// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kestrova-cli repair on real series made by kestrova-cli split: recovery files
// written for the series, missing and damaged split files rebuilt in place (the
// damaged ones kept), a join of the repaired series byte for byte, and what is
// beyond the recovery files refused with nothing changed.
#include "core/join/join_run.h"
#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "core/series/formats/recovery_record.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"
#include "tests/support/cli_runner.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/series_checksums_of.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

class RepairCommandTest : public ::testing::Test {
  protected:
    TempDir dir;
    TempDir work; // where the program runs and its output is collected
    std::string source = dir.file("movie.avi");
    std::string bytes = RandomBytes(300000, 5);
    CliResult result;

    int cli(const std::vector<std::string>& args) {
        result = RunProgram(KESTROVA_CLI, args, work.path());
        return result.status;
    }
    std::string part(int i) const { return dir.file("movie.avi.000" + std::to_string(i)); }
    std::string recovery(int j) const { return dir.file("movie.avi.recovery" + std::to_string(j)); }

    // Splits the source into split files of 70 KiB (the last, of 13280 bytes, the
    // shortest) and writes `n` recovery files for them (none for 0).
    void makeSeries(int n) {
        WriteFile(source, bytes);
        ASSERT_EQ(cli({"split", source, "--size", "70K", "--quiet"}), 0) << result.err;
        std::filesystem::remove(source);
        if (n == 0) return;
        ASSERT_EQ(cli({"repair", dir.file("movie.avi.sha256"), "--recovery", std::to_string(n)}), 0)
            << result.err;
        std::string written;
        for (int j = 1; j <= n; ++j)
            written += "movie.avi.recovery" + std::to_string(j) + ": written\n";
        EXPECT_EQ(result.out, written);
    }

    std::map<std::string, std::string> folder() const {
        std::map<std::string, std::string> out;
        for (const std::string& name : ListFolder(dir.path()))
            out[name] = sha256(ReadFile(dir.file(name)));
        return out;
    }

    void flip(const std::string& path) {
        std::string b = ReadFile(path);
        b[b.size() / 3] = static_cast<char>(b[b.size() / 3] ^ 0x10);
        WriteFile(path, b);
    }

    // The recovery record that the series' checksum file holds now.
    std::optional<RecoveryRecord> recorded() {
        const std::string text = ReadFile(dir.file("movie.avi.sha256"));
        SeriesChecksums checks;
        EXPECT_FALSE(ReadSeriesChecksums(text, dir.file("movie.avi"), "movie.avi.sha256", checks));
        std::optional<RecoveryRecord> out;
        EXPECT_FALSE(ReadRecoveryRecord(text, checks, "movie.avi.sha256", out));
        return out;
    }
};

TEST_F(RepairCommandTest, RebuildsInPlaceAndTheRepairedSeriesJoins) {
    makeSeries(2);
    const auto record = recorded();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->layout.recoveryFiles, 2);
    EXPECT_EQ(record->layout.shardSize, 71680);
    EXPECT_EQ(FileLength(recovery(2)), 71680);

    // The first missing, the last (and shortest) damaged.
    std::filesystem::remove(part(0));
    flip(part(4));
    const std::string damaged = ReadFile(part(4));
    EXPECT_EQ(cli({"repair", part(2)}), 0) << result.err;
    EXPECT_EQ(result.out,
              "movie.avi.0000: rebuilt\nmovie.avi.0004: rebuilt, the damaged file kept as '" +
                  part(4) + ".damaged'\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(part(4) + ".damaged"), damaged);

    const std::string joined = dir.file("joined");
    ASSERT_EQ(cli({"join", part(0), "--to", joined, "--quiet"}), 0) << result.err;
    EXPECT_EQ(ReadFile(joined), bytes);

    // Nothing left to repair.
    EXPECT_EQ(cli({"repair", dir.file("movie.avi.sha256")}), 0);
    EXPECT_EQ(result.out, "Every split file of 'movie.avi' is intact: nothing to repair.\n");
}

// The join repairs on its own: from the first split file's name though that file
// is gone, the rebuilt files named, the damaged one left as it is and the rest
// of the series deleted with the delete option.
TEST_F(RepairCommandTest, TheJoinRebuildsWhatIsMissingOrDamaged) {
    makeSeries(2);
    std::filesystem::remove(part(0));
    flip(part(3));
    const std::string damaged = ReadFile(part(3));
    const std::string joined = dir.file("joined");
    ASSERT_EQ(cli({"join", part(0), "--to", joined, "--quiet", "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(joined), bytes);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("Join Complete! Rebuilt from the recovery files: '" + part(0) + "' (missing), '" +
                              part(3) + "' (damaged, kept as it is).\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(ListFolder(dir.path()), (std::set<std::string>{"joined", "movie.avi.0003"}));
    EXPECT_EQ(ReadFile(part(3)), damaged);
}

// The split file is rebuilt from the intact recovery file, but the series is not
// whole while the damaged one is not written again.
TEST_F(RepairCommandTest, ADamagedRecoveryFileIsNotUsedAndSaysSo) {
    makeSeries(2);
    flip(recovery(1));
    std::filesystem::remove(part(3));
    EXPECT_EQ(cli({"repair", dir.file("movie.avi.sha256")}), 1) << result.err;
    EXPECT_EQ(result.out, "movie.avi.0003: rebuilt\n");
    EXPECT_EQ(result.err, "kestrova-cli: 'movie.avi.recovery1' is damaged: it fails its SHA-256 "
                          "check. It was not used.\n"
                          "kestrova-cli: " +
                              dir.file("movie.avi.sha256") +
                              ": Write the recovery files again with kestrova-cli repair --recovery 2.\n");
    EXPECT_EQ(ReadFile(part(3)), bytes.substr(3 * 71680, 71680));
}

TEST_F(RepairCommandTest, MoreDamageThanRecoveryFilesIsRefusedWithNothingChanged) {
    makeSeries(2);
    std::filesystem::remove(part(0));
    flip(part(2));
    std::filesystem::resize_file(part(4), 100);
    const auto before = folder();
    EXPECT_EQ(cli({"repair", dir.file("movie.avi.sha256")}), 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err,
        "kestrova-cli: 3 split files are missing or damaged ('movie.avi.0000', 'movie.avi.0002' "
        "and 'movie.avi.0004'), and the 2 recovery files rebuild at most 2.\n");
    EXPECT_EQ(folder(), before);
}

TEST_F(RepairCommandTest, ASeriesWithoutRecoveryFilesCannotBeRepaired) {
    makeSeries(0);
    std::filesystem::remove(part(1));
    const auto before = folder();
    EXPECT_EQ(cli({"repair", dir.file("movie.avi.sha256")}), 1);
    EXPECT_EQ(
        result.err,
        "kestrova-cli: 1 split file of 'movie.avi' is missing or damaged, and the series has no "
        "recovery files to rebuild it from.\n");
    EXPECT_EQ(folder(), before);
}

// Fewer recovery files than before replace the earlier ones: none of those is
// left behind, and the checksum file lists only the new ones.
TEST_F(RepairCommandTest, NewRecoveryFilesReplaceTheEarlierOnes) {
    makeSeries(3);
    ASSERT_EQ(cli({"repair", part(0), "--recovery", "1"}), 0) << result.err;
    EXPECT_FALSE(Exists(recovery(2)));
    EXPECT_FALSE(Exists(recovery(3)));
    const auto record = recorded();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->layout.recoveryFiles, 1);
    // And the one left still rebuilds.
    std::filesystem::remove(part(1));
    EXPECT_EQ(cli({"repair", part(0)}), 0) << result.err;
    EXPECT_EQ(ReadFile(part(1)), bytes.substr(71680, 71680));
}

TEST_F(RepairCommandTest, ImpossibleCountsAreUsageErrors) {
    makeSeries(0);
    const auto before = folder();
    for (const std::string count : {"0", "17", "x", "", "-1", "0001"}) {
        EXPECT_EQ(cli({"repair", part(0), "--recovery", count}), 2) << count;
        EXPECT_TRUE(result.err.starts_with(
            "kestrova-cli: --recovery takes a number of recovery files from 1 to 16"))
            << result.err;
    }
    EXPECT_EQ(folder(), before);
}

// A series numbered as archivers number theirs, from .001.
TEST_F(RepairCommandTest, RepairsASeriesNumberedFromOne) {
    WriteFile(source, bytes);
    ASSERT_EQ(cli({"split", source, "--size", "100K", "--numbering", "001", "--quiet"}), 0)
        << result.err;
    std::filesystem::remove(source);
    ASSERT_EQ(cli({"repair", dir.file("movie.avi.002"), "--recovery", "1"}), 0) << result.err;
    std::filesystem::remove(dir.file("movie.avi.001"));
    EXPECT_EQ(cli({"repair", dir.file("movie.avi.002")}), 0) << result.err;
    EXPECT_EQ(result.out, "movie.avi.001: rebuilt\n");
    EXPECT_EQ(ReadFile(dir.file("movie.avi.001")), bytes.substr(0, 102400));
}

// Recovery files whose record lies cannot rebuild anything, but new ones can
// be written in their place.
TEST_F(RepairCommandTest, ALyingRecordIsRefusedAndCanBeReplaced) {
    makeSeries(1);
    const std::string sums = dir.file("movie.avi.sha256");
    std::string text = ReadFile(sums);
    const auto at = text.find("# recovery groups: 1");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 20, "# recovery groups: 7");
    WriteFile(sums, text);
    std::filesystem::remove(part(1));
    const auto before = folder();
    EXPECT_EQ(cli({"repair", sums}), 1);
    EXPECT_EQ(result.err,
              "kestrova-cli: The recovery files in 'movie.avi.sha256' can not be used: their "
              "groups do not match the series' 5 split files.\n");
    EXPECT_EQ(folder(), before);

    // With the split file back, new recovery files replace the ones it described.
    WriteFile(part(1), bytes.substr(71680, 71680));
    EXPECT_EQ(cli({"repair", sums, "--recovery", "1"}), 0) << result.err;
    ASSERT_TRUE(recorded());
    std::filesystem::remove(part(1));
    EXPECT_EQ(cli({"repair", sums}), 0) << result.err;
    EXPECT_EQ(ReadFile(part(1)), bytes.substr(71680, 71680));
}

// While a split or join holds the series, repair changes nothing.
TEST_F(RepairCommandTest, ASeriesInUseIsLeftAlone) {
    makeSeries(1);
    std::filesystem::remove(part(2));
    SeriesLock lock(dir.file("movie.avi"));
    ASSERT_TRUE(lock.held());
    const auto before = folder();
    EXPECT_EQ(cli({"repair", part(0)}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: " + SeriesInUseMessage(dir.file("movie.avi")) + "\n");
    EXPECT_EQ(folder(), before);
}

struct RecoveryHarm {
    const char* name;
    void (*harm)(const std::string& recoveryFile, const std::string& elsewhere);
    const char* verified; // verify's word for it
    const char* problem;  // repair's sentence for it
};

class RecoveryFileHarmed : public RepairCommandTest, public ::testing::WithParamInterface<RecoveryHarm> {};

// A recovery file that is damaged, missing or a link (even to its own bytes) is
// named by verify and repair, which exits 1 and says how to write them again;
// written again, the series is whole, and a link's file is left as it was.
TEST_P(RecoveryFileHarmed, IsNamedUntilWrittenAgain) {
    const RecoveryHarm& row = GetParam();
    makeSeries(2);
    TempDir elsewhere;
    const std::string outside = elsewhere.file("recovery1");
    row.harm(recovery(1), outside);
    const std::string outsideBefore = Exists(outside) ? ReadFile(outside) : "";
    const auto before = folder();

    EXPECT_EQ(cli({"verify", part(0)}), 1);
    EXPECT_NE(result.out.find(std::string("movie.avi.recovery1: ") + row.verified + "\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(cli({"repair", part(0)}), 1);
    EXPECT_EQ(result.out, "Every split file of 'movie.avi' is intact.\n");
    EXPECT_EQ(result.err, std::string("kestrova-cli: ") + row.problem + "\nkestrova-cli: " + part(0) +
                              ": Write the recovery files again with kestrova-cli repair --recovery 2.\n");
    EXPECT_EQ(folder(), before);

    ASSERT_EQ(cli({"repair", part(0), "--recovery", "2"}), 0) << result.err;
    EXPECT_EQ(cli({"repair", part(0)}), 0) << result.err;
    EXPECT_EQ(result.out, "Every split file of 'movie.avi' is intact: nothing to repair.\n");
    EXPECT_EQ(cli({"verify", part(0)}), 0) << result.out;
    EXPECT_FALSE(std::filesystem::is_symlink(recovery(1)));
    EXPECT_EQ(Exists(outside) ? ReadFile(outside) : "", outsideBefore);
}

namespace {

void flipped(const std::string& path, const std::string&) {
    std::string b = ReadFile(path);
    b[7] = static_cast<char>(b[7] ^ 1);
    WriteFile(path, b);
}
void removed(const std::string& path, const std::string&) { std::filesystem::remove(path); }
// Its own bytes, moved outside the folder, behind a link.
void linked(const std::string& path, const std::string& elsewhere) {
    std::filesystem::copy_file(path, elsewhere);
    std::filesystem::remove(path);
    std::filesystem::create_symlink(elsewhere, path);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Harms, RecoveryFileHarmed,
    ::testing::Values(
        RecoveryHarm{"Damaged", flipped, "FAILED", "'movie.avi.recovery1' is damaged: it fails its SHA-256 check."},
        RecoveryHarm{"Missing", removed, "missing", "'movie.avi.recovery1' is missing."},
        RecoveryHarm{"ALink", linked, "a link; it was not used", "'movie.avi.recovery1' is a link."}),
    RowName());

// A record that cannot be used leaves the series unprotected: repair says so
// even with every split file intact, and how to give it new recovery files.
TEST_F(RepairCommandTest, AnUnusableRecordIsNamedWithItsRemedy) {
    makeSeries(3);
    const std::string sums = dir.file("movie.avi.sha256");
    std::string text = ReadFile(sums);
    text.replace(text.find("# recovery groups: 1"), 20, "# recovery groups: 7");
    WriteFile(sums, text);
    EXPECT_EQ(cli({"repair", sums}), 1);
    EXPECT_EQ(result.out, "Every split file of 'movie.avi' is intact.\n");
    EXPECT_EQ(result.err, "kestrova-cli: The recovery files in 'movie.avi.sha256' can not be used: their "
                          "groups do not match the series' 5 split files.\nkestrova-cli: " +
                              sums + ": Write the recovery files again with kestrova-cli repair --recovery 3.\n");
}

// A join with delete stopped after it deleted the first split file, as it was to
// copy the second, which it had rebuilt from the only recovery file: the first is
// held in NAME.partial, and the second, still missing, is rebuilt by repair from
// it. Verify says both, and the join then goes on to the source's bytes.
TEST_F(RepairCommandTest, AJoinStoppedBeforeARebuiltSplitFileGoesOnAfterRepair) {
    makeSeries(1);
    std::filesystem::remove(part(1));
    RecordingHost host;
    host.stopAfterYields = 1; // once the first split file is joined
    const std::string joined = dir.file("movie.avi");
    ASSERT_EQ(RunJoin(part(0), joined, true, SpeedBufferSize("1x"), host).result, RunResult::Stopped)
        << host.messages.back();
    // What the stop left: the first split file only in NAME.partial.
    ASSERT_FALSE(Exists(part(0)));
    ASSERT_FALSE(Exists(part(1)));
    ASSERT_EQ(ReadFile(joined + ".partial"), bytes.substr(0, 71680));
    const std::string held = "Split file '" + part(0) + "' is held in '" + joined +
                             ".partial'; run the same join again to go on.\n";

    EXPECT_EQ(cli({"verify", part(2)}), 1);
    EXPECT_EQ(result.out, "movie.avi.0000: held in 'movie.avi.partial'\nmovie.avi.0001: missing\n"
                          "movie.avi.0002: OK\nmovie.avi.0003: OK\nmovie.avi.0004: OK\nmovie.avi.recovery1: OK\n"
                          "movie.avi.0001: can be rebuilt from the recovery files by kestrova-cli repair\n" +
                              held);

    EXPECT_EQ(cli({"repair", part(2)}), 0) << result.err;
    EXPECT_EQ(result.out, held + "movie.avi.0001: rebuilt\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(Exists(part(0)));
    EXPECT_EQ(ReadFile(part(1)), bytes.substr(71680, 71680));

    EXPECT_EQ(cli({"verify", part(2)}), 0) << result.out;
    EXPECT_EQ(cli({"repair", part(2)}), 0) << result.err;
    EXPECT_EQ(result.out, held);

    ASSERT_EQ(cli({"join", part(1), "--delete", "--quiet"}), 0) << result.err;
    EXPECT_EQ(ReadFile(joined), bytes);
}
