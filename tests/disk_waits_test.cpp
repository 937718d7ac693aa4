// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Waiting for the disk in groups: a step that needs a file's bytes on the disk (a
// split file's rename into place, a split file's delete after a join) is taken
// only once a wait that covers those bytes has returned, however the files are
// grouped; a wait that fails leaves the files it covered without their names.
// Seen through the file layer's watcher of disk steps and on GroupedDiskWaits itself.
#include "core/join/join_run.h"
#include "core/platform/disk_waits.h"
#include "core/platform/file_io.h"
#include "core/platform/published_temporary.h"
#include "core/platform/text_helpers.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/disk_steps.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Longer than any test: groups close by their size alone, however busy the machine.
constexpr std::chrono::hours kNever{24};

// Sets the grouping for as long as it lives.
class Grouping {
public:
    explicit Grouping(DiskWaitGrouping grouping) : previous_(SetDiskWaitGrouping(grouping)) {}
    ~Grouping() { SetDiskWaitGrouping(previous_); }
    Grouping(const Grouping&) = delete;
    Grouping& operator=(const Grouping&) = delete;

private:
    DiskWaitGrouping previous_;
};

bool isTemporary(const std::string& name) { return name.starts_with(".kestrova-") && name.ends_with(".tmp"); }

// A log that several threads write to.
class Log {
public:
    void add(std::string entry) {
        const std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::size_t at(const std::string& entry) const {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i] == entry) return i;
        return entries_.size();
    }
    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

} // namespace

// Seven items in groups of three: each item's step follows every wait of its
// group, and the steps come in the order the items were added.
TEST(GroupedDiskWaitsTest, StepsFollowEveryWaitOfTheirGroup) {
    Grouping grouping({.bytes = 3, .age = kNever});
    Log log;
    {
        GroupedDiskWaits waits;
        for (int i = 0; i < 7; ++i)
            waits.Add(
                1, [&log, i](bool covered) { log.add((covered ? "covered " : "wait ") + std::to_string(i)); },
                [&log, i] { log.add("then " + std::to_string(i)); });
        waits.Finish();
    }
    ASSERT_EQ(log.entries().size(), 14u) << ::testing::PrintToString(log.entries());
    for (int i = 0; i < 7; ++i) {
        const int first = i / 3 * 3, last = std::min(first + 2, 6);
        for (int j = first; j <= last; ++j)
            EXPECT_LT(log.at("wait " + std::to_string(j)), log.at("then " + std::to_string(i)))
                << "item " << i << " went before the wait of item " << j << " of its group";
        if (i > 0) {
            EXPECT_LT(log.at("then " + std::to_string(i - 1)), log.at("then " + std::to_string(i)));
        }
    }
    // Grouped, not one at a time: the first group's waits all come before its first step.
    EXPECT_LT(log.at("wait 2"), log.at("then 0"));
}

// A group of at least `shared` items is covered by the group's own wait; a
// smaller one waits item by item.
TEST(GroupedDiskWaitsTest, LargeGroupsShareOneWait) {
    Grouping grouping({.bytes = 4, .age = kNever, .shared = 3});
    Log log;
    {
        GroupedDiskWaits waits([&log] { log.add("group"); }, false);
        for (int i = 0; i < 5; ++i)
            waits.Add(1, [&log, i](bool covered) { log.add((covered ? "covered " : "wait ") + std::to_string(i)); },
                      {});
        waits.Finish();
    }
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"group", "covered 0", "covered 1", "covered 2", "covered 3",
                                                       "wait 4"}));
}

// A wait that fails: the caller is told, once; no step of its group and no later
// wait is taken, the group before it still takes its steps, and what the steps
// not taken held is released.
TEST(GroupedDiskWaitsTest, AFailedWaitStopsEveryStepAfterIt) {
    Grouping grouping({.bytes = 2, .age = kNever});
    Log log;
    auto held = std::make_shared<int>(0);
    {
        GroupedDiskWaits waits;
        const auto add = [&](int i) {
            waits.Add(
                1,
                [&log, i](bool) {
                    if (i == 3) throw FileError("write to disk", "item 3", EIO);
                    log.add("wait " + std::to_string(i));
                },
                [&log, i, held] { log.add("then " + std::to_string(i)); });
        };
        bool thrown = false;
        try {
            for (int i = 0; i < 8; ++i) add(i);
            waits.Finish();
        } catch (const FileError& e) {
            thrown = true;
            EXPECT_EQ(e.code(), EIO);
        }
        EXPECT_TRUE(thrown);
        EXPECT_NO_THROW(waits.Finish()) << "the failure was told twice";
    }
    EXPECT_EQ(held.use_count(), 1) << "steps not taken still hold what they captured";
    const auto& entries = log.entries();
    EXPECT_LT(log.at("wait 1"), log.at("then 0"));
    EXPECT_LT(log.at("then 0"), log.at("then 1"));
    EXPECT_NE(log.at("then 1"), entries.size());
    EXPECT_NE(log.at("wait 2"), entries.size());
    for (int i = 2; i < 8; ++i) EXPECT_EQ(log.at("then " + std::to_string(i)), entries.size()) << i;
    for (int i = 3; i < 8; ++i) EXPECT_EQ(log.at("wait " + std::to_string(i)), entries.size()) << i;
}

