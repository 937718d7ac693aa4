// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A busy or shared folder: a second run on the same joined file, names that
// another user planted where the joined file or the lock goes, special files in
// their place, and a copy that does not match a split file that is whole.
#include "core/join/join_run.h"
#include "core/platform/file_io.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_guard.h"
#include "core/series/series_naming.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/cli_runner.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;
using Args = std::vector<std::string>;

namespace {

constexpr std::size_t kPart = 40000;
constexpr int kParts = 4;
const char* const kNobody = "65534";

// Runs a command as another user of a shared folder: nobody, or the user `uid`.
CliResult asNobody(const Args& command, const std::string& folder, const char* uid = kNobody) {
    Args args{"--reuid", uid, "--regid", uid, "--clear-groups", "--"};
    args.insert(args.end(), command.begin(), command.end());
    return RunProgram("/usr/bin/setpriv", args, folder);
}

// Waits until `done` holds, for at most a minute: long enough on a busy machine.
template <typename Condition> bool waitUntil(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class SharedFolderTest : public ::testing::Test {
protected:
    TempDir dir;
    CliResult result;

    // A series of our own split, with its checksum file, in `folder`.
    std::string makeSeries(const std::string& folder, const std::string& bytes, int count = kParts) {
        std::filesystem::create_directories(folder);
        const std::string source = folder + "/movie.avi";
        WriteFile(source, bytes);
        EXPECT_EQ(cli({"split", source, "--count", std::to_string(count)}), 0) << result.err;
        std::filesystem::remove(source);
        return source;
    }
    int cli(const Args& args) {
        result = RunProgram(KESTROVA_CLI, args, dir.path());
        return result.status;
    }
    // Lets the user nobody reach into the test's folder.
    void openToOthers() { std::filesystem::permissions(dir.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add); }
    // A sticky folder that every user may write to, as /tmp is.
    std::string stickyFolder() {
        const std::string shared = dir.file("shared");
        std::filesystem::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
        openToOthers();
        return shared + "/";
    }
};

// Two same-named series in two folders, joined with delete into one file: the
// second run is refused while the first holds the joined file, whatever the
// spelling of its path, and neither loses a byte.
TEST_F(SharedFolderTest, SecondJoinIntoTheSameJoinedFileIsRefused) {
    const std::string a = RandomBytes(kPart * 1000, 1), b = RandomBytes(kPart * 4, 2);
    const std::string first = makeSeries(dir.file("a"), a, 1000), second = makeSeries(dir.file("b"), b);
    std::filesystem::create_directory(dir.file("out"));
    std::filesystem::create_directory_symlink(dir.file("out"), dir.file("link-to-out"));
    const std::string out = dir.file("out/movie.avi");

    RunningProgram running(KESTROVA_CLI, {"join", first + ".0000", "--to", out, "--delete", "--quiet"}, dir.path());
    // Caught while it writes, then held still so that the second join surely meets it.
    ASSERT_TRUE(waitUntil([&] { return Exists(out + ".partial") || running.Exited(); }));
    ASSERT_EQ(::kill(running.pid(), SIGSTOP), 0);
    for (const std::string& spelling :
         {out, dir.file("out/./movie.avi"), dir.file("link-to-out/movie.avi"), dir.file("b/../out/movie.avi")}) {
        EXPECT_EQ(cli({"join", second + ".0000", "--to", spelling, "--delete"}), 3) << spelling;
        EXPECT_EQ(result.err,
                  "kestrova-cli: '" + spelling +
                      "' is in use by another split or join. Wait until it has ended, then "
                      "try again.\n");
    }
    ::kill(running.pid(), SIGCONT);
    const CliResult firstJoin = running.Wait();
    ASSERT_EQ(firstJoin.status, 0) << firstJoin.err;
    EXPECT_EQ(ReadFile(out), a);
    for (int i = 0; i < kParts; ++i) EXPECT_TRUE(Exists(second + "." + PartIndexText(i))) << i;

    // The first join's file holds other bytes: replaced only when asked to.
    EXPECT_EQ(cli({"join", second + ".0000", "--to", out, "--delete"}), 3);
    EXPECT_EQ(ReadFile(out), a);
    ASSERT_EQ(cli({"join", second + ".0000", "--to", out, "--delete", "--force"}), 0) << result.err;
    EXPECT_EQ(ReadFile(out), b);
}

// Whether a join deletes its split files as it goes.
enum class Deleting { No, Yes };

// A host that, at its run's first yield (one split file done, the run's locks
// held), takes a step of another run once.
class HostWithAnotherRun : public RecordingHost {
public:
    std::function<void()> meanwhile;
    void YieldToEvents() override {
        RecordingHost::YieldToEvents();
        if (meanwhile) std::exchange(meanwhile, nullptr)();
    }
};

class JoinedFileLockTest : public SharedFolderTest, public ::testing::WithParamInterface<Deleting> {
protected:
    bool deleting() const { return GetParam() == Deleting::Yes; }
    // The spellings of out/movie.avi that a user may type.
    std::vector<std::string> spellings() {
        std::filesystem::create_directory_symlink(dir.file("out"), dir.file("link-to-out"));
        return {movie, dir.file("out/./movie.avi"), dir.file("link-to-out/movie.avi"), dir.file("s/../out/movie.avi")};
    }
    void SetUp() override { std::filesystem::create_directory(dir.file("out")); }
    std::string movie = dir.file("out/movie.avi");
};

// A join into movie.avi is refused while a split of movie.avi runs, however the
// path is spelt: the joined file's lock is the file's own, which its split holds.
TEST_P(JoinedFileLockTest, AJoinIntoAFileBeingSplitIsRefused) {
    const std::string bytes = RandomBytes(kPart * kParts, 5);
    WriteFile(movie, bytes);
    const std::string other = makeSeries(dir.file("s"), RandomBytes(kPart * kParts, 6));
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({movie, movie, SplitMode::ByCount, "", "", std::to_string(kParts)}, plan).ok());
    HostWithAnotherRun host;
    std::vector<std::string> tried;
    host.meanwhile = [&] {
        for (const std::string& spelling : spellings()) {
            Args join{"join", other + ".0000", "--to", spelling, "--force"};
            if (deleting()) join.push_back("--delete");
            EXPECT_EQ(cli(join), 3) << spelling << ": " << result.err;
            EXPECT_EQ(result.err, "kestrova-cli: '" + spelling +
                                      "' is in use by another split or join. Wait until it has ended, then try again.\n");
            tried.push_back(spelling);
        }
    };
    ASSERT_EQ(RunSplit(plan, SpeedBufferSize("1x"), host), RunResult::Completed) << host.messages.back();
    EXPECT_EQ(tried.size(), 4u);
    EXPECT_EQ(ReadFile(movie), bytes);
    for (int i = 0; i < kParts; ++i) EXPECT_TRUE(Exists(other + "." + PartIndexText(i))) << i;
}

// And the reverse: a split of movie.avi is refused while a join writes movie.avi.
TEST_P(JoinedFileLockTest, ASplitOfAFileBeingJoinedIsRefused) {
    WriteFile(movie, RandomBytes(1000, 8)); // the user's older file, which the join replaces
    const std::string joined = RandomBytes(kPart * kParts, 7);
    const std::string series = makeSeries(dir.file("s"), joined);
    HostWithAnotherRun host;
    host.replaceAnswer = true;
    std::vector<std::string> tried;
    host.meanwhile = [&] {
        for (const std::string& spelling : spellings()) {
            EXPECT_EQ(cli({"split", spelling, "--count", "2"}), 3) << spelling << ": " << result.err;
            EXPECT_EQ(result.err, "kestrova-cli: The split files of 'movie.avi' are in use by another split or join. "
                                  "Wait until it has ended, then try again.\n")
                << spelling;
            tried.push_back(spelling);
        }
    };
    const JoinOutcome outcome = RunJoin(series + ".0000", movie, deleting(), SpeedBufferSize("1x"), host);
    ASSERT_EQ(outcome.result, RunResult::Completed) << host.messages.back();
    EXPECT_EQ(tried.size(), 4u);
    EXPECT_EQ(ReadFile(movie), joined);
    EXPECT_FALSE(Exists(movie + ".0000"));
}

INSTANTIATE_TEST_SUITE_P(Deleting, JoinedFileLockTest, ::testing::Values(Deleting::No, Deleting::Yes),
                         [](const auto& row) { return row.param == Deleting::Yes ? "WithDelete" : "WithoutDelete"; });

// The lock of the joined file and the lock of a series of the same name in the
// same folder are one lock, which a join of that series takes once.
TEST_F(SharedFolderTest, JoinIntoTheSeriesOwnNameTakesOneLock) {
    const std::string bytes = RandomBytes(kPart * kParts, 3);
    const std::string source = makeSeries(dir.file("s"), bytes);
    EXPECT_TRUE(SameLock(source, dir.file("s/./movie.avi")));
    EXPECT_FALSE(SameLock(source, dir.file("movie.avi")));
    ASSERT_EQ(cli({"join", source + ".0000", "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(source), bytes);
    EXPECT_EQ(ListFolder(dir.file("s")), std::set<std::string>{"movie.avi"});
    // And a split of the file is refused while another run holds that lock.
    SeriesLock held(source);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(cli({"split", source, "--count", "2"}), 3);
    EXPECT_EQ(ListFolder(dir.file("s")), (std::set<std::string>{"movie.avi", ".kestrova-" + SeriesTag(source) + "-lock"}));
}

// A link that another user planted at the joined file's name is refused, even
// with --force: neither written through nor replaced, the file it points to
// stays as it was.
TEST_F(SharedFolderTest, PlantedLinkAtTheJoinedFileIsRefusedNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    const std::string shared = stickyFolder();
    const std::string victim = dir.file("victim");
    WriteFile(victim, "precious");
    const std::string bytes = RandomBytes(kPart * kParts, 4);
    const std::string source = makeSeries(dir.file("parts"), bytes);
    for (const bool withDelete : {false, true}) {
        SCOPED_TRACE(withDelete ? "with delete" : "without delete");
        std::filesystem::remove(shared + "joined");
        ASSERT_EQ(asNobody({"ln", "-s", victim, shared + "joined"}, dir.path()).status, 0);
        Args args{"join", source + ".0000", "--to", shared + "joined", "--force"};
        if (withDelete) args.push_back("--delete");
        ASSERT_EQ(cli(args), 3);
        EXPECT_EQ(result.err, "kestrova-cli: '" + shared + "joined' is a link. Choose another name to save the joined "
                              "file as. Nothing was joined.\n");
        EXPECT_EQ(ReadFile(victim), "precious");
        EXPECT_TRUE(std::filesystem::is_symlink(shared + "joined"));
        EXPECT_EQ(ListFolder(shared), std::set<std::string>{"joined"});
        for (int i = 0; i < kParts; ++i) EXPECT_TRUE(Exists(source + "." + PartIndexText(i))) << i;
    }
}

// A planted link at the name of the unfinished joined file is no file of an
// earlier join: the join is refused with nothing written or deleted.
TEST_F(SharedFolderTest, PlantedLinkAtThePartialNameIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    const std::string shared = stickyFolder();
    const std::string victim = dir.file("victim");
    WriteFile(victim, "precious");
    const std::string bytes = RandomBytes(kPart * kParts, 5);
    const std::string source = makeSeries(dir.file("parts"), bytes);
    ASSERT_EQ(asNobody({"ln", "-s", victim, shared + "joined.partial"}, dir.path()).status, 0);
    EXPECT_EQ(cli({"join", source + ".0000", "--to", shared + "joined", "--delete"}), 3);
    EXPECT_NE(result.err.find("'" + shared + "joined.partial' is in the way"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(ListFolder(shared), std::set<std::string>{"joined.partial"});
    EXPECT_EQ(ListFolder(dir.file("parts")).size(), static_cast<std::size_t>(kParts + 1));
}

// Another user's file at the joined file's name in a sticky folder cannot be
// replaced by this user: found before any split file goes, not at the end.
TEST_F(SharedFolderTest, AnotherUsersJoinedFileInAStickyFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    const std::string shared = stickyFolder();
    const std::string source = shared + "movie.avi";
    WriteFile(source, RandomBytes(kPart * 2, 12));
    ASSERT_EQ(asNobody({"sh", "-c", "umask 022 && echo theirs > \"$0\"", shared + "joined"}, dir.path(), "65533").status,
              0);
    ASSERT_EQ(asNobody({KESTROVA_CLI, "split", source, "--count", "2"}, dir.path()).status, 0);
    const std::set<std::string> before = ListFolder(shared);
    result = asNobody({KESTROVA_CLI, "join", source + ".0000", "--to", shared + "joined", "--delete"}, dir.path());
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err,
              "kestrova-cli: '" + shared +
                  "joined' can not be replaced (it is locked against changes, or another "
                  "user's file in a shared folder). Choose another name to save the joined file "
                  "as. Nothing "
                  "was joined.\n");
    EXPECT_EQ(ListFolder(shared), before);
    EXPECT_EQ(ReadFile(shared + "joined"), "theirs\n");
}

struct PlantRow {
    const char* name;
    // Puts something at `path` in the sticky folder `shared`, through `test` where
    // another user must do it.
    void (*plant)(SharedFolderTest& test, const std::string& shared, const std::string& path);
    bool needsRoot;
};

class PlantedLockTest : public SharedFolderTest, public ::testing::WithParamInterface<PlantRow> {
public:
    static void link(SharedFolderTest&, const std::string& shared, const std::string& path) {
        std::filesystem::create_symlink(shared + "elsewhere", path);
    }
    static void fifo(SharedFolderTest&, const std::string&, const std::string& path) { ::mkfifo(path.c_str(), 0666); }
    static void folder(SharedFolderTest&, const std::string&, const std::string& path) {
        std::filesystem::create_directory(path);
    }
    // A file that only its owner, a third user, may open; the runs are then nobody's.
    static void othersFile(SharedFolderTest&, const std::string& shared, const std::string& path) {
        asNobody({"sh", "-c", "umask 077 && : > \"$0\"", path}, shared + "..", "65533");
    }
    int run(const Args& args) {
        if (!GetParam().needsRoot) return cli(args);
        Args command{KESTROVA_CLI};
        command.insert(command.end(), args.begin(), args.end());
        result = asNobody(command, dir.path());
        return result.status;
    }
};

// Whatever is planted at the lock's name, a split or join that cannot take the
// lock is refused at once and names it: it never runs without the lock, and a
// FIFO never keeps it waiting.
TEST_P(PlantedLockTest, SplitAndJoinAreRefusedAndNameTheLock) {
    if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    const std::string shared = stickyFolder();
    const std::string source = shared + "movie.avi";
    const std::string bytes = RandomBytes(kPart * 3, 6);
    WriteFile(source, bytes);
    ASSERT_EQ(cli({"split", source, "--count", "3"}), 0) << result.err;
    const std::string lock = shared + ".kestrova-" + SeriesTag(source) + "-lock";
    GetParam().plant(*this, shared, lock);
    const std::set<std::string> before = ListFolder(shared);

    const std::string refusal =
        "kestrova-cli: The lock file '" + lock +
        "' cannot be used: a link, a FIFO, a folder or another user's file has its name. "
        "Remove it, then try again.\n";
    EXPECT_EQ(run({"split", source, "--count", "2"}), 3);
    EXPECT_EQ(result.err, refusal);
    EXPECT_EQ(run({"join", source + ".0000", "--to", shared + "joined", "--delete"}), 3);
    EXPECT_EQ(result.err, refusal);
    EXPECT_EQ(ListFolder(shared), before);
    EXPECT_EQ(ReadFile(source + ".0001"), bytes.substr(kPart, kPart));
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedLockTest,
                         ::testing::Values(PlantRow{"SymbolicLink", PlantedLockTest::link, false},
                                           PlantRow{"Fifo", PlantedLockTest::fifo, false},
                                           PlantRow{"Folder", PlantedLockTest::folder, false},
                                           PlantRow{"AnotherUsersFile", PlantedLockTest::othersFile, true}),
                         RowName());

// Another user's lock file that this user may read is a lock like any other: it
// is shared, not refused.
TEST_F(SharedFolderTest, AnotherUsersReadableLockFileIsShared) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    const std::string shared = stickyFolder();
    const std::string source = shared + "movie.avi";
    const std::string bytes = RandomBytes(kPart * 2, 7);
    WriteFile(source, bytes);
    ASSERT_EQ(asNobody({"sh", "-c", ": > \"$0\"", shared + ".kestrova-" + SeriesTag(source) + "-lock"}, dir.path()).status,
              0);
    ASSERT_EQ(cli({"split", source, "--count", "2"}), 0) << result.err;
    ASSERT_EQ(cli({"join", source + ".0000", "--to", dir.file("joined")}), 0) << result.err;
    EXPECT_EQ(ReadFile(dir.file("joined")), bytes);
}

struct OutputRow {
    const char* name;
    std::string (*make)(const TempDir& dir); // the joined file's path
};

class SpecialOutputTest : public SharedFolderTest, public ::testing::WithParamInterface<OutputRow> {};

// A FIFO, a device or a folder where the joined file goes is refused before
// anything is written: it is not replaced, and nothing waits on it.
TEST_P(SpecialOutputTest, IsRefusedBeforeAnythingIsWritten) {
    const std::string bytes = RandomBytes(kPart * kParts, 8);
    const std::string source = makeSeries(dir.file("parts"), bytes);
    const std::string output = GetParam().make(dir);
    EXPECT_EQ(cli({"join", source + ".0000", "--to", output, "--delete"}), 3);
    EXPECT_EQ(
        result.err,
        "kestrova-cli: '" + output +
            "' is not a regular file. Choose another name to save the joined file as. Nothing was "
            "joined.\n");
    EXPECT_EQ(ListFolder(dir.file("parts")).size(), static_cast<std::size_t>(kParts + 1));
    struct stat st;
    ASSERT_EQ(::lstat(output.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Outputs, SpecialOutputTest,
                         ::testing::Values(OutputRow{"Fifo",
                                                     [](const TempDir& d) {
                                                         ::mkfifo(d.file("fifo").c_str(), 0666);
                                                         return d.file("fifo");
                                                     }},
                                           OutputRow{"DevNull", [](const TempDir&) { return std::string("/dev/null"); }}),
                         RowName());

TEST_F(SharedFolderTest, SplitFileInAMissingFolderIsNotFound) {
    EXPECT_EQ(cli({"join", dir.file("no/such/folder/x.0000")}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: Split file '" + dir.file("no/such/folder/x.0000") +
                              "' not found. Nothing was joined.\n");
    EXPECT_EQ(ListFolder(dir.path()), std::set<std::string>{});
}

namespace {

// Flips the first split file's last byte in the joined file once its bytes have
// reached the disk: a copy that went wrong on its way although the split file is
// whole. The copies are waited for in groups, so that first wait may come after
// several split files.
class FlippingCopies {
public:
    explicit FlippingCopies(std::string joined) : joined_(std::move(joined)) {
        previous_ = WatchDiskSteps([this](const DiskStep& step) {
            if (step.kind == DiskStep::Kind::SyncData && step.path == joined_ && !flipped_) {
                flipped_ = true;
                const File file = File::OpenExistingRegular(joined_);
                char byte = 0;
                const std::int64_t at = static_cast<std::int64_t>(kPart) - 1;
                file.ReadAt(&byte, 1, at);
                byte ^= 1;
                File again = File::OpenExistingRegular(joined_);
                again.Seek(at);
                again.WriteAll(&byte, 1);
            }
            return 0;
        });
    }
    ~FlippingCopies() { WatchDiskSteps(std::move(previous_)); }
    FlippingCopies(const FlippingCopies&) = delete;
    FlippingCopies& operator=(const FlippingCopies&) = delete;

private:
    std::string joined_;
    bool flipped_ = false;
    DiskStepWatcher previous_;
};

} // namespace

// A copy into the joined file that does not match is the copy's fault, not the
// split file's: the message says so and the split file stays.
TEST_F(SharedFolderTest, BadCopyIsNotBlamedOnAWholeSplitFile) {
    const std::string bytes = RandomBytes(kPart * kParts, 9);
    const std::string source = makeSeries(dir.file("parts"), bytes);
    const std::string joined = dir.file("joined");
    RecordingHost host;
    {
        FlippingCopies flipping(joined + ".partial");
        EXPECT_EQ(RunJoin(source + ".0000", joined, true, SpeedBufferSize("1x"), host).result, RunResult::Failed);
    }
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "The copy of split file '" + source + ".0000' into '" + joined +
                                    ".partial' does not match it: the disk or the memory may be failing. The join "
                                    "stopped; no split file from 'movie.avi.0000' on was deleted.");
    for (int i = 0; i < kParts; ++i) EXPECT_TRUE(Exists(source + "." + PartIndexText(i))) << i;
    EXPECT_FALSE(Exists(joined));
    EXPECT_FALSE(Exists(joined + ".partial"));
    // Once the copies are sound again, the same join completes.
    RecordingHost again;
    EXPECT_EQ(RunJoin(source + ".0000", joined, true, SpeedBufferSize("1x"), again).result, RunResult::Completed);
    EXPECT_EQ(ReadFile(joined), bytes);
}

// A join with delete that stops, or meets a damaged split file, says which split
// files are now only in the unfinished joined file, and a rerun goes on from it.
TEST_F(SharedFolderTest, StoppedOrFailedJoinWithDeleteNamesWhatIsInThePartialFile) {
    const std::string bytes = RandomBytes(kPart * kParts, 10);
    const std::string source = makeSeries(dir.file("parts"), bytes);
    const std::string joined = dir.file("joined"), partial = joined + ".partial";
    const std::string damaged = source + ".0002";
    std::string copy = ReadFile(damaged);
    copy[5] ^= 1;
    WriteFile(damaged, copy);

    RecordingHost host;
    EXPECT_EQ(RunJoin(source + ".0000", joined, true, SpeedBufferSize("1x"), host).result, RunResult::Failed);
    EXPECT_EQ(host.messages, std::vector<std::string>{
                                 "Split file '" + damaged + "' is damaged: its SHA-256 does not match the checksum "
                                 "file 'movie.avi.sha256'. The join stopped; no split file from 'movie.avi.0002' on "
                                 "was deleted. Split files '" + source + ".0000' to '" + source + ".0001' are now in '" +
                                 partial + "'; run the same join again to go on."});
    EXPECT_EQ(ReadFile(partial), bytes.substr(0, 2 * kPart));

    copy[5] ^= 1;
    WriteFile(damaged, copy);
    RecordingHost stopping;
    stopping.stopAfterYields = 1;
    EXPECT_EQ(RunJoin(source + ".0002", joined, true, SpeedBufferSize("1x"), stopping).result, RunResult::Stopped);
    EXPECT_EQ(stopping.messages, std::vector<std::string>{std::string(kJoinStoppedMessage) + " Split files '" + source +
                                                          ".0000' to '" + source + ".0002' are now in '" + partial +
                                                          "'; run the same join again to go on."});

    RecordingHost again;
    EXPECT_EQ(RunJoin(source + ".0003", joined, true, SpeedBufferSize("1x"), again).result, RunResult::Completed);
    EXPECT_EQ(ReadFile(joined), bytes);
    EXPECT_EQ(ListFolder(dir.file("parts")), std::set<std::string>{});
    EXPECT_FALSE(Exists(partial));
}

// An unfinished joined file that holds only copies of split files that all still
// exist (a join killed before its first delete) is replaced; one that holds other
// bytes may be the only copy of split files and stays.
TEST_F(SharedFolderTest, LeftoverPartialFileIsReplacedOnlyWhenItRepeatsTheSplitFiles) {
    const std::string bytes = RandomBytes(kPart * kParts, 11);
    const std::string source = makeSeries(dir.file("parts"), bytes);
    const std::string joined = dir.file("joined"), partial = joined + ".partial";

    WriteFile(partial, "something else");
    EXPECT_EQ(cli({"join", source + ".0000", "--to", joined, "--delete"}), 3);
    EXPECT_NE(result.err.find("'" + partial + "' is in the way"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(partial), "something else");

    WriteFile(partial, bytes.substr(0, kPart + 123));
    EXPECT_EQ(cli({"join", source + ".0000", "--to", joined, "--delete"}), 0) << result.err;
    EXPECT_EQ(ReadFile(joined), bytes);
    EXPECT_FALSE(Exists(partial));
}
