// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kestrova-cli split --recovery on real files: the recovery files written and
// listed, verify's account of them and of what they can rebuild, repair and join
// byte for byte from them, a recovery step that fails leaving a correct series
// without them, and the recovery files of an older series deleted, listed or not.
#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "tests/support/cli_runner.h"
#include "tests/support/sha256_text.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <signal.h>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

class SplitRecoveryTest : public ::testing::Test {
  protected:
    TempDir dir;
    TempDir work; // where the program runs and its output is collected
    std::string source = dir.file("movie.avi");
    // Split files of 70 KiB: four of 71680 bytes and the last, the shortest, of 13280.
    std::string bytes = RandomBytes(300000, 11);
    CliResult result;

    void SetUp() override { WriteFile(source, bytes); }

    int cli(const std::vector<std::string>& args) {
        result = RunProgram(KESTROVA_CLI, args, work.path());
        return result.status;
    }
    int split(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"split", source, "--size", "70K", "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        return cli(args);
    }
    std::string part(int i) const { return dir.file("movie.avi.000" + std::to_string(i)); }
    std::string recovery(int j) const { return dir.file("movie.avi.recovery" + std::to_string(j)); }
    std::string sums() const { return dir.file("movie.avi.sha256"); }

    std::map<std::string, std::string> folder() const {
        std::map<std::string, std::string> out;
        for (const std::string& name : ListFolder(dir.path()))
            out[name] = std::filesystem::is_directory(dir.file(name)) ? "folder"
                                                                      : sha256(ReadFile(dir.file(name)));
        return out;
    }
    void flip(const std::string& path) {
        std::string b = ReadFile(path);
        b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x01);
        WriteFile(path, b);
    }
    // Joins the series into a file of its own and returns its bytes.
    std::string joined() {
        const std::string out = work.file("joined");
        std::filesystem::remove(out);
        EXPECT_EQ(cli({"join", part(0), "--to", out, "--quiet"}), 0) << result.err;
        return Exists(out) ? ReadFile(out) : "";
    }
};

// With N = 1 and 2, every choice of N of the first, a middle and the last
// (shortest) split file, missing or damaged, is said to be rebuildable, is
// rebuilt by repair and joins byte for byte; N + 1 are said not to be, and repair
// changes nothing.
TEST_F(SplitRecoveryTest, EveryChoiceOfNDamagedSplitFilesIsRebuiltAndJoins) {
    for (const int n : {1, 2}) {
        SCOPED_TRACE("--recovery " + std::to_string(n));
        ASSERT_EQ(split({"--recovery", std::to_string(n)}), 0) << result.err;
        EXPECT_EQ(result.out.substr(result.out.find("Split Complete!")),
                  n == 1 ? "Split Complete! 1 recovery file written: 'movie.avi.recovery1'.\n"
                         : "Split Complete! 2 recovery files written: 'movie.avi.recovery1' to "
                           "'movie.avi.recovery2'.\n");
        for (int j = 1; j <= n; ++j)
            EXPECT_EQ(FileLength(recovery(j)), 71680);
        EXPECT_FALSE(Exists(recovery(n + 1)));
        const std::string text = ReadFile(sums());
        EXPECT_TRUE(contains(text, "# recovery files: " + std::to_string(n) + "\n")) << text;
        for (int j = 1; j <= n; ++j)
            EXPECT_TRUE(contains(text, sha256(ReadFile(recovery(j))) + "  movie.avi.recovery" +
                                           std::to_string(j) + "\n"));
        // sha256sum -c checks the recovery files with the split files.
        if (Exists("/usr/bin/sha256sum")) {
            const CliResult checked = RunProgram("/usr/bin/sha256sum", {"-c", "movie.avi.sha256"}, dir.path());
            EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
            EXPECT_TRUE(contains(checked.out, "movie.avi.recovery" + std::to_string(n) + ": OK"));
        }

        std::string intact;
        for (int i = 0; i < 5; ++i)
            intact += "movie.avi.000" + std::to_string(i) + ": OK\n";
        intact += "movie.avi: OK\n";
        for (int j = 1; j <= n; ++j)
            intact += "movie.avi.recovery" + std::to_string(j) + ": OK\n";
        ASSERT_EQ(cli({"verify", sums()}), 0) << result.err;
        EXPECT_EQ(result.out, intact);
        std::filesystem::remove(source); // the series alone from here on

        const std::vector<std::vector<int>> choices =
            n == 1 ? std::vector<std::vector<int>>{{0}, {2}, {4}}
                   : std::vector<std::vector<int>>{{0, 2}, {0, 4}, {2, 4}};
        for (const auto& choice : choices) {
            std::string said;
            for (const int i : choice) {
                SCOPED_TRACE("split file " + std::to_string(i));
                // The first goes missing; the others are damaged in place.
                if (i == 0)
                    std::filesystem::remove(part(i));
                else
                    flip(part(i));
                said += "movie.avi.000" + std::to_string(i) +
                        ": can be rebuilt from the recovery files by kestrova-cli repair\n";
            }
            EXPECT_EQ(cli({"verify", part(1)}), 1);
            EXPECT_TRUE(result.out.ends_with(said)) << result.out;
            ASSERT_EQ(cli({"repair", sums()}), 0) << result.err;
            EXPECT_EQ(joined(), bytes);
            for (const int i : choice)
                std::filesystem::remove(part(i) + ".damaged");
            EXPECT_EQ(cli({"verify", sums()}), 0) << result.out;
        }

        // N + 1: none of them can be rebuilt, and repair touches nothing.
        std::string said;
        for (int i = 0; i <= n; ++i) {
            flip(part(i));
            said += "movie.avi.000" + std::to_string(i) + ": can not be rebuilt: " +
                    std::to_string(n + 1) + " split files are missing or damaged, and " +
                    std::to_string(n) +
                    (n == 1 ? " intact recovery file rebuilds" : " intact recovery files rebuild") +
                    " at most " + std::to_string(n) + "\n";
        }
        EXPECT_EQ(cli({"verify", sums()}), 1);
        EXPECT_TRUE(result.out.ends_with(said)) << result.out;
        const auto before = folder();
        EXPECT_EQ(cli({"repair", sums()}), 1);
        EXPECT_EQ(folder(), before);

        for (const std::string& name : ListFolder(dir.path()))
            std::filesystem::remove(dir.file(name));
        WriteFile(source, bytes);
    }
}

