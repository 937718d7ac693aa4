// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A source that another program changes while it is split: the split fails naming
// it, never says "Split Complete!", leaves its checksum file marked incomplete and
// nothing half-written, and a join of what is left is refused with nothing deleted.
// Changed from inside the run (at a chosen moment) and by a second process.
#include "core/join/join_run.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/cli_runner.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

constexpr std::size_t kFile = 100000; // each split file's length; three of them

// Every file in the folder, with its length and a hash of its bytes (short enough
// to print when a comparison fails).
std::map<std::string, std::string> contents(const std::string& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = entry.is_regular_file() ? ReadFile(entry.path()) : "";
        all[entry.path().filename()] =
            std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return all;
}

// Overwrites bytes of the file in place, as an editor or a download would.
void overwrite(const std::string& path, std::size_t at, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The same, then its modification time put back as it was: only its change time tells.
void overwriteHidingIt(const std::string& path, std::size_t at, const std::string& bytes) {
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    overwrite(path, at, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void expectIncomplete(const std::string& checksumFile) {
    ASSERT_TRUE(Exists(checksumFile));
    EXPECT_NE(ReadFile(checksumFile).find("\n# complete: no\n"), std::string::npos) << ReadFile(checksumFile);
}

// What is left after the failed split, joined with the delete option: refused,
// with nothing written or deleted.
void expectJoinRefused(const std::string& folder, const std::string& firstSplitFile) {
    const auto before = contents(folder);
    RecordingHost host;
    const JoinOutcome outcome = RunJoin(firstSplitFile, folder + "joined", true, SpeedBufferSize("1x"), host);
    EXPECT_EQ(outcome.result, RunResult::Refused);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].find("Join Complete"), std::string::npos) << host.messages[0];
    EXPECT_EQ(contents(folder), before);
}

} // namespace

// A host that does something to the source once split file `afterFile` (counted
// from 0) has all its bytes: before the split checks the source again, or just
// after (`afterItsCheck`), when the split reports the file done.
class ChangingHost : public RecordingHost {
public:
    int afterFile = 0;
    bool afterItsCheck = false;
    std::function<void()> change;
    void ReportBytes(const ByteProgress& moved) override {
        if (moved.fileDone != moved.fileLength) return;
        if (filesCopied++ == afterFile && !afterItsCheck) change();
    }
    void ReportProgress(const std::string& text, int percent) override {
        RecordingHost::ReportProgress(text, percent);
        if (progress.size() == static_cast<std::size_t>(afterFile) + 1 && afterItsCheck) change();
    }

private:
    int filesCopied = 0;
};

struct ChangeRow {
    const char* name;
    int afterFile;
    bool afterItsCheck;
    void (*change)(const std::string& source);
    SourceChange seen;
    std::size_t splitFilesLeft; // written whole before the change was seen
};

class ChangingSourceTest : public ::testing::TestWithParam<ChangeRow> {
protected:
    TempDir dir;
    std::string source = dir.file("movie.avi");
    std::string bytes = RandomBytes(3 * kFile, 21);
};

TEST_P(ChangingSourceTest, FailsNamingItAndLeavesNoCompleteSeries) {
    const ChangeRow& row = GetParam();
    WriteFile(source, bytes);
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({source, source, SplitMode::ByCount, "", "", "3"}, plan).ok());
    ChangingHost host;
    host.afterFile = row.afterFile;
    host.afterItsCheck = row.afterItsCheck;
    host.change = [&] { row.change(source); };

    EXPECT_EQ(RunSplit(plan, SpeedBufferSize("1x"), host), RunResult::Failed);

    EXPECT_EQ(host.messages, std::vector<std::string>{SourceChangedMessage(source, row.seen)});
    EXPECT_EQ(host.calls.back(), "CloseWindow");
    expectIncomplete(dir.file("movie.avi.sha256"));
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = SplitFileName(source, static_cast<std::int64_t>(i));
        EXPECT_EQ(Exists(name), i < row.splitFilesLeft) << name;
        // Whole or absent: the bytes the copy read, of the source before or after.
        if (Exists(name)) {
            EXPECT_EQ(ReadFile(name).size(), kFile) << name;
        }
    }
    for (const auto& [name, ignored] : contents(dir.path()))
        EXPECT_FALSE(name.starts_with(".kestrova-") && name.ends_with(".tmp")) << name;
    expectJoinRefused(dir.path(), SplitFileName(source, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangingSourceTest,
    ::testing::Values(
        ChangeRow{"BehindTheCopy", 1, false, [](const std::string& s) { overwrite(s, 10, "behind"); },
                  SourceChange::Changed, 2},
        ChangeRow{"AheadOfTheCopy", 0, false, [](const std::string& s) { overwrite(s, 2 * kFile + 10, "ahead"); },
                  SourceChange::Changed, 1},
        ChangeRow{"AheadWithItsTimePutBack", 0, false,
                  [](const std::string& s) { overwriteHidingIt(s, 2 * kFile + 10, "ahead"); },
                  SourceChange::Changed, 1},
        ChangeRow{"InTheLastSplitFile", 2, false, [](const std::string& s) { overwrite(s, 2 * kFile + 10, "last"); },
                  SourceChange::Changed, 3},
        // Only the check after the digests sees this one.
        ChangeRow{"AfterTheLastCopysCheck", 2, true, [](const std::string& s) { overwrite(s, 10, "late"); },
                  SourceChange::Changed, 3},
        ChangeRow{"CutShorterAheadOfTheCopy", 0, false,
                  [](const std::string& s) { std::filesystem::resize_file(s, kFile + kFile / 2); },
                  SourceChange::Shorter, 1},
        ChangeRow{"CutShorterBehindTheCopy", 2, false,
                  [](const std::string& s) { std::filesystem::resize_file(s, kFile / 2); },
                  SourceChange::Shorter, 3},
        ChangeRow{"ReplacedByAnotherFile", 0, false,
                  [](const std::string& s) {
                      WriteFile(s + ".new", ReadFile(s));
                      std::filesystem::rename(s + ".new", s);
                  },
                  SourceChange::Changed, 1},
        ChangeRow{"Deleted", 0, false, [](const std::string& s) { std::filesystem::remove(s); }, SourceChange::Gone,
                  1}),
    RowName());

// Shorter when the split begins than when it was planned (the windows show the
// summary in between): refused before anything is written, older series and all.
TEST(ChangedBeforeTheSplitTest, ShorterThanPlannedWritesNothing) {
    TempDir dir;
    const std::string source = dir.file("movie.avi");
    const std::string bytes = RandomBytes(3 * kFile, 22);
    WriteFile(source, bytes);
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({source, source, SplitMode::ByCount, "", "", "3"}, plan).ok());
    WriteFile(source, bytes.substr(0, kFile));
    RecordingHost host;
    EXPECT_EQ(RunSplit(plan, SpeedBufferSize("1x"), host), RunResult::Failed);
    EXPECT_EQ(host.messages, std::vector<std::string>{SourceChangedMessage(source, SourceChange::Shorter)});
    EXPECT_EQ(ReadFile(source), bytes.substr(0, kFile));
    EXPECT_EQ(contents(dir.path()).size(), 1u);
}

