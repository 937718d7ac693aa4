// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Real faults during a split or a join, through the command line and the engine:
// for each, the message, how the program ends, and exactly what is left on disk.
#include "core/join/join_run.h"
#include "core/platform/file_io.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/cli_runner.h"
#include "tests/support/locked.h"
#include "tests/support/paused_terminal.h"
#include "tests/support/quota_disk.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;
using Args = std::vector<std::string>;

namespace {

const char* const kSplitFailed = "Unexpected Error while splitting. Application will close.\n";
const char* const kJoinFailed = "Unexpected Error while joining. Application will close.\n";

// The names in a folder.
std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

} // namespace

class FaultTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string source = dir.file("src.bin");
    std::string bytes;
    CliResult result;

    void SetUp() override {
        bytes = RandomBytes(3 * 1024 * 1024, 11);
        WriteFile(source, bytes);
    }
    std::string folder(const std::string& name) {
        std::filesystem::create_directory(dir.file(name));
        return dir.file(name) + "/";
    }
    int cli(const Args& args) {
        result = RunProgram(KESTROVA_CLI, args, dir.path());
        return result.status;
    }
    // Split files of 600 KiB in `parts`, whose concatenation is `bytes`' start.
    std::vector<std::string> makeSeries(const std::string& parts, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back(parts + "s." + PartIndexText(i));
            WriteFile(names.back(), bytes.substr(static_cast<std::size_t>(i) * 614400, 614400));
        }
        return names;
    }
};