// A recovery file that is damaged or missing is named, is not counted on, and
// keeps verify from calling the series intact.
TEST_F(SplitRecoveryTest, VerifyNamesADamagedRecoveryFileAndCountsOnlyIntactOnes) {
    ASSERT_EQ(split({"--recovery", "2"}), 0) << result.err;
    flip(recovery(1));
    EXPECT_EQ(cli({"verify", sums()}), 1);
    EXPECT_EQ(result.out, "movie.avi.0000: OK\nmovie.avi.0001: OK\nmovie.avi.0002: OK\n"
                          "movie.avi.0003: OK\nmovie.avi.0004: OK\nmovie.avi: OK\n"
                          "movie.avi.recovery1: FAILED\nmovie.avi.recovery2: OK\n");
    EXPECT_EQ(result.err, "");

    std::filesystem::remove(part(3));
    EXPECT_EQ(cli({"verify", sums()}), 1);
    EXPECT_TRUE(result.out.ends_with("movie.avi.0003: missing\nmovie.avi.0004: OK\nmovie.avi: OK\n"
                                     "movie.avi.recovery1: FAILED\nmovie.avi.recovery2: OK\n"
                                     "movie.avi.0003: can be rebuilt from the recovery files by "
                                     "kestrova-cli repair\n"))
        << result.out;

    flip(part(1));
    EXPECT_EQ(cli({"verify", sums()}), 1);
    EXPECT_TRUE(result.out.ends_with(
        "movie.avi.0001: can not be rebuilt: 2 split files are missing or damaged, and 1 intact "
        "recovery file rebuilds at most 1\nmovie.avi.0003: can not be rebuilt: 2 split files are "
        "missing or damaged, and 1 intact recovery file rebuilds at most 1\n"))
        << result.out;

    std::filesystem::remove(recovery(2));
    EXPECT_EQ(cli({"verify", sums()}), 1);
    EXPECT_TRUE(contains(result.out, "movie.avi.recovery2: missing\n")) << result.out;
    EXPECT_TRUE(result.out.ends_with("movie.avi.0003: can not be rebuilt: 2 split files are missing "
                                     "or damaged, and no recovery file is intact\n"))
        << result.out;
}

