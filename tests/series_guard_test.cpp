// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A series kept whole against links, interruptions and a second run: split files
// that appear only whole, the series' lock, and deletes that look again.
#include "core/join/join_run.h"
#include "core/platform/file_io.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_guard.h"
#include "core/series/series_naming.h"
#include "core/split/split_run.h"
#include "tests/support/cli_runner.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;
using Args = std::vector<std::string>;

namespace {

std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

pid_t start(const Args& args) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(KESTROVA_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Output is of no interest here.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
        ::execv(KESTROVA_CLI, argv.data());
        ::_exit(127);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

class SeriesGuardTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string source = dir.file("f");
    std::string bytes = RandomBytes(100000, 3);
    CliResult result;

    void SetUp() override { WriteFile(source, bytes); }
    std::string part(int i) const { return source + "." + PartIndexText(i); }
    int cli(const Args& args) {
        result = RunProgram(KESTROVA_CLI, args, dir.path());
        return result.status;
    }
};

struct LinkRow {
    const char* name;
    void (*link)(const std::string& from, const std::string& to);
};

class OldLinksTest : public SeriesGuardTest, public ::testing::WithParamInterface<LinkRow> {};

TEST_P(OldLinksTest, SplitFilesThatWereOneFileBecomeTwo) {
    WriteFile(part(0), "old");
    GetParam().link(part(0), part(1));
    ASSERT_EQ(cli({"split", source, "--count", "2"}), 0) << result.err;
    EXPECT_EQ(ReadFile(part(0)) + ReadFile(part(1)), bytes);
    EXPECT_FALSE(std::filesystem::is_symlink(part(1)));
}

INSTANTIATE_TEST_SUITE_P(
    Links, OldLinksTest,
    ::testing::Values(LinkRow{"HardLink", [](const std::string& a, const std::string& b) {
                                  std::filesystem::create_hard_link(a, b);
                              }},
                      LinkRow{"SymbolicLink",
                              [](const std::string& a, const std::string& b) { std::filesystem::create_symlink(a, b); }}),
    RowName());

TEST_F(SeriesGuardTest, SeriesInUseIsRefusedBeforeAnythingIsWritten) {
    SeriesLock other(source);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(cli({"split", source, "--count", "2"}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: The split files of 'f' are in use by another split or "
                          "join. Wait until it has ended, "
                          "then try again.\n");
    EXPECT_FALSE(Exists(part(0)) || Exists(source + ".sha256"));

    WriteFile(part(0), "ab");
    EXPECT_EQ(cli({"join", part(0), "--to", dir.file("joined"), "--delete"}), 3);
    EXPECT_NE(result.err.find("in use by another split or join"), std::string::npos) << result.err;
    EXPECT_FALSE(Exists(dir.file("joined")));
    EXPECT_TRUE(Exists(part(0)));
}

// What verify asks: a look that sees a run holding the lock, and leaves nothing
// behind that a run would meet.
TEST_F(SeriesGuardTest, ALookAtTheLockSeesOnlyARunHoldingIt) {
    const std::string lockFile = dir.file(".kestrova-" + SeriesTag(source) + "-lock");
    EXPECT_FALSE(LockedByARun(source));
    EXPECT_FALSE(Exists(lockFile));
    {
        SeriesLock run(source);
        ASSERT_TRUE(run.held());
        EXPECT_TRUE(LockedByARun(source));
        EXPECT_TRUE(LockedByARun(dir.path() + "./f"));
        EXPECT_FALSE(LockedByARun(dir.file("g")));
    }
    // A lock file that a killed run left is no run, and a run still takes it after a look.
    WriteFile(lockFile, "");
    EXPECT_FALSE(LockedByARun(source));
    EXPECT_TRUE(SeriesLock(source).held());
}

TEST_F(SeriesGuardTest, LockOfAnotherSeriesInTheFolderDoesNotMatter) {
    SeriesLock other(dir.file("g"));
    ASSERT_TRUE(other.held());
    EXPECT_EQ(cli({"split", source, "--count", "2"}), 0) << result.err;
    // And the lock is gone with the run that held it.
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{std::string(".kestrova-") + SeriesTag(dir.file("g")) +
                                                                 "-lock",
                                                             "f", "f.0000", "f.0001", "f.sha256"}));
}

