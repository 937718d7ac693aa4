// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one judgement of a series' file, on real files: what a split file and a
// recovery file are found to be, links, folders and FIFOs included (a FIFO is
// never opened).
#include "core/series/file_inspection.h"
#include "tests/support/row_name.h"
#include "tests/support/sha256_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using namespace kestrova;
using namespace kestrova::testing;

using State = FileVerdict::State;

namespace {

// Both sides of the tests derive from these bytes: the makers below write them whole, cut or
// altered, and the tests take the expected length and digest from them. `flipped` needs more than
// 100 of them.
const std::string kBytes = RandomBytes(5000, 3);

void intact(const std::string& path, const std::string&) { WriteFile(path, kBytes); }
void missing(const std::string&, const std::string&) {}
// Dropping the first byte spoils the digest as well as the length, so the WrongLength rows also
// show that length is reported ahead of damage.
void shorter(const std::string& path, const std::string&) { WriteFile(path, kBytes.substr(1)); }
void flipped(const std::string& path, const std::string&) {
    std::string bytes = kBytes;
    // XOR with 1 turns over the lowest bit, so the byte differs whatever its value was, while the
    // length stays right and only a digest can tell.
    bytes[100] = static_cast<char>(bytes[100] ^ 1);
    WriteFile(path, bytes);
}
void linked(const std::string& path, const std::string& elsewhere) {
    WriteFile(elsewhere, kBytes);
    std::filesystem::create_symlink(elsewhere, path);
}
// Nothing is ever created at `elsewhere`, which leaves the link dangling.
void linkToNowhere(const std::string& path, const std::string& elsewhere) {
    std::filesystem::create_symlink(elsewhere, path);
}
void folder(const std::string& path, const std::string&) { std::filesystem::create_directory(path); }
// No writer ever opens this FIFO, so code that opened it for reading in the usual blocking way
// would hang the test. A failed ASSERT_EQ returns from this function only; the caller carries on.
void fifo(const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }
void linkToAFifo(const std::string& path, const std::string& elsewhere) {
    fifo(elsewhere, "");
    std::filesystem::create_symlink(elsewhere, path);
}

} // namespace

// The two expected states differ only in the link rows: as a split file a link is judged by what
// it leads to, as a recovery file it is a Link whatever its target.
struct Judged {
    const char* name;
    void (*make)(const std::string& path, const std::string& elsewhere);
    State asSplitFile;
    State asRecoveryFile;
};

class JudgeFileTest : public ::testing::TestWithParam<Judged> {
  protected:
    TempDir dir;
    // Link targets go here, so that the folder of the judged file holds nothing but that file.
    TempDir other;
};

TEST_P(JudgeFileTest, AsEachRole) {
    const Judged& row = GetParam();
    const std::string path = dir.file("movie.avi.0000");
    row.make(path, other.file("target"));
    // One listing serves both roles, so a difference between the verdicts comes from the role
    // alone.
    const ListedFile listed{static_cast<std::int64_t>(kBytes.size()), {sha256(kBytes)}};
    const FileVerdict split = JudgeFile(path, FileRole::SplitFile, listed);
    const FileVerdict recovery = JudgeFile(path, FileRole::RecoveryFile, listed);
    // The casts let a failure print the states as plain numbers, followed by the verdict's reason.
    EXPECT_EQ(static_cast<int>(split.state), static_cast<int>(row.asSplitFile)) << split.reason;
    EXPECT_EQ(static_cast<int>(recovery.state), static_cast<int>(row.asRecoveryFile)) << recovery.reason;
    EXPECT_EQ(split.intact(), row.asSplitFile == State::Intact);
    if (split.state == State::NotAFile) {
        EXPECT_EQ(split.reason, "not a regular file");
    }
    if (split.state == State::WrongLength) {
        // One less than the listing says: the verdict carries the length found, not the length
        // expected.
        EXPECT_EQ(split.length, static_cast<std::int64_t>(kBytes.size()) - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, JudgeFileTest,
    ::testing::Values(Judged{"Intact", intact, State::Intact, State::Intact},
                      Judged{"Missing", missing, State::Missing, State::Missing},
                      Judged{"Shorter", shorter, State::WrongLength, State::WrongLength},
                      Judged{"Flipped", flipped, State::Damaged, State::Damaged},
                      Judged{"ALink", linked, State::Intact, State::Link},
                      Judged{"ALinkToNowhere", linkToNowhere, State::Missing, State::Link},
                      Judged{"AFolder", folder, State::NotAFile, State::NotAFile},
                      Judged{"AFifo", fifo, State::NotAFile, State::NotAFile},
                      Judged{"ALinkToAFifo", linkToAFifo, State::NotAFile, State::Link}),
    RowName());

// Without digests only the length is judged: the bytes are not read.
TEST(JudgeFile, WithoutDigestsJudgesTheLengthAlone) {
    TempDir dir;
    const std::string path = dir.file("f");
    flipped(path, "");
    // The flipped byte would fail a digest, but the list is empty and the length matches, so the
    // file passes as intact.
    EXPECT_TRUE(JudgeFile(path, FileRole::SplitFile, {static_cast<std::int64_t>(kBytes.size()), {}}).intact());
    EXPECT_EQ(JudgeFile(path, FileRole::SplitFile, {std::int64_t{1}, {}}).state, State::WrongLength);
}

// Every digest listed must match: a whole file listed twice, once wrongly, is damaged.
TEST(JudgeFile, EveryListedDigestMustMatch) {
    TempDir dir;
    const std::string path = dir.file("f");
    intact(path, "");
    // With no length listed, the digests alone decide. The matching one comes first, so a check
    // that stopped at the first match would wrongly pass.
    EXPECT_EQ(JudgeFile(path, FileRole::SplitFile, {std::nullopt, {sha256(kBytes), sha256("other")}}).state,
              State::Damaged);
    EXPECT_TRUE(JudgeFile(path, FileRole::SplitFile, {std::nullopt, {sha256(kBytes), sha256(kBytes)}}).intact());
}

// One look tells what has the name, and under a file nothing is there.
TEST(InspectFile, TellsWhatHasTheName) {
    TempDir dir;
    const std::string path = dir.file("f");
    intact(path, "");
    const FileInspection seen = InspectFile(path);
    EXPECT_EQ(seen.kind, FileInspection::Kind::Regular);
    EXPECT_EQ(seen.length, static_cast<std::int64_t>(kBytes.size()));
    EXPECT_TRUE(seen.present());
    EXPECT_EQ(seen.identity, *IdentityOf(path));
    // `path` is a regular file, so the system reports "not a directory" here instead of "no such
    // file"; both have to count as Missing.
    EXPECT_EQ(InspectFile(path + "/under").kind, FileInspection::Kind::Missing);
    folder(dir.file("d"), "");
    // A folder does hold the name, yet `present()` is false for it.
    EXPECT_FALSE(InspectFile(dir.file("d")).present());
}