// A step that fails (a check that finds a copy damaged): no step after it is
// taken, in its group or a later one, and the caller is told.
TEST(GroupedDiskWaitsTest, AFailedStepStopsEveryStepAfterIt) {
    Grouping grouping({.bytes = 2, .age = kNever});
    Log log;
    bool thrown = false;
    {
        GroupedDiskWaits waits;
        try {
            for (int i = 0; i < 8; ++i)
                waits.Add(1, {}, [&log, i] {
                    if (i == 2) throw std::runtime_error("damaged");
                    log.add("then " + std::to_string(i));
                });
            waits.Finish();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_NO_THROW(waits.Finish());
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"then 0", "then 1"}));
}

struct GroupingRow {
    const char* name;
    DiskWaitGrouping grouping;
};

class SplitWaitTest : public ::testing::TestWithParam<GroupingRow> {
protected:
    static constexpr int kFiles = 40;
    TempDir dir;
    std::string source = dir.file("movie.avi");
    std::string bytes = RandomBytes(kFiles * 1000, 31);
    SplitPlan plan;

    void SetUp() override {
        WriteFile(source, bytes);
        ASSERT_TRUE(PlanSplit({source, source, SplitMode::ByCount, "", "", std::to_string(kFiles)}, plan).ok());
    }
    std::string part(int i) const { return SplitFileName(plan, i); }
};

// Every split file takes its name only after the wait that covers its bytes has
// returned: grouped with one wait for the file system, or one wait a file.
TEST_P(SplitWaitTest, EachSplitFileTakesItsNameOnlyOnceItsBytesAreOnTheDisk) {
    Grouping grouping(GetParam().grouping);
    DiskSteps watch;
    RecordingHost host;
    ASSERT_EQ(RunSplit(plan, SpeedBufferSize("1x"), host), RunResult::Completed);
    for (int i = 0; i < kFiles; ++i) {
        const std::size_t synced = watch.find(DiskStep::Kind::SyncData, part(i));
        const std::size_t named = watch.find(DiskStep::Kind::Rename, part(i));
        ASSERT_LT(named, watch.steps.size()) << part(i) << " never took its name";
        EXPECT_LT(synced, named) << part(i) << " took its name before its bytes were on the disk";
        EXPECT_EQ(ReadFile(part(i)), bytes.substr(static_cast<std::size_t>(i) * 1000, 1000));
    }
    for (const std::string& name : ListFolder(dir.path())) EXPECT_FALSE(isTemporary(name)) << name;
}

// The wait for split file 20 fails: it and the files its wait covered keep no
// name and leave no temporary file; those of the groups before it keep theirs.
TEST_P(SplitWaitTest, SplitFilesWhoseWaitFailedKeepNoName) {
    Grouping grouping(GetParam().grouping);
    DiskSteps watch([&](const DiskStep& step) {
        return step.kind == DiskStep::Kind::SyncData && step.path == part(20) ? EIO : 0;
    });
    RecordingHost host;
    EXPECT_THROW(RunSplit(plan, SpeedBufferSize("1x"), host), ApplicationEnded);
    EXPECT_EQ(host.messages, std::vector<std::string>{kSplitCopyFailedMessage});
    for (int i = 0; i < kFiles; ++i) {
        if (!Exists(part(i))) continue;
        EXPECT_LT(i, 20) << part(i) << " has its name, though a wait before it failed";
        EXPECT_LT(watch.find(DiskStep::Kind::SyncData, part(i)), watch.find(DiskStep::Kind::Rename, part(i)));
        EXPECT_EQ(ReadFile(part(i)), bytes.substr(static_cast<std::size_t>(i) * 1000, 1000));
    }
    for (const std::string& name : ListFolder(dir.path())) EXPECT_FALSE(isTemporary(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Groupings, SplitWaitTest,
    ::testing::Values(GroupingRow{"OneWaitForTheFileSystem", {}},
                      GroupingRow{"GroupsOfTenFiles", {.bytes = 10000, .shared = 100}},
                      GroupingRow{"OneWaitAFile", {.bytes = 1}}),
    RowName());

// Each file waits alone: the files of the groups before the failed wait all keep
// their names.
TEST(SplitWaitOneAFileTest, FilesBeforeTheFailedWaitKeepTheirNames) {
    Grouping grouping({.bytes = 1});
    TempDir dir;
    const std::string source = dir.file("movie.avi");
    const std::string bytes = RandomBytes(10 * 1000, 32);
    WriteFile(source, bytes);
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({source, source, SplitMode::ByCount, "", "", "10"}, plan).ok());
    DiskSteps watch([&](const DiskStep& step) {
        return step.kind == DiskStep::Kind::SyncData && step.path == SplitFileName(plan, 6) ? EIO : 0;
    });
    RecordingHost host;
    EXPECT_THROW(RunSplit(plan, SpeedBufferSize("1x"), host), ApplicationEnded);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadFile(SplitFileName(plan, i)), bytes.substr(i * 1000, 1000)) << i;
    for (int i = 6; i < 10; ++i) EXPECT_FALSE(Exists(SplitFileName(plan, i))) << i;
}