TEST_F(SeriesGuardTest, TwoSplitsAtOnceLeaveOneExactSeries) {
    const std::string big = dir.file("big");
    const std::string bigBytes = RandomBytes(64 << 20, 8);
    WriteFile(big, bigBytes);
    for (int round = 0; round < 3; ++round) {
        const pid_t a = start({"split", big, "--count", "7"});
        const pid_t b = start({"split", big, "--count", "3"});
        const int first = waitFor(a), second = waitFor(b);
        EXPECT_TRUE(first == 0 || second == 0) << first << " " << second;
        EXPECT_TRUE((first == 0 || first == 3) && (second == 0 || second == 3)) << first << " " << second;
        // Whichever came last, its series is whole and says so.
        EXPECT_EQ(RunProgram("/usr/bin/sha256sum", {"--quiet", "-c", "big.sha256"}, dir.path()).status, 0);
        ASSERT_EQ(cli({"join", big + ".0000", "--to", dir.file("joined")}), 0) << result.err;
        EXPECT_EQ(ReadFile(dir.file("joined")), bigBytes);
    }
}

// A split killed at any moment leaves only whole split files, and temporary files
// (the one being written, and the whole ones waiting for the disk to take their
// names: never more than the series has files), which the next split of the
// series removes. The moments: fixed
// times after the start (its checks, its lock, its copies: whatever this machine
// reaches by then), and just after a given split file got its name, which is
// within the run however busy the machine is.
TEST_F(SeriesGuardTest, KilledSplitLeavesNoSplitFileThatIsNotWhole) {
    const std::string big = dir.file("big");
    WriteFile(big, RandomBytes(64 << 20, 4));
    const std::int64_t partLength = (64 << 20) / 8;
    struct Moment {
        int delayMs;   // after the start
        int afterName; // or once this split file has its name (-1: not)
    };
    for (const Moment moment : {Moment{2, -1}, Moment{10, -1}, Moment{30, -1}, Moment{60, -1},
                                Moment{120, -1}, Moment{0, 0}, Moment{0, 3}, Moment{0, 6}}) {
        const std::string when = moment.afterName < 0
                                     ? std::to_string(moment.delayMs) + " ms"
                                     : "after big." + PartIndexText(moment.afterName);
        Redirects quiet;
        quiet.outPath = quiet.errPath = "/dev/null";
        RunningProgram split(KESTROVA_CLI, {"split", big, "--count", "8"}, dir.path(), quiet);
        if (moment.afterName < 0) {
            ::usleep(static_cast<useconds_t>(moment.delayMs) * 1000);
        } else {
            EXPECT_TRUE(WaitUntil([&] {
                return Exists(big + "." + PartIndexText(moment.afterName)) || split.Exited();
            })) << when;
        }
        // Not once reaped: the number may belong to another process by then.
        if (!split.Exited()) ::kill(split.pid(), SIGKILL);
        split.Wait();
        std::int64_t temporaries = 0;
        for (const auto& name : listing(dir.path())) {
            if (std::regex_match(name, std::regex(R"(big\.\d{4})"))) {
                EXPECT_EQ(std::filesystem::file_size(dir.file(name)),
                          static_cast<std::uintmax_t>(partLength))
                    << name << ", killed " << when;
            }
            if (name.ends_with(".tmp")) ++temporaries;
        }
        EXPECT_LE(temporaries, 8) << when;
        // The next split of the series clears what the killed one left.
        ASSERT_EQ(cli({"split", big, "--count", "8"}), 0) << result.err;
        for (const auto& name : listing(dir.path()))
            EXPECT_FALSE(name.ends_with(".tmp")) << name << ", killed " << when;
        for (int i = 0; i < 8; ++i) std::filesystem::remove(big + "." + PartIndexText(i));
    }
}