// A recovery record that lies is named on standard error and its lines are
// left unchecked; the split files are checked as before.
TEST_F(SplitRecoveryTest, VerifyLeavesAnUnusableRecoveryRecordUnchecked) {
    ASSERT_EQ(split({"--recovery", "1"}), 0) << result.err;
    std::string text = ReadFile(sums());
    const auto at = text.find("# recovery groups: 1");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 20, "# recovery groups: 2");
    WriteFile(sums(), text);
    EXPECT_EQ(cli({"verify", sums()}), 0);
    EXPECT_TRUE(result.out.ends_with("movie.avi: OK\nline 22: movie.avi.recovery1: not checked, not a "
                                     "file of this series\n"))
        << result.out;
    EXPECT_TRUE(contains(result.err, "The recovery files in 'movie.avi.sha256' can not be used")) << result.err;
}

// In a series of more than 255 - N split files, the split files that share
// recovery data (every other one here) are counted together.
TEST_F(SplitRecoveryTest, ALongSeriesCountsDamageByGroup) {
    bytes = RandomBytes(300 * 1000, 12);
    WriteFile(source, bytes);
    ASSERT_EQ(cli({"split", source, "--count", "300", "--recovery", "1", "--quiet"}), 0) << result.err;
    EXPECT_TRUE(contains(ReadFile(sums()), "# recovery groups: 2\n"));
    EXPECT_EQ(FileLength(recovery(1)), 2 * 1000);
    std::filesystem::remove(source);
    const auto name = [&](int i) {
        std::string index = std::to_string(i);
        return dir.file("movie.avi." + std::string(4 - index.size(), '0') + index);
    };

    // 0000 and 0002 share theirs: neither can be rebuilt.
    flip(name(0));
    std::filesystem::remove(name(2));
    EXPECT_EQ(cli({"verify", sums()}), 1);
    const std::string beyond = ": can not be rebuilt: 2 split files sharing its recovery data (one in "
                               "every 2) are missing or damaged, and 1 intact recovery file rebuilds "
                               "at most 1\n";
    EXPECT_TRUE(result.out.ends_with("movie.avi.0000" + beyond + "movie.avi.0002" + beyond)) << result.out;

    // 0001 belongs to the other group: with 0000 alone damaged, both are rebuilt.
    WriteFile(name(2), bytes.substr(2000, 1000));
    flip(name(299));
    EXPECT_EQ(cli({"verify", sums()}), 1);
    EXPECT_TRUE(result.out.ends_with(
        "movie.avi.0000: can be rebuilt from the recovery files by kestrova-cli repair\n"
        "movie.avi.0299: can be rebuilt from the recovery files by kestrova-cli repair\n"))
        << result.out;
    ASSERT_EQ(cli({"repair", sums()}), 0) << result.err;
    EXPECT_EQ(joined(), bytes);
}

// A recovery step that fails leaves the split files and a checksum file without
// recovery lines that verify and join take, says so, and exits 1; no temporary
// file stays, nor the recovery file of the older split it replaced.
TEST_F(SplitRecoveryTest, AFailedRecoveryStepLeavesACorrectSeriesWithoutRecoveryFiles) {
    ASSERT_EQ(split({"--recovery", "1"}), 0) << result.err;
    // Nothing can take the second recovery file's name.
    std::filesystem::create_directory(recovery(2));
    WriteFile(recovery(2) + "/keep", "x");
    EXPECT_EQ(split({"--recovery", "2"}), 1);
    EXPECT_FALSE(contains(result.out, "Split Complete!")) << result.out;
    EXPECT_TRUE(result.err.starts_with("kestrova-cli: The recovery files could not be written (")) << result.err;
    EXPECT_TRUE(contains(result.err, "Is a directory")) << result.err;
    EXPECT_TRUE(result.err.ends_with(
        "). The split files are whole and their checksum file lists them, without recovery files.\n"))
        << result.err;

    std::set<std::string> expected{"movie.avi", "movie.avi.sha256", "movie.avi.recovery2"};
    for (int i = 0; i < 5; ++i)
        expected.insert("movie.avi.000" + std::to_string(i));
    EXPECT_EQ(ListFolder(dir.path()), expected);
    EXPECT_FALSE(contains(ReadFile(sums()), "recovery")) << ReadFile(sums());
    EXPECT_EQ(cli({"verify", sums()}), 0) << result.out;
    EXPECT_FALSE(contains(result.out, "recovery")) << result.out;
    EXPECT_EQ(joined(), bytes);
}