// A join with delete of 40 split files in groups of 8: each split file goes only
// once a wait for the joined file that began after its copy has returned, and
// the join waits once a group, not once a file.
TEST(JoinWaitTest, EachSplitFileGoesOnlyOnceAWaitBegunAfterItsCopyReturned) {
    Grouping grouping({.items = 8, .age = kNever});
    constexpr int kFiles = 40;
    TempDir dir;
    const std::string source = dir.file("movie.avi");
    const std::string bytes = RandomBytes(kFiles * 1000, 33);
    WriteFile(source, bytes);
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({source, source, SplitMode::ByCount, "", "", std::to_string(kFiles)}, plan).ok());
    RecordingHost splitHost;
    ASSERT_EQ(RunSplit(plan, SpeedBufferSize("1x"), splitHost), RunResult::Completed);
    std::filesystem::create_directory(dir.file("out"));
    const std::string joined = dir.file("out/movie.avi");
    const std::string partial = joined + ".partial";

    DiskSteps watch;
    RecordingHost host;
    ASSERT_EQ(RunJoin(SplitFileName(plan, 0), joined, true, SpeedBufferSize("1x"), host).result,
              RunResult::Completed)
        << ::testing::PrintToString(host.messages);
    EXPECT_EQ(ReadFile(joined), bytes);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = SplitFileName(plan, i);
        const std::size_t appended = watch.find(DiskStep::Kind::Appended, name);
        const std::size_t deleted = watch.find(DiskStep::Kind::Delete, name);
        ASSERT_LT(deleted, watch.steps.size()) << name << " was not deleted";
        ASSERT_LT(appended, deleted) << name;
        bool begun = false, covered = false;
        for (std::size_t s = appended; s < deleted && !covered; ++s) {
            if (watch.steps[s].path != partial) continue;
            begun = begun || watch.steps[s].kind == DiskStep::Kind::SyncBegun;
            covered = begun && watch.steps[s].kind == DiskStep::Kind::SyncData;
        }
        EXPECT_TRUE(covered) << name << " was deleted before a wait that covers its bytes returned";
    }
    const std::size_t waits = watch.count(DiskStep::Kind::SyncData, partial);
    EXPECT_GE(waits, 5u);
    EXPECT_LE(waits, 6u) << "not one wait a group of eight (and one for the name)";
}

// A program that must end at once deletes the whole split files still waiting
// under their temporary names, and nothing else in their folder.
TEST(PublishedTemporaryFolderTest, DeletesOnlyTheRunsTemporaryFiles) {
    TempDir dir;
    const std::string prefix = TemporaryPrefix("0123456789abcdef");
    const std::vector<std::string> ours = {prefix + "aa.tmp", prefix + "bb.tmp"};
    const std::vector<std::string> others = {prefix + "lock", TemporaryPrefix("fedcba9876543210") + "cc.tmp",
                                             "movie.avi.0000", "x.tmp"};
    for (int i = 0; i < 300; ++i) WriteFile(dir.file(prefix + std::to_string(i) + ".tmp"), "x");
    for (const auto& name : ours) WriteFile(dir.file(name), "x");
    for (const auto& name : others) WriteFile(dir.file(name), "x");
    PublishTemporaryFolder(dir.path(), prefix);
    DeletePublishedTemporary();
    WithdrawTemporaryFolder();
    const auto left = ListFolder(dir.path());
    EXPECT_EQ(left, std::set<std::string>(others.begin(), others.end()));
    // Withdrawn, it deletes nothing.
    WriteFile(dir.file(ours[0]), "x");
    DeletePublishedTemporary();
    EXPECT_TRUE(Exists(dir.file(ours[0])));
}