TEST_F(SeriesGuardTest, LeftoverTemporariesOfOtherSeriesStay) {
    const std::string ours = dir.file(".kestrova-" + SeriesTag(source) + "-0123456789abcdef.tmp");
    const std::string theirs = dir.file(".kestrova-" + SeriesTag(dir.file("g")) + "-0123456789abcdef.tmp");
    WriteFile(ours, "x");
    WriteFile(theirs, "y");
    ASSERT_EQ(cli({"split", source, "--count", "2"}), 0) << result.err;
    EXPECT_FALSE(Exists(ours));
    EXPECT_TRUE(Exists(theirs));
}

// A host that lets another program write to a split file just after the join
// has copied it, as a download still in progress would.
class WritingHost : public RecordingHost {
public:
    std::string path;
    void ReportBytes(const ByteProgress& p) override {
        if (p.runDone != p.runLength || path.empty()) return; // the last split file is copied
        std::ofstream(path, std::ios::app) << "arrived later";
        path.clear();
    }
};

TEST_F(SeriesGuardTest, JoinKeepsASplitFileWrittenToAfterItsCopy) {
    WriteFile(part(0), bytes.substr(0, 50000));
    WriteFile(part(1), bytes.substr(50000));
    WritingHost host;
    host.path = part(1);
    const JoinOutcome outcome = RunJoin(part(0), dir.file("joined"), true, SpeedBufferSize("1x"), host);
    EXPECT_EQ(outcome.result, RunResult::Completed);
    EXPECT_EQ(outcome.undeletedFiles, std::vector<std::string>{part(1)});
    EXPECT_FALSE(Exists(part(0)));
    EXPECT_EQ(ReadFile(part(1)), bytes.substr(50000) + "arrived later");
    EXPECT_EQ(host.messages.back(), "Join Complete! These split files could not be deleted: f.0001.");
}

struct ChangeRow {
    const char* name;
    // Gives the split file other bytes of the same length, as another program would.
    void (*change)(const std::string& splitFile, const std::string& bytes);
};

// A host that lets another program change a split file once the join has copied it.
class ChangingHost : public RecordingHost {
public:
    std::int64_t copiedUpTo = 0; // the run's bytes once the split file to change is copied
    std::function<void()> change;
    void ReportBytes(const ByteProgress& p) override {
        if (p.runDone != copiedUpTo || p.fileDone != p.fileLength || !change) return;
        change();
        change = nullptr;
    }
};

class ChangedAfterCopyTest : public SeriesGuardTest, public ::testing::WithParamInterface<ChangeRow> {};

// The split file holds bytes the joined file does not, though its length is the
// same: the join keeps it and names it.
TEST_P(ChangedAfterCopyTest, SplitFileOfTheSameLengthIsKept) {
    for (int i = 0; i < 3; ++i) {
        WriteFile(part(i), bytes.substr(static_cast<std::size_t>(i) * 30000, 30000));
        // Written a while ago, as split files usually are.
        std::filesystem::last_write_time(part(i), std::filesystem::last_write_time(part(i)) - std::chrono::hours(1));
    }
    const std::string other = RandomBytes(30000, 77);
    ChangingHost host;
    host.copiedUpTo = 60000;
    host.change = [&] { GetParam().change(part(1), other); };
    const JoinOutcome outcome = RunJoin(part(0), dir.file("joined"), true, SpeedBufferSize("1x"), host);
    EXPECT_EQ(outcome.result, RunResult::Completed);
    EXPECT_FALSE(host.change) << "the split file was never changed";
    EXPECT_EQ(ReadFile(dir.file("joined")), bytes.substr(0, 90000));
    EXPECT_EQ(outcome.undeletedFiles, std::vector<std::string>{part(1)});
    ASSERT_TRUE(Exists(part(1)));
    EXPECT_EQ(ReadFile(part(1)), other);
    EXPECT_FALSE(Exists(part(0)) || Exists(part(2)));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedAfterCopyTest,
    ::testing::Values(ChangeRow{"WrittenInPlace",
                                [](const std::string& file, const std::string& other) {
                                    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
                                    f.write(other.data(), static_cast<std::streamsize>(other.size()));
                                }},
                      ChangeRow{"ReplacedByAnotherFile",
                                [](const std::string& file, const std::string& other) {
                                    WriteFile(file + ".new", other);
                                    std::filesystem::rename(file + ".new", file);
                                }}),
    RowName());