// A folder without room for the recovery files beside the split files is
// refused before anything is written; one with room takes both.
TEST_F(SplitRecoveryTest, ASplitWithoutRoomForItsRecoveryFilesIsRefusedFirst) {
    TempDir small;
    SmallDisk disk(small.path(), 2 << 20);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    // Two split files of 300 KiB fit in 2 MiB with the margin the split keeps,
    // and one recovery file of 300 KiB with them; eight do not.
    bytes = RandomBytes(600000, 13);
    WriteFile(source, bytes);
    const std::vector<std::string> args{"split", source, "--size", "300K", "--to", small.path(), "--quiet"};
    auto with = [&](const std::string& n) {
        auto all = args;
        all.insert(all.end(), {"--recovery", n});
        return cli(all);
    };
    EXPECT_EQ(with("8"), 3);
    EXPECT_TRUE(contains(result.err, "free, but the split files and their recovery files need")) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(ListFolder(small.path()).empty());

    ASSERT_EQ(with("1"), 0) << result.err;
    EXPECT_EQ(ListFolder(small.path()), (std::set<std::string>{"movie.avi.0000", "movie.avi.0001",
                                                               "movie.avi.recovery1", "movie.avi.sha256"}));
    EXPECT_EQ(cli({"verify", small.file("movie.avi.sha256")}), 0) << result.out;
    std::filesystem::remove(small.file("movie.avi.0000"));
    ASSERT_EQ(cli({"repair", small.file("movie.avi.0001")}), 0) << result.err;
    const std::string out = work.file("joined");
    ASSERT_EQ(cli({"join", small.file("movie.avi.0000"), "--to", out, "--quiet"}), 0) << result.err;
    EXPECT_EQ(ReadFile(out), bytes);
}

// The recovery files that a series no longer has are deleted, listed by the
// checksum file being replaced or not, changed since or not: a regular file of
// such a name is the series'. A link (and what it leads to) or a folder stays.
TEST_F(SplitRecoveryTest, StaleRecoveryFilesAreDeletedListedOrNot) {
    ASSERT_EQ(split({"--recovery", "3"}), 0) << result.err;
    WriteFile(recovery(4), "left unlisted");
    flip(recovery(3)); // no longer what was listed
    TempDir elsewhere;
    WriteFile(elsewhere.file("precious"), "someone else's");
    std::filesystem::create_symlink(elsewhere.file("precious"), recovery(5));
    ASSERT_EQ(split({"--recovery", "1"}), 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("Split Complete! 1 recovery file written: 'movie.avi.recovery1'. The "
                                     "recovery files 'movie.avi.recovery2', 'movie.avi.recovery3' and "
                                     "'movie.avi.recovery4' of an older split were deleted.\n"))
        << result.out;
    EXPECT_TRUE(Exists(recovery(1)));
    for (const int j : {2, 3, 4})
        EXPECT_FALSE(Exists(recovery(j))) << j;
    EXPECT_TRUE(std::filesystem::is_symlink(recovery(5)));
    EXPECT_EQ(ReadFile(elsewhere.file("precious")), "someone else's");

    // Without --recovery the series has none: the one listed goes.
    ASSERT_EQ(split(), 0) << result.err;
    EXPECT_TRUE(result.out.ends_with(
        "Split Complete! The recovery file 'movie.avi.recovery1' of an older split was deleted.\n"))
        << result.out;
    EXPECT_FALSE(Exists(recovery(1)));

    // A folder of such a name is no file of the series.
    std::filesystem::create_directory(recovery(2));
    ASSERT_EQ(split(), 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("Split Complete!\n")) << result.out;
    EXPECT_TRUE(std::filesystem::is_directory(recovery(2)));
}