// The command line, with the source changed by another process (this test) while
// the split waits to print its progress: stderr is a pipe with room for the first
// line only, so the split stops after its second split file until it is read.
struct CliChangeRow {
    const char* name;
    std::size_t at;  // where bytes are overwritten, or the new length
    bool cut;        // cut to `at` instead
    const char* said; // what the message says of the source
};

class CliChangingSourceTest : public ::testing::TestWithParam<CliChangeRow> {
protected:
    TempDir dir;
};

TEST_P(CliChangingSourceTest, ExitsOneNamingTheSourceAndAJoinIsRefused) {
    const CliChangeRow& row = GetParam();
    constexpr std::size_t kPiece = 1024 * 1024;
    const std::string bytes = RandomBytes(4 * kPiece, 23);
    WriteFile(dir.file("src.bin"), bytes);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const int size = ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(size, 12);
    const std::string filler(static_cast<std::size_t>(size) - 12, 'f');
    ASSERT_EQ(::write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    Redirects redirects;
    redirects.errFd = ends[1];
    RunningProgram split(KESTROVA_CLI, {"split", "src.bin", "--count", "4"}, dir.path(), redirects);
    ::close(ends[1]);
    // "1/4 25%" is in the pipe: the split is past its first split file and waits
    // to print the second's line.
    bool waiting = false;
    for (int i = 0; i < 20000 && !waiting; ++i) {
        int queued = 0;
        waiting = ::ioctl(ends[0], FIONREAD, &queued) == 0 && queued >= size - 4;
        if (!waiting) ::usleep(1000);
    }
    ASSERT_TRUE(waiting);
    if (row.cut)
        std::filesystem::resize_file(dir.file("src.bin"), row.at);
    else
        overwrite(dir.file("src.bin"), row.at, "changed by another program");
    std::string err;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;)
        if (got > 0) err.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    const CliResult r = split.Wait();

    EXPECT_EQ(r.status, 1) << err;
    EXPECT_EQ(r.out.find("Split Complete!"), std::string::npos) << r.out;
    EXPECT_TRUE(err.ends_with("File 'src.bin' " + std::string(row.said) +
                              " while it was being split; the split did not complete. Split it again when "
                              "nothing writes to the file.\n"))
        << err;
    EXPECT_EQ(err.find("Unexpected Error"), std::string::npos) << err;
    expectIncomplete(dir.file("src.bin.sha256"));
    for (const auto& [name, ignored] : contents(dir.path()))
        EXPECT_FALSE(name.starts_with(".kestrova-") && name.ends_with(".tmp")) << name;

    const auto before = contents(dir.path());
    const CliResult join = RunProgram(KESTROVA_CLI, {"join", "src.bin.0000", "--to", "joined", "--delete"}, dir.path());
    EXPECT_EQ(join.status, 3) << join.err;
    EXPECT_NE(join.err.find("did not complete"), std::string::npos) << join.err;
    EXPECT_EQ(contents(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Changes, CliChangingSourceTest,
                         ::testing::Values(CliChangeRow{"BehindTheCopy", 100, false, "changed"},
                                           CliChangeRow{"AheadOfTheCopy", 3 * 1024 * 1024 + 100, false, "changed"},
                                           CliChangeRow{"CutShorter", 2 * 1024 * 1024 + 100, true, "became shorter"}),
                         RowName());

// The copy itself, of a source that ends before the range to copy: a reason that
// says so (never a made-up device error), and no split file, whole or partial.
TEST(CopyOfAShorterSourceTest, SaysItEndedEarlyAndLeavesNothing) {
    TempDir dir;
    const std::string source = dir.file("movie.avi");
    WriteFile(source, RandomBytes(1000, 24));
    try {
        CopyRangeToFile(source, dir.file("movie.avi.0000"), 1, 2000, SpeedBufferSize("1x"), {}, "");
        ADD_FAILURE() << "copied past the end";
    } catch (const FileEndedEarly& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot read all of '" + source + "': it ended early, made shorter while it was copied");
        EXPECT_EQ(e.path(), source);
    }
    EXPECT_EQ(contents(dir.path()).size(), 1u);
}