struct SpellingRow {
    const char* name;
    // The command line, in the test's folder that holds "f" and "f.0000".
    Args (*args)(const std::string& folder);
};

class SeriesSpellingTest : public SeriesGuardTest, public ::testing::WithParamInterface<SpellingRow> {};

// The lock is the series' whatever path names it: a run that spells it otherwise
// still finds it in use.
TEST_P(SeriesSpellingTest, SeriesInUseUnderAnotherSpellingIsRefused) {
    WriteFile(part(0), "ab");
    SeriesLock other(source);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(cli(GetParam().args(dir.path())), 3);
    EXPECT_NE(result.err.find("in use by another split or join"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(part(0)), "ab");
    EXPECT_FALSE(Exists(part(1)) || Exists(source + ".sha256") || Exists(dir.file("joined")));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SeriesSpellingTest,
    ::testing::Values(
        SpellingRow{"SplitOfABareName", [](const std::string&) { return Args{"split", "f", "--count", "2"}; }},
        SpellingRow{"SplitThroughDotFolder",
                    [](const std::string& folder) { return Args{"split", folder + "./f", "--count", "2"}; }},
        SpellingRow{"SplitThroughParentFolder",
                    [](const std::string& folder) {
                        const std::string name = std::filesystem::path(folder).parent_path().filename();
                        return Args{"split", folder + "../" + name + "/f", "--count", "2"};
                    }},
        SpellingRow{"JoinOfABareName",
                    [](const std::string&) { return Args{"join", "f.0000", "--to", "joined", "--delete"}; }},
        SpellingRow{"JoinThroughDotFolder",
                    [](const std::string& folder) {
                        return Args{"join", folder + "./f.0000", "--to", folder + "joined", "--delete"};
                    }}),
    RowName());

// The lock file is the series' only while it has the lock's name. A run that
// opened the name just before the holder replaced it (as a run that ends deletes
// it, and the next creates it anew) holds a file no other run looks at: it must
// look again, and find the series in use. The file layer's watcher of steps lets
// the name change between the open and the lock.
TEST_F(SeriesGuardTest, LockFileReplacedWhileItIsTakenIsTakenAgain) {
    const std::string lockName = dir.path() + TemporaryPrefix(SeriesTag(source)) + "lock";
    int held = -1;
    int opened = 0;
    DiskStepWatcher previous = WatchDiskSteps([&](const DiskStep& step) {
        if (step.kind != DiskStep::Kind::OpenLock || step.path != lockName || opened++ > 0) return 0;
        // Another run holds the lock now, under the name.
        const std::string next = dir.file("next-lock");
        held = ::open(next.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (held >= 0 && ::flock(held, LOCK_EX) == 0) std::filesystem::rename(next, lockName);
        return 0;
    });
    std::optional<SeriesLock> lock;
    lock.emplace(source);
    WatchDiskSteps(std::move(previous));
    ASSERT_GE(held, 0);
    EXPECT_GE(opened, 2) << "the run did not look at the name again";
    EXPECT_EQ(lock->state(), SeriesLock::State::InUse);
    lock.reset();
    ::close(held);
    // And with the name left alone, the next run takes it.
    EXPECT_TRUE(SeriesLock(source).held());
}