// A re-split killed after it replaced the checksum file by its own, which lists
// no recovery file yet, leaves the older ones listed nowhere: the next split,
// with fewer, deletes them all the same, and nothing of the killed run stays.
TEST_F(SplitRecoveryTest, AKilledSplitLeavesNoRecoveryFileBehindTheNext) {
    bytes = RandomBytes(2 << 20, 15);
    WriteFile(source, bytes);
    const auto splitInto = [&](const std::string& size, const std::string& recoveryFiles) {
        return std::vector<std::string>{"split", source, "--size", size, "--quiet", "--recovery", recoveryFiles};
    };
    ASSERT_EQ(cli(splitInto("512K", "3")), 0) << result.err;
    ASSERT_TRUE(contains(ReadFile(sums()), "movie.avi.recovery3"));
    {
        // 2048 split files: the run has far to go when it is killed.
        RunningProgram killed(KESTROVA_CLI, splitInto("1K", "3"), work.path());
        ASSERT_TRUE(WaitUntil([&] { return contains(ReadFile(sums()), "# complete: no\n"); }));
        ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
        EXPECT_EQ(killed.Wait().status, -1);
    }
    // Killed part way: the older recovery files are there, listed nowhere.
    ASSERT_TRUE(contains(ReadFile(sums()), "# complete: no\n")) << ReadFile(sums());
    for (const int j : {1, 2, 3})
        ASSERT_TRUE(Exists(recovery(j))) << j;

    ASSERT_EQ(cli(splitInto("512K", "1")), 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Split Complete! 1 recovery file written: 'movie.avi.recovery1'.")) << result.out;
    EXPECT_TRUE(result.out.ends_with(" The recovery files 'movie.avi.recovery2' and 'movie.avi.recovery3' of an "
                                     "older split were deleted.\n"))
        << result.out;
    // Split files of the killed run after a gap would stay, as any older ones do.
    std::set<std::string> left = ListFolder(dir.path());
    std::erase_if(left, [](const std::string& name) {
        const std::string index = name.substr(std::min(name.size(), std::size_t{10}));
        return name.starts_with("movie.avi.") && index.size() == 4 &&
               index.find_first_not_of("0123456789") == std::string::npos && index > "0003";
    });
    EXPECT_EQ(left, (std::set<std::string>{"movie.avi", "movie.avi.0000", "movie.avi.0001", "movie.avi.0002",
                                           "movie.avi.0003", "movie.avi.recovery1", "movie.avi.sha256"}));
    EXPECT_EQ(cli({"verify", sums()}), 0) << result.out;
}

// repair --recovery with fewer recovery files deletes every higher one, listed or
// not, but not a link of such a name.
TEST_F(SplitRecoveryTest, RepairWithFewerRecoveryFilesDeletesTheHigherOnes) {
    ASSERT_EQ(split({"--recovery", "2"}), 0) << result.err;
    WriteFile(recovery(3), "left unlisted");
    TempDir elsewhere;
    WriteFile(elsewhere.file("precious"), "someone else's");
    std::filesystem::create_symlink(elsewhere.file("precious"), recovery(4));
    ASSERT_EQ(cli({"repair", sums(), "--recovery", "1"}), 0) << result.err;
    EXPECT_EQ(result.out, "movie.avi.recovery1: written\n"
                          "movie.avi.recovery2: deleted, a recovery file of the older record\n"
                          "movie.avi.recovery3: deleted, a recovery file of the older record\n");
    EXPECT_FALSE(Exists(recovery(2)));
    EXPECT_FALSE(Exists(recovery(3)));
    EXPECT_TRUE(std::filesystem::is_symlink(recovery(4)));
    EXPECT_EQ(ReadFile(elsewhere.file("precious")), "someone else's");
    EXPECT_EQ(cli({"verify", sums()}), 0) << result.out;
    EXPECT_TRUE(result.out.ends_with("movie.avi: OK\nmovie.avi.recovery1: OK\n")) << result.out;
}

// --recovery takes 1 to 16 and nothing else, before anything is written.
TEST_F(SplitRecoveryTest, RecoveryCountOutsideOneToSixteenIsAUsageError) {
    const auto before = folder();
    for (const std::string bad : {"0", "17", "", "x", "-1", "1.5", "001"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(split({"--recovery", bad}), 2);
        EXPECT_TRUE(contains(result.err, "--recovery takes a number of recovery files from 1 to 16, not '" + bad + "'"))
            << result.err;
        EXPECT_EQ(folder(), before);
    }
    ASSERT_EQ(split({"--rec=16"}), 0) << result.err;
    EXPECT_TRUE(Exists(recovery(16)));
    EXPECT_FALSE(Exists(recovery(17)));
}

// Without --quiet the recovery step's progress follows the split files' lines,
// by tenths: a recovery file of 1100 KiB is written in two stripes of 1 MiB.
TEST_F(SplitRecoveryTest, ProgressOfTheRecoveryFilesFollowsTheSplitFiles) {
    bytes = RandomBytes(5 * 1100 * 1024, 14);
    WriteFile(source, bytes);
    ASSERT_EQ(cli({"split", source, "--size", "1100K", "--recovery", "2"}), 0) << result.err;
    EXPECT_EQ(result.err, "1/5 20%\n2/5 40%\n3/5 60%\n4/5 80%\n5/5 100%\n"
                          "recovery files 90%\nrecovery files 100%\n");
    EXPECT_TRUE(result.out.ends_with("Split Complete! 2 recovery files written: 'movie.avi.recovery1' to "
                                     "'movie.avi.recovery2'.\n"))
        << result.out;
}