TEST_F(FaultTest, SplitLargerThanTheFreeSpaceIsRefused) {
    const std::string small = folder("small");
    SmallDisk disk(small, 1024 * 1024);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    EXPECT_EQ(cli({"split", source, "--count", "2", "--to", small}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: The folder '" + small +
                              "' has 1024KB free, but the split files need 3MB and 8KB is kept spare. Free some "
                              "space there or choose another folder.\n");
    EXPECT_TRUE(listing(small).empty());
}

struct RoomRow {
    const char* name;
    std::size_t sourceBytes;
    Args options;
    bool copyFits;       // cp's copy of the source fits on the disk
    const char* refusal; // the message after "has 2MB free, but "; "" when the split fits
};

class SplitRoomTest : public FaultTest, public ::testing::WithParamInterface<RoomRow> {};

// On a disk of 2 MiB (tmpfs, pages of 4 KiB) a split fits where its files fit
// with their checksum file beside them, and where they do not it is refused
// before anything is written, naming what they need and what is kept spare: the
// rest of each file's last page, and two pages for the checksum file and the one
// that replaces it.
TEST_P(SplitRoomTest, FitsWhatTheDiskHolds) {
    const RoomRow& row = GetParam();
    const std::string small = folder("small");
    SmallDisk disk(small, 2 << 20);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    bytes = RandomBytes(row.sourceBytes, 5);
    WriteFile(source, bytes);
    // What cp makes of the same file on the same disk, taken away again.
    EXPECT_EQ(RunProgram("/usr/bin/cp", {source, small}, dir.path()).status == 0, row.copyFits);
    std::filesystem::remove(small + "src.bin");
    ASSERT_TRUE(listing(small).empty());

    Args args{"split", source, "--to", small, "--quiet"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    if (*row.refusal) {
        EXPECT_EQ(cli(args), 3);
        EXPECT_EQ(result.err, "kestrova-cli: The folder '" + small + "' has 2MB free, but " + row.refusal + "\n");
        EXPECT_TRUE(listing(small).empty());
        return;
    }
    ASSERT_EQ(cli(args), 0) << result.err;
    EXPECT_EQ(RunProgram("/usr/bin/sha256sum", {"--quiet", "-c", "src.bin.sha256"}, small).status, 0);
    EXPECT_EQ(cli({"verify", small + "src.bin.sha256"}), 0) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Disks, SplitRoomTest,
    ::testing::Values(
        RoomRow{"HalfTheDiskLeftOver", 1536 << 10, {"--count", "3"}, true, ""},
        RoomRow{"AllButTheChecksumFilesPages", (2 << 20) - 8192, {"--count", "2"}, true, ""},
        // Two files of 255.5 pages take 512, and the checksum file one more.
        RoomRow{"HalfPagesRoundUp", (2 << 20) - 4096, {"--count", "2"}, true,
                "the split files need 2MB and 12KB is kept spare. Free some space there or choose another "
                "folder."},
        RoomRow{"LargerThanTheDisk", 3 << 20, {"--count", "2"}, false,
                "the split files need 3MB and 8KB is kept spare. Free some space there or choose another "
                "folder."},
        // 600000 bytes in 307200 and 292800 (71.48 pages), recovery files of 307200.
        RoomRow{"RecoveryFilesThatFit", 600000, {"--size", "300K", "--recovery", "2"}, true, ""},
        RoomRow{"RecoveryFilesThatDoNot", 600000, {"--size", "300K", "--recovery", "5"}, true,
                "the split files and their recovery files need 2.04MB and 10.06KB is kept spare. Free some "
                "space there, choose another folder or fewer recovery files."}),
    RowName());

// An older series of the same names keeps its room until the new split files
// are on the disk under their names, a group at a time: a split that replaces it
// needs room for both, and is refused, leaving the older series as it was.
TEST_F(FaultTest, ReplacingASeriesNeedsRoomForTheNewOneBesideIt) {
    const std::string small = folder("small");
    SmallDisk disk(small, 2 << 20);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    bytes = RandomBytes(1200 << 10, 12);
    WriteFile(source, bytes);
    const Args args{"split", source, "--count", "2", "--to", small, "--quiet"};
    ASSERT_EQ(cli(args), 0) << result.err;
    const std::string checksums = ReadFile(small + "src.bin.sha256");
    // 2 MiB less the split files and a page for their checksum file.
    EXPECT_EQ(cli(args), 3);
    EXPECT_EQ(result.err, "kestrova-cli: The folder '" + small +
                              "' has 844KB free, but the split files need 1.17MB and 8KB is kept spare. Free some "
                              "space there or choose another folder.\n");
    EXPECT_EQ(listing(small), (std::set<std::string>{"src.bin.0000", "src.bin.0001", "src.bin.sha256"}));
    EXPECT_EQ(ReadFile(small + "src.bin.0000") + ReadFile(small + "src.bin.0001"), bytes);
    EXPECT_EQ(ReadFile(small + "src.bin.sha256"), checksums);
}

TEST_F(FaultTest, JoinLargerThanTheFreeSpaceIsRefused) {
    const std::string parts = folder("parts"), small = folder("small");
    const auto names = makeSeries(parts, 3);
    SmallDisk disk(small, 1024 * 1024);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    EXPECT_EQ(cli({"join", names[0], "--to", small + "joined", "--delete"}), 3);
    EXPECT_TRUE(result.err.starts_with("kestrova-cli: The folder '" + small +
                                       "' has 1024KB free, but the joined file needs"))
        << result.err;
    EXPECT_TRUE(listing(small).empty());
    EXPECT_EQ(listing(parts).size(), 3u);
}

// A host that fills the disk with another file once the first split file is done,
// as another program writing there meanwhile would.
class FillingHost : public RecordingHost {
public:
    std::string filler;
    std::size_t fillerBytes = 0;
    void ReportProgress(const std::string& text, int percent) override {
        RecordingHost::ReportProgress(text, percent);
        if (progress.size() == 1) WriteFile(filler, std::string(fillerBytes, 'f'));
    }
};

TEST_F(FaultTest, DiskFilledDuringSplitLeavesNoPartialSplitFile) {
    const std::string small = folder("small");
    SmallDisk disk(small, 6 * 1024 * 1024);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({source, small + "x", SplitMode::ByCount, "", "", "2"}, plan).ok());
    FillingHost host;
    host.filler = small + "filler";
    host.fillerBytes = 4 * 1024 * 1024;
    EXPECT_THROW(RunSplit(plan, SpeedBufferSize("1x"), host), ApplicationEnded);
    EXPECT_EQ(host.messages, std::vector<std::string>{kSplitCopyFailedMessage});
    // The first split file whole, the checksum file marked incomplete, nothing partial.
    EXPECT_EQ(listing(small), (std::set<std::string>{"filler", "src.bin.0000", "src.bin.sha256"}));
    EXPECT_EQ(ReadFile(small + "src.bin.0000"), bytes.substr(0, bytes.size() / 2));
    EXPECT_NE(ReadFile(small + "src.bin.sha256").find("\n# complete: no\n"), std::string::npos);
    EXPECT_EQ(ReadFile(source), bytes);
}

TEST_F(FaultTest, DiskFilledDuringJoinKeepsEverySplitFileNotSafelyJoined) {
    const std::string parts = folder("parts"), small = folder("small");
    const auto names = makeSeries(parts, 3);
    SmallDisk disk(small, 4 * 1024 * 1024);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    FillingHost host;
    host.filler = small + "filler";
    host.fillerBytes = 3 * 1024 * 1024;
    EXPECT_THROW(RunJoin(names[0], small + "joined", true, SpeedBufferSize("1x"), host), ApplicationEnded);
    EXPECT_EQ(host.messages, std::vector<std::string>{kJoinCopyFailedMessage});
    EXPECT_FALSE(Exists(small + "joined"));
    const std::string joined = ReadFile(small + "joined.partial");
    EXPECT_GE(joined.size(), 614400u);
    EXPECT_TRUE(startsWith(bytes, joined));
    EXPECT_EQ(listing(parts), (std::set<std::string>{"s.0001", "s.0002"}));
    EXPECT_EQ(ReadFile(names[1]) + ReadFile(names[2]), bytes.substr(614400, 2 * 614400));
}

TEST_F(FaultTest, DiskFullDuringTheKernelsCopyNamesTheFileBeingWritten) {
    const std::string small = folder("small");
    SmallDisk disk(small, 4 * 1024 * 1024);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    // Planned with room to spare, then the room is taken.
    const std::string inSmall = small + "src.bin";
    WriteFile(inSmall, bytes.substr(0, 600000));
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({inSmall, inSmall, SplitMode::ByCount, "", "", "2"}, plan).ok());
    WriteFile(small + "filler", std::string(3200 * 1024, 'f'));
    std::string reason;
    struct ExplainingHost : RecordingHost {
        std::string* reason;
        void ExplainFailure(const std::string& r) override { *reason = r; }
    } explaining;
    explaining.reason = &reason;
    EXPECT_THROW(RunSplit(plan, SpeedBufferSize("1x"), explaining), ApplicationEnded);
    EXPECT_TRUE(reason.starts_with("cannot write '" + inSmall + ".000")) << reason;
    EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
}

