// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A join in a folder that can be entered but not listed (mode 0311) finds a gap
// in the series by asking for each later name instead. Run in a child process
// as a user whom the folder's mode binds: as root, under the unprivileged user
// 65534, since root may list any folder.
#include "core/join/join_run.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;

struct GapRow {
    const char* name;
    std::vector<int> indexes; // the split files there are
    int missing;              // the first missing index when a later one exists; -1 when none does
};

namespace {

constexpr uid_t kUnprivileged = 65534;

// Exit statuses of the child that are no result of the join.
constexpr int kCannotDropPrivileges = 10;
constexpr int kFolderCanBeListed = 11;

// Gives the folder back to its owner's full use when the test ends, so that it
// can be removed.
class ModeRestorer {
public:
    explicit ModeRestorer(std::string path) : path_(std::move(path)) {}
    ~ModeRestorer() { (void)::chmod(path_.c_str(), 0755); } // the TempDir's removal reports nothing either
    ModeRestorer(const ModeRestorer&) = delete;
    ModeRestorer& operator=(const ModeRestorer&) = delete;

private:
    std::string path_;
};

// In the child: becomes the unprivileged user when root, checks that the folder
// really cannot be listed, joins, and writes the run's messages to `out`.
[[noreturn]] void joinInChild(const std::string& first, const std::string& joined, const std::string& folder,
                              int out) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
                             ::setresuid(kUnprivileged, kUnprivileged, kUnprivileged) != 0))
        ::_exit(kCannotDropPrivileges);
    if (DIR* listing = ::opendir(folder.c_str())) {
        ::closedir(listing);
        ::_exit(kFolderCanBeListed);
    }
    RecordingHost host;
    int status = 1;
    try {
        const JoinOutcome outcome = RunJoin(first, joined, false, SpeedBufferSize("1x"), host);
        status = outcome.result == RunResult::Completed || outcome.result == RunResult::Refused ? 0 : 1;
    } catch (...) {
        // Reported through the exit status; the messages so far still go out.
    }
    std::string text;
    for (const std::string& message : host.messages) text += message + "\n";
    if (::write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) status = 1;
    ::_exit(status);
}

} // namespace

class UnlistableFolderTest : public ::testing::TestWithParam<GapRow> {};

TEST_P(UnlistableFolderTest, GapIsFoundByAskingForEachName) {
    const GapRow& row = GetParam();
    TempDir dir;
    const std::string folder = dir.file("series/");
    const std::string series = folder + "movie.avi.";
    const std::string joined = folder + "joined.avi";
    std::filesystem::create_directory(folder);
    std::string all;
    for (int i : row.indexes) {
        const std::string bytes = RandomBytes(100 + static_cast<std::size_t>(i), static_cast<std::uint32_t>(i + 1));
        WriteFile(series + PartIndexText(i), bytes);
        all += bytes;
    }
    ModeRestorer restorer(folder);
    if (::geteuid() == 0) {
        // The unprivileged user must reach the folder and own it: mode 0311 lets it
        // create the joined file but not list the folder.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
        ASSERT_EQ(::chown(folder.c_str(), kUnprivileged, kUnprivileged), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0311), 0);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        joinInChild(series + "0000", joined, folder, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    std::string messages;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        ASSERT_GT(got, 0);
        messages.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotDropPrivileges) GTEST_SKIP() << "root here cannot become user 65534";
    if (WEXITSTATUS(status) == kFolderCanBeListed)
        GTEST_SKIP() << "this user can list a folder of mode 0311 (it holds a capability that overrides modes)";
    ASSERT_EQ(WEXITSTATUS(status), 0) << messages;

    if (row.missing < 0) {
        EXPECT_EQ(messages, std::string(kJoinCompleteMessage) + "\n");
        EXPECT_EQ(ReadFile(joined), all);
    } else {
        EXPECT_EQ(messages, "Split file '" + series + PartIndexText(row.missing) +
                                "' is missing, but later split files exist. Nothing was joined.\n");
        EXPECT_FALSE(Exists(joined));
    }
}

INSTANTIATE_TEST_SUITE_P(Series, UnlistableFolderTest,
                         ::testing::Values(GapRow{"NextIndexAfterTheGap", {0, 2}, 1},
                                           GapRow{"FarBehindTheGap", {0, 1, 2, 9999}, 3},
                                           GapRow{"NoGap", {0, 1, 2}, -1}),
                         RowName());
