// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The recovery files of an older record on real files: deleted by the join
// only when that record listed them with the bytes they still have, by a split
// or repair whenever they are regular files of the series' recovery file names
// above those it keeps (split_run_recovery_test has the recovery step of a split).
#include "core/platform/digest.h"
#include "core/platform/file_io.h"
#include "core/series/formats/recovery_record.h"
#include "core/recovery/new_recovery_files.h"
#include "core/series/series_checksums.h"
#include "core/series/series_guard.h"
#include "core/series/series_naming.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Split files of a little over a stripe each, so that writing their recovery
// files asks twice whether to stop.
constexpr std::int64_t kPartBytes = kRecoveryStripeBytes + 4000;

class SeriesRecoveryTest : public ::testing::Test {
  protected:
    TempDir dir;
    SeriesNaming naming{dir.file("movie.avi"), Numbering::FourDigits, 0};
    SeriesRecord record;
    std::string checksumText;

    void SetUp() override {
        record.sourceName = "movie.avi";
        record.complete = true;
        std::string source;
        for (int i = 0; i < 3; ++i) {
            const std::string bytes =
                RandomBytes(static_cast<std::size_t>(kPartBytes - i * 1000), static_cast<std::uint32_t>(i + 3));
            WriteFile(naming.FileName(i), bytes);
            record.fileLengths.push_back(static_cast<std::int64_t>(bytes.size()));
            record.fileHashes.push_back(sha256(bytes));
            source += bytes;
        }
        record.sourceLength = static_cast<std::int64_t>(source.size());
        record.sourceHash = sha256(source);
        checksumText = ChecksumFileText(record);
        WriteFile(ChecksumFileName(naming.base()), checksumText);
    }

    std::string recovery(int j) const { return RecoveryFileName(naming.base(), j); }

    // Recovery files of an older record: numbers 1 and 3 as that record listed them.
    ListedRecoveryFiles plantOlderRecoveryFiles() {
        ListedRecoveryFiles listed;
        for (const int j : {1, 3}) {
            const std::string bytes = "older recovery file " + std::to_string(j);
            WriteFile(recovery(j), bytes);
            listed[j] = sha256(bytes);
        }
        return listed;
    }

    std::set<std::string> splitFolder() const {
        return {"movie.avi.0000", "movie.avi.0001", "movie.avi.0002", "movie.avi.sha256"};
    }
};

} // namespace

// Only files with the bytes the older record listed are deleted, and never the
// split's source.
TEST_F(SeriesRecoveryTest, OnlyListedUnchangedFilesAreDeleted) {
    auto listed = plantOlderRecoveryFiles();
    WriteFile(recovery(3), "changed since");
    WriteFile(recovery(2), "never listed");
    const auto removal = RemoveStaleRecoveryFiles(naming, listed, 0, recovery(1));
    EXPECT_TRUE(removal.deleted.empty());
    EXPECT_TRUE(removal.failure.empty());
    EXPECT_EQ(ReadFile(recovery(1)), "older recovery file 1");
    EXPECT_EQ(ReadFile(recovery(3)), "changed since");
    EXPECT_EQ(ReadFile(recovery(2)), "never listed");

    const auto kept = RemoveStaleRecoveryFiles(naming, listed, 1);
    EXPECT_TRUE(kept.deleted.empty());
    EXPECT_TRUE(Exists(recovery(1)));
    const auto removed = RemoveStaleRecoveryFiles(naming, listed, 0);
    EXPECT_EQ(removed.deleted, std::vector<std::string>{"movie.avi.recovery1"});
    EXPECT_FALSE(Exists(recovery(1)));
}

// Every regular file named exactly as one of the series' recovery files above
// those kept goes, listed or not; links (and what they lead to), folders, FIFOs,
// files with another name too, the split's source and other names all stay.
TEST_F(SeriesRecoveryTest, EveryRecoveryFileAboveThoseKeptGoesListedOrNot) {
    TempDir elsewhere;
    for (const int j : {1, 2, 3, 16})
        WriteFile(recovery(j), "recovery file " + std::to_string(j));
    const std::string behindLink = elsewhere.file("precious");
    WriteFile(behindLink, "someone else's");
    std::filesystem::create_symlink(behindLink, recovery(4));
    std::filesystem::create_directory(recovery(5));
    ASSERT_EQ(::mkfifo(recovery(6).c_str(), 0600), 0);
    WriteFile(recovery(7), "also named elsewhere");
    std::filesystem::create_hard_link(recovery(7), elsewhere.file("second name"));
    WriteFile(recovery(8), "the split's source");
    const std::set<std::string> others{"movie.avi.recovery17", "movie.avi.recovery02", "movie.avi.recovery3.bak",
                                       "other.avi.recovery3", "movie.avi.recovery0"};
    for (const std::string& name : others)
        WriteFile(dir.file(name), name);

    const auto removal = RemoveRecoveryFilesAbove(naming, 1, recovery(8));
    EXPECT_EQ(removal.deleted,
              (std::vector<std::string>{"movie.avi.recovery2", "movie.avi.recovery3", "movie.avi.recovery16"}));
    EXPECT_EQ(removal.failure, "");
    EXPECT_EQ(ReadFile(recovery(1)), "recovery file 1");
    for (const int j : {2, 3, 16})
        EXPECT_FALSE(Exists(recovery(j))) << j;
    EXPECT_TRUE(std::filesystem::is_symlink(recovery(4)));
    EXPECT_EQ(ReadFile(behindLink), "someone else's");
    EXPECT_TRUE(std::filesystem::is_directory(recovery(5)));
    EXPECT_TRUE(std::filesystem::is_fifo(recovery(6)));
    EXPECT_EQ(ReadFile(recovery(7)), "also named elsewhere");
    EXPECT_EQ(ReadFile(recovery(8)), "the split's source");
    for (const std::string& name : others)
        EXPECT_EQ(ReadFile(dir.file(name)), name);

    // Keeping none, the first goes too, and nothing else of the above.
    EXPECT_EQ(RemoveRecoveryFilesAbove(naming, 0).deleted,
              (std::vector<std::string>{"movie.avi.recovery1", "movie.avi.recovery8"}));
}

TEST(RecoveryFilesListedIn, ReadsOnlyTheSeriesRecoveryLines) {
    const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
    const std::string text = "# recovery files: 9\r\n" + a + "  movie.avi.recovery1\r\n" + b +
                             "  movie.avi.recovery16\n" + c + "  movie.avi.recovery17\n" + c +
                             "  movie.avi.recovery02\n" + c + "  movie.avi.recovery0\n" + c +
                             "  other.avi.recovery3\n" + c + "  movie.avi.0000\n" + c +
                             "  movie.avi.recovery\n# " + c + "  movie.avi.recovery4\n" + a +
                             "  ./movie.avi.recovery5\n";
    const ListedRecoveryFiles expected{{1, a}, {5, a}, {16, b}};
    EXPECT_EQ(RecoveryFilesListedIn(text, "/some/folder/movie.avi"), expected);
    EXPECT_TRUE(RecoveryFilesListedIn("", "movie.avi").empty());
}