TEST_F(FaultTest, MissingSaveToFolderIsRefusedAndCreatesNothing) {
    EXPECT_EQ(cli({"split", source, "--count", "2", "--to", dir.file("missing/x")}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: The folder '" + dir.file("missing/") +
                              "' does not exist. Choose another folder to save to.\n");
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"src.bin"});
}

TEST_F(FaultTest, ReadOnlySaveToFolderIsRefusedAndCreatesNothing) {
    const std::string out = folder("out");
    Locked lock(out);
    if (!lock.active()) GTEST_SKIP() << "no way to lock a folder here";
    EXPECT_EQ(cli({"split", source, "--count", "2", "--to", out}), 3);
    EXPECT_TRUE(
        result.err.starts_with("kestrova-cli: The folder '" + out + "' can not be written to ("))
        << result.err;
    EXPECT_TRUE(listing(out).empty());
}

// A joined file that cannot be replaced is found before any split file goes.
TEST_F(FaultTest, LockedJoinedFileIsRefusedKeepingItselfAndEverySplitFile) {
    const std::string parts = folder("parts"), out = folder("out");
    const auto names = makeSeries(parts, 3);
    WriteFile(out + "joined", "old");
    Locked lock(out + "joined");
    if (!lock.active()) GTEST_SKIP() << "no way to lock a file here";
    EXPECT_EQ(cli({"join", names[0], "--to", out + "joined", "--delete"}), 3);
    EXPECT_NE(result.err.find(out), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(out + "joined"), "old");
    EXPECT_EQ(listing(parts).size(), 3u);
    EXPECT_EQ(listing(out), std::set<std::string>{"joined"});
}

struct LinkRow {
    const char* name;
    void (*link)(const std::string& target, const std::string& linkPath);
};

class SplitOntoSourceTest : public FaultTest, public ::testing::WithParamInterface<LinkRow> {};

// A split file whose name already leads to the source would overwrite the source
// with a piece of itself: refused before anything is written.
TEST_P(SplitOntoSourceTest, IsRefusedBeforeWriting) {
    const std::string out = folder("out");
    GetParam().link(source, out + "src.bin.0001");
    EXPECT_EQ(cli({"split", source, "--count", "3", "--to", out}), 3);
    EXPECT_EQ(result.err, "kestrova-cli: Split file '" + out +
                              "src.bin.0001' is the file to split itself. "
                              "Choose another folder to save to.\n");
    EXPECT_EQ(listing(out), std::set<std::string>{"src.bin.0001"});
    EXPECT_EQ(ReadFile(source), bytes);
}

INSTANTIATE_TEST_SUITE_P(Links, SplitOntoSourceTest,
                         ::testing::Values(LinkRow{"SymbolicLink",
                                                   [](const std::string& target, const std::string& at) {
                                                       std::filesystem::create_symlink(target, at);
                                                   }},
                                           LinkRow{"HardLink",
                                                   [](const std::string& target, const std::string& at) {
                                                       std::filesystem::create_hard_link(target, at);
                                                   }}),
                         RowName());

// A host that, at its n-th yield, does something to the files behind the run's back.
class MeddlingHost : public RecordingHost {
public:
    int atYield = 0;
    std::function<void()> meddle;
    void YieldToEvents() override {
        RecordingHost::YieldToEvents();
        if (yields == atYield) meddle();
    }
};

struct MeddleRow {
    const char* name;
    void (*meddle)(const std::string& splitFile);
};

class SplitFileChangesTest : public FaultTest, public ::testing::WithParamInterface<MeddleRow> {};

TEST_P(SplitFileChangesTest, BetweenDiscoveryAndCopyEndsTheJoinKeepingTheRest) {
    const std::string parts = folder("parts"), out = folder("out");
    const auto names = makeSeries(parts, 4);
    MeddlingHost host;
    host.atYield = 2;
    host.meddle = [&] { GetParam().meddle(names[2]); };
    EXPECT_THROW(RunJoin(names[0], out + "joined", true, SpeedBufferSize("5x"), host), ApplicationEnded);
    EXPECT_EQ(host.messages, std::vector<std::string>{kJoinCopyFailedMessage});
    EXPECT_FALSE(Exists(out + "joined"));
    EXPECT_EQ(ReadFile(out + "joined.partial"), bytes.substr(0, 2 * 614400));
    EXPECT_FALSE(Exists(names[0]));
    EXPECT_FALSE(Exists(names[1]));
    EXPECT_EQ(ReadFile(names[3]), bytes.substr(3 * 614400, 614400));
}

INSTANTIATE_TEST_SUITE_P(Changes, SplitFileChangesTest,
                         ::testing::Values(MeddleRow{"Vanishes", [](const std::string& file) { std::filesystem::remove(file); }},
                                           MeddleRow{"BecomesUnreadable",
                                                     [](const std::string& file) {
                                                         std::filesystem::remove(file);
                                                         std::filesystem::create_directory(file);
                                                     }}),
                         RowName());

struct PathRow {
    const char* name;
    const char* fileName;
};

class AwkwardPathTest : public FaultTest, public ::testing::WithParamInterface<PathRow> {};

TEST_P(AwkwardPathTest, SplitAndJoinBackThroughTheCommandLine) {
    const std::string parts = folder(std::string("parts of ") + GetParam().fileName);
    const std::string name = GetParam().fileName;
    std::filesystem::rename(source, dir.file(name));
    ASSERT_EQ(cli({"split", "--count", "3", "--to", parts, "--", name}), 0) << result.err;
    ASSERT_EQ(cli({"join", "--to", dir.file("joined " + name), "--", parts + name + ".0000"}), 0) << result.err;
    EXPECT_EQ(ReadFile(dir.file("joined " + name)), bytes);
    EXPECT_EQ(listing(parts).size(), 4u);
    // The checksum file names them as sha256sum does, escapes included.
    EXPECT_EQ(RunProgram("/usr/bin/sha256sum", {"-c", "--", name + ".sha256"}, parts).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Names, AwkwardPathTest,
                         ::testing::Values(PathRow{"Blanks", "my movie  .avi"}, PathRow{"NonAscii", "Ünïcødé ✓.bin"},
                                           PathRow{"LeadingDash", "-movie.avi"},
                                           PathRow{"LeadingDoubleDash", "--movie.avi"},
                                           PathRow{"Quotes", "it's \"x\".bin"},
                                           PathRow{"LineBreaks", "two\nlines\r.bin"}),
                         RowName());

TEST_F(FaultTest, BackslashInANameSplitsBesideTheSource) {
    const std::string name = dir.file("back\\slash.bin");
    std::filesystem::rename(source, name);
    ASSERT_EQ(cli({"split", name, "--count", "2"}), 0) << result.err;
    EXPECT_EQ(ReadFile(name + ".0000") + ReadFile(name + ".0001"), bytes);
    ASSERT_EQ(cli({"join", name + ".0000", "--to", dir.file("joined")}), 0) << result.err;
    EXPECT_EQ(ReadFile(dir.file("joined")), bytes);
    EXPECT_EQ(RunProgram("/usr/bin/sha256sum", {"-c", "back\\slash.bin.sha256"}, dir.path()).status, 0);
}

struct SpaceRow {
    const char* name;
    bool splitFilesOnTheDisk; // else on another file system
    bool deleteOption;
    std::int64_t diskBytes;
    int status; // 0: joined; 3: refused
};

class JoinSpaceTest : public FaultTest, public ::testing::WithParamInterface<SpaceRow> {};

// Deleting split files makes room for the joined file only where they share its
// file system; five split files of 600 KiB, the largest copy 600 KiB.
TEST_P(JoinSpaceTest, DeletesCountOnlyOnTheirOwnFileSystem) {
    const SpaceRow& row = GetParam();
    const std::string small = folder("small");
    SmallDisk disk(small, row.diskBytes);
    if (!disk.active()) GTEST_SKIP() << "mounting a small disk needs root";
    const std::string parts = row.splitFilesOnTheDisk ? small : folder("parts");
    const auto names = makeSeries(parts, 5);
    const std::string joined = small + "joined";
    Args args{"join", names[0], "--to", joined};
    if (row.deleteOption) args.push_back("--delete");

    EXPECT_EQ(cli(args), row.status) << result.err;
    if (row.status == 0) {
        EXPECT_EQ(ReadFile(joined), bytes.substr(0, 5 * 614400));
        return;
    }
    EXPECT_NE(result.err.find("free, but the joined file needs"), std::string::npos) << result.err;
    EXPECT_FALSE(Exists(joined));
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadFile(names[i]), bytes.substr(i * 614400, 614400)) << names[i];
}

INSTANTIATE_TEST_SUITE_P(Disks, JoinSpaceTest,
                         ::testing::Values(SpaceRow{"SplitFilesElsewhereGiveNothingBack", false, true, 2560 << 10, 3},
                                           SpaceRow{"SplitFilesElsewhereFitAsTheyAre", false, false, 3000 << 10, 0},
                                           SpaceRow{"SplitFilesOnTheDiskMakeRoom", true, true, 5 << 20, 0},
                                           SpaceRow{"SplitFilesKeptTakeTheirRoom", true, false, 5 << 20, 3}),
                         RowName());

// A network disk takes writes past the user's quota and reports them only when
// the file is closed, as NFS does: the split ends with the system's reason, and
// no split file keeps a name with bytes missing.
TEST_F(FaultTest, QuotaReportedOnlyAtCloseEndsTheSplit) {
    const std::string net = folder("net");
    QuotaDisk disk(net, 2560 << 10);
    if (!disk.active()) GTEST_SKIP() << disk.why();
    EXPECT_EQ(cli({"split", source, "--count", "3", "--to", net}), 1);
    EXPECT_TRUE(result.err.ends_with(kSplitFailed)) << result.err;
    EXPECT_NE(result.err.find(std::strerror(EDQUOT)), std::string::npos) << result.err;
    const std::size_t length = bytes.size() / 3;
    for (int i = 0; i < 3; ++i) {
        const std::string name = net + "src.bin." + PartIndexText(i);
        if (Exists(name)) {
            EXPECT_EQ(ReadFile(name), bytes.substr(static_cast<std::size_t>(i) * length, length)) << name;
        }
    }
    EXPECT_FALSE(Exists(net + "src.bin.0002"));
    EXPECT_EQ(ReadFile(source), bytes);
}

struct SecondSignalRow {
    const char* name;
    int first;
    int second;
};

class SecondSignalTest : public FaultTest, public ::testing::WithParamInterface<SecondSignalRow> {
protected:
    // For the program's progress: the run waits in its first drawing there.
    PausedTerminal terminal;

    void SetUp() override {
        FaultTest::SetUp();
        ASSERT_TRUE(terminal.ok());
    }
    // The hidden temporary files in the folder: split files not yet whole.
    std::set<std::string> temporaries() {
        std::set<std::string> names;
        for (const auto& name : listing(dir.path()))
            if (name.starts_with(".kestrova-") && name.ends_with(".tmp")) names.insert(name);
        return names;
    }
    // Once `ready` holds, sends the row's first signal and, once that one is being
    // handled, its second; returns how the program ended. A program that draws its
    // progress on `terminal` waits there, so that the first signal cannot end the
    // run before the second comes.
    CliResult signalTwice(RunningProgram& program, const std::function<bool()>& ready) {
        const auto until = [&](const std::function<bool()>& condition) {
            for (int i = 0; i < 60000 && !program.Exited(); ++i) {
                if (condition()) return true;
                ::usleep(500);
            }
            return condition();
        };
        EXPECT_TRUE(until(ready)) << program.errSoFar();
        EXPECT_EQ(::kill(program.pid(), GetParam().first), 0);
        EXPECT_TRUE(until([&] { return delivered(program.pid(), GetParam().first); }));
        EXPECT_EQ(::kill(program.pid(), GetParam().second), 0);
        return program.Wait();
    }
    // True once the signal sent to the process is no longer pending: its handler has started.
    static bool delivered(pid_t pid, int signal) {
        const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
        const auto at = status.find("ShdPnd:");
        if (at == std::string::npos) return true;
        const unsigned long long pending = std::stoull(status.substr(at + 7), nullptr, 16);
        return (pending & (1ULL << (signal - 1))) == 0;
    }
};

// A second Ctrl-C or SIGTERM ends a split at once, in the middle of a split file of
// gigabytes: that file goes with it, not left under its temporary name.
TEST_P(SecondSignalTest, EndsTheSplitTakingItsTemporaryFileAlong) {
    MakeSparseFile(dir.file("big.bin"), std::int64_t{4} << 30);
    RunningProgram split(KESTROVA_CLI, {"split", "big.bin", "--count", "2", "--speed", "1x"}, dir.path(),
                         terminal.redirects());
    terminal.ProgramStarted();
    // Waiting in its first drawing of progress, within the first split file.
    const CliResult r = signalTwice(
        split, [&] { return WaitsInWriteToStandardError(split.pid()) && !temporaries().empty(); });

    EXPECT_EQ(r.status, -1) << "ended by the signal, not by stopping after the split file; " << r.out << r.err;
    EXPECT_EQ(temporaries(), std::set<std::string>{});
    EXPECT_FALSE(Exists(dir.file("big.bin.0000")));
    EXPECT_FALSE(Exists(dir.file("big.bin.0001")));
}

// The same for a join: the joined file, not yet whole under its temporary name, goes
// with it, and every split file stays.
TEST_P(SecondSignalTest, EndsTheJoinTakingItsTemporaryFileAlong) {
    MakeSparseFile(dir.file("big.bin.0000"), std::int64_t{2} << 30);
    MakeSparseFile(dir.file("big.bin.0001"), std::int64_t{2} << 30);
    RunningProgram join(KESTROVA_CLI, {"join", "big.bin.0000", "--speed", "1x"}, dir.path(), terminal.redirects());
    terminal.ProgramStarted();
    const CliResult r = signalTwice(
        join, [&] { return WaitsInWriteToStandardError(join.pid()) && !temporaries().empty(); });

    EXPECT_EQ(r.status, -1) << "ended by the signal, not by stopping after the split file; " << r.out << r.err;
    EXPECT_EQ(temporaries(), std::set<std::string>{});
    EXPECT_FALSE(Exists(dir.file("big.bin")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("big.bin.0000")), std::uintmax_t{2} << 30);
    EXPECT_EQ(std::filesystem::file_size(dir.file("big.bin.0001")), std::uintmax_t{2} << 30);
}

INSTANTIATE_TEST_SUITE_P(Signals, SecondSignalTest,
                         ::testing::Values(SecondSignalRow{"CtrlCTwice", SIGINT, SIGINT},
                                           SecondSignalRow{"TermTwice", SIGTERM, SIGTERM},
                                           SecondSignalRow{"CtrlCThenTerm", SIGINT, SIGTERM}),
                         RowName());

struct InTheWayRow {
    const char* name;
    void (*make)(const std::string& path);
};

class ChecksumNameTakenTest : public FaultTest, public ::testing::WithParamInterface<InTheWayRow> {};

// Something other than a file where the checksum file goes: refused at once, naming
// it, before anything is written (a FIFO would otherwise keep the split waiting).
TEST_P(ChecksumNameTakenTest, RefusesTheSplitBeforeWriting) {
    GetParam().make(dir.file("src.bin.sha256"));
    const auto before = listing(dir.path());
    RunningProgram split(KESTROVA_CLI, {"split", "src.bin", "--count", "3"}, dir.path());
    bool ended = false;
    for (int i = 0; i < 30000 && !ended; ++i) {
        ended = split.Exited();
        if (!ended) ::usleep(1000);
    }
    ASSERT_TRUE(ended) << "the split still waits";
    const CliResult r = split.Wait();
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "kestrova-cli: File 'src.bin.sha256' is not a regular file (it is a device, a "
                     "pipe or a folder). The split "
                     "would write the series' checksum file under that name. Move or rename it, "
                     "then split again.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listing(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Things, ChecksumNameTakenTest,
    ::testing::Values(InTheWayRow{"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
                      InTheWayRow{"LinkToAFifo",
                                  [](const std::string& path) {
                                      ASSERT_EQ(::mkfifo((path + ".fifo").c_str(), 0644), 0);
                                      std::filesystem::create_symlink(EntryName(path) + ".fifo", path);
                                  }},
                      InTheWayRow{"Folder", [](const std::string& path) { std::filesystem::create_directory(path); }}),
    RowName());
