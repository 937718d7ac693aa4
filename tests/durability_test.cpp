// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A join with the delete option deletes a split file only once its bytes, and the
// joined file's name, are on the disk; a wait for the disk that fails keeps the
// split files whose bytes were not yet there and says why. Seen through the file
// layer's watcher of disk steps.
#include "core/join/join_run.h"
#include "core/platform/disk_waits.h"
#include "core/platform/file_io.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"
#include "core/split/split_planning.h"
#include "core/split/split_run.h"
#include "tests/support/disk_steps.h"
#include "tests/support/recording_host.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Records the reason a failed copy gives before its message.
class ExplainingHost : public RecordingHost {
public:
    std::vector<std::string> reasons;
    void ExplainFailure(const std::string& reason) override { reasons.push_back(reason); }
};

// Changes one byte of the file in place, as a failing disk or another program would.
void flipByte(const std::string& path, std::int64_t offset) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(offset);
    const char c = static_cast<char>(file.get() ^ 0x40);
    file.seekp(offset);
    file.put(c);
    if (!file) throw std::runtime_error("cannot change a byte of " + path);
}

bool isTemporary(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    return name.starts_with(".kestrova-") && name.ends_with(".tmp");
}

} // namespace

// How the series came to be: by a split of ours, with its checksum file, or by
// another program (coreutils' split), as split files only.
enum class Maker { OwnSplit, OtherProgram };

constexpr int kFiles = 5;
constexpr std::size_t kSplitLength = 4096;

// A series of five split files in "parts/", to be joined into "out/".
class JoinWithDelete : public ::testing::Test {
protected:
    TempDir dir;
    std::string parts = dir.file("parts/");
    std::string out = dir.file("out/");
    std::string joined = out + "movie.avi";
    std::string partial = joined + ".partial"; // its name while split files are deleted into it
    std::string bytes = RandomBytes(kFiles * kSplitLength, 7);

    void makeSeries(Maker maker) {
        std::filesystem::create_directory(parts);
        std::filesystem::create_directory(out);
        if (maker == Maker::OtherProgram) {
            for (int i = 0; i < kFiles; ++i) WriteFile(part(i), partBytes(i));
            return;
        }
        const std::string source = dir.file("movie.avi");
        WriteFile(source, bytes);
        SplitPlan plan;
        const PlanOutcome outcome = PlanSplit(
            SplitInputs{source, parts + "movie.avi", SplitMode::ByCount, "", "", std::to_string(kFiles)}, plan);
        ASSERT_TRUE(outcome.ok()) << outcome.Message;
        RecordingHost splitHost;
        ASSERT_EQ(RunSplit(plan, SpeedBufferSize("1x"), splitHost), RunResult::Completed);
        ASSERT_TRUE(Exists(checksumFile()));
        for (int i = 0; i < kFiles; ++i) ASSERT_EQ(ReadFile(part(i)), partBytes(i));
    }

    std::string part(int i) const { return parts + "movie.avi." + PartIndexText(i); }
    std::string partBytes(int i) const { return bytes.substr(static_cast<std::size_t>(i) * kSplitLength, kSplitLength); }
    std::string checksumFile() const { return parts + "movie.avi.sha256"; }

    JoinOutcome join(RunHost& host) { return RunJoin(part(0), joined, true, SpeedBufferSize("1x"), host); }
};

struct SeriesRow {
    const char* name;
    Maker maker;
};

class DurabilityTest : public JoinWithDelete, public ::testing::WithParamInterface<SeriesRow> {
protected:
    void SetUp() override { makeSeries(GetParam().maker); }
};

// Each split file goes only after a wait for the joined file's data that began
// once its bytes were in the joined file has returned.
TEST_P(DurabilityTest, EachSplitFileIsDeletedOnlyAfterItsBytesReachedTheDisk) {
    DiskSteps watch;
    RecordingHost host;
    ASSERT_EQ(join(host).result, RunResult::Completed);
    ASSERT_EQ(ReadFile(joined), bytes);
    for (int i = 0; i < kFiles; ++i) {
        const std::size_t appended = watch.find(DiskStep::Kind::Appended, part(i));
        const std::size_t deleted = watch.find(DiskStep::Kind::Delete, part(i));
        ASSERT_LT(deleted, watch.steps.size()) << part(i) << " was not deleted";
        ASSERT_LT(appended, deleted) << part(i) << " was deleted before it was copied";
        bool begun = false, covered = false;
        for (std::size_t s = appended; s < deleted && !covered; ++s) {
            if (watch.steps[s].path != partial) continue;
            if (watch.steps[s].kind == DiskStep::Kind::SyncBegun) begun = true;
            if (watch.steps[s].kind == DiskStep::Kind::SyncData && begun) covered = true;
        }
        EXPECT_TRUE(covered) << part(i) << " was deleted before its bytes were on the disk";
    }
    EXPECT_FALSE(Exists(partial));
}

// The joined file is new: a power cut after the first delete must not find that
// split file gone and the joined file's name not yet in its folder on the disk.
TEST_P(DurabilityTest, TheJoinedFilesFolderReachesTheDiskBeforeTheFirstDelete) {
    DiskSteps watch;
    RecordingHost host;
    ASSERT_EQ(join(host).result, RunResult::Completed);
    const std::size_t firstDelete = watch.find(DiskStep::Kind::Delete, part(0));
    ASSERT_LT(firstDelete, watch.steps.size()) << part(0) << " was not deleted";
    EXPECT_LT(watch.find(DiskStep::Kind::SyncFolder, out), firstDelete)
        << "the folder '" << out << "' was not flushed before a split file went";
}

INSTANTIATE_TEST_SUITE_P(Series, DurabilityTest,
                         ::testing::Values(SeriesRow{"WithChecksumFile", Maker::OwnSplit},
                                           SeriesRow{"SplitFilesOnly", Maker::OtherProgram}),
                         RowName());

struct FailingWaitRow {
    const char* name;
    Maker maker;
    DiskStep::Kind kind; // the wait that fails: for the joined file's data, or for its folder
    int failingWait;     // which of those waits fails, counted from 1
};

// The join waits for each split file alone here, so that the third wait is the
// third split file's.
class FailingWaitTest : public JoinWithDelete, public ::testing::WithParamInterface<FailingWaitRow> {
protected:
    void SetUp() override {
        makeSeries(GetParam().maker);
        previous_ = SetDiskWaitGrouping({.bytes = 1});
    }
    void TearDown() override { SetDiskWaitGrouping(previous_); }

private:
    DiskWaitGrouping previous_;
};

// The join ends with the copy's message and the system's reason; every split file
// copied since the last wait that succeeded stays as it was, and so does the
// series' checksum file.
TEST_P(FailingWaitTest, KeepsTheSplitFilesNotYetOnTheDiskAndSaysWhy) {
    const FailingWaitRow& row = GetParam();
    const std::string waitedFor = row.kind == DiskStep::Kind::SyncData ? partial : out;
    int waits = 0;
    DiskSteps watch([&](const DiskStep& step) {
        return step.kind == row.kind && step.path == waitedFor && ++waits == row.failingWait ? EIO : 0;
    });
    ExplainingHost host;
    EXPECT_THROW(join(host), ApplicationEnded);
    ASSERT_EQ(waits, row.failingWait) << "the join did not wait that often";
    EXPECT_EQ(host.reasons, std::vector<std::string>{"cannot write to disk '" + waitedFor + "': " + std::strerror(EIO)});
    EXPECT_EQ(host.messages, std::vector<std::string>{kJoinCopyFailedMessage});
    // A data wait follows each copy; the folder's wait only the first.
    const int firstKept = row.kind == DiskStep::Kind::SyncData ? row.failingWait - 1 : 0;
    for (int i = firstKept; i < kFiles; ++i) {
        ASSERT_TRUE(Exists(part(i))) << part(i) << " was deleted though the join failed";
        EXPECT_EQ(ReadFile(part(i)), partBytes(i)) << part(i);
    }
    if (row.maker == Maker::OwnSplit) {
        EXPECT_TRUE(Exists(checksumFile()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, FailingWaitTest,
    ::testing::Values(
        FailingWaitRow{"FirstDataWaitWithChecksumFile", Maker::OwnSplit, DiskStep::Kind::SyncData, 1},
        FailingWaitRow{"FirstDataWaitSplitFilesOnly", Maker::OtherProgram, DiskStep::Kind::SyncData, 1},
        FailingWaitRow{"ThirdDataWaitWithChecksumFile", Maker::OwnSplit, DiskStep::Kind::SyncData, 3},
        FailingWaitRow{"LastDataWaitSplitFilesOnly", Maker::OtherProgram, DiskStep::Kind::SyncData, kFiles},
        FailingWaitRow{"FolderWaitWithChecksumFile", Maker::OwnSplit, DiskStep::Kind::SyncFolder, 1},
        FailingWaitRow{"FolderWaitSplitFilesOnly", Maker::OtherProgram, DiskStep::Kind::SyncFolder, 1}),
    RowName());


// Notes how many disk steps had happened when the split said it was complete.
class StepCountingHost : public RecordingHost {
public:
    const DiskSteps* steps = nullptr;
    std::size_t stepsAtMessage = 0;
    void ShowMessage(const std::string& text) override {
        RecordingHost::ShowMessage(text);
        stepsAtMessage = steps->steps.size();
    }
};

TEST(SplitDurabilityTest, CompleteOnlyOnceEverySplitFileAndTheFolderAreOnTheDisk) {
    TempDir dir;
    const std::string source = dir.file("movie.avi");
    WriteFile(source, RandomBytes(300000, 21));
    SplitPlan plan;
    ASSERT_TRUE(PlanSplit({source, source, SplitMode::ByCount, "", "", "3"}, plan).ok());
    DiskSteps steps;
    StepCountingHost host;
    host.steps = &steps;
    ASSERT_EQ(RunSplit(plan, SpeedBufferSize("1x"), host), RunResult::Completed);
    ASSERT_EQ(host.messages, std::vector<std::string>{kSplitCompleteMessage});
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(steps.find(DiskStep::Kind::SyncData, SplitFileName(plan, i)), host.stepsAtMessage) << i;
    // The folder, with the split files' and the checksum file's names, after the last split file.
    std::size_t lastData = 0;
    for (int i = 0; i < 3; ++i) lastData = std::max(lastData, steps.find(DiskStep::Kind::SyncData, SplitFileName(plan, i)));
    std::size_t folderAfter = steps.steps.size();
    for (std::size_t s = lastData; s < steps.steps.size(); ++s)
        if (steps.steps[s].kind == DiskStep::Kind::SyncFolder && steps.steps[s].path == dir.path()) {
            folderAfter = s;
            break;
        }
    EXPECT_LT(folderAfter, host.stepsAtMessage);
}

// A copy that goes wrong on its way to the disk (a bad cable, a failing
// controller): the join reads back what it wrote before the split file goes, so
// that split file stays, and a second run gives back the source.
TEST_F(JoinWithDelete, CopyDamagedOnItsWayToTheDiskKeepsItsSplitFile) {
    makeSeries(Maker::OwnSplit);
    const auto damaged = static_cast<std::int64_t>(3 * kSplitLength - 100); // in the third split file
    {
        bool flipped = false;
        // The joined file is the only file written in out/, under whatever name.
        DiskSteps watch([&](const DiskStep& step) {
            if (step.kind == DiskStep::Kind::SyncData && step.path.starts_with(out) && !flipped &&
                std::filesystem::file_size(step.path) >= 3 * kSplitLength) {
                flipByte(step.path, damaged);
                flipped = true;
            }
            return 0;
        });
        RecordingHost host;
        EXPECT_EQ(join(host).result, RunResult::Failed);
        ASSERT_TRUE(flipped) << "the joined file never reached the disk with three split files";
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("movie.avi.0002"), std::string::npos) << host.messages[0];
    }
    EXPECT_FALSE(Exists(part(0)) || Exists(part(1)));
    for (int i = 2; i < kFiles; ++i) {
        ASSERT_TRUE(Exists(part(i))) << part(i) << " was deleted, its copy damaged";
        EXPECT_EQ(ReadFile(part(i)), partBytes(i)) << part(i);
    }
    RecordingHost again;
    EXPECT_EQ(join(again).result, RunResult::Completed) << ::testing::PrintToString(again.messages);
    EXPECT_EQ(ReadFile(joined), bytes);
    for (int i = 0; i < kFiles; ++i) EXPECT_FALSE(Exists(part(i))) << part(i);
}

// A join with the delete option stopped after three split files, whose joined
// file then changes in the last of them: the next run finds that split file
// neither on the disk nor in the joined file, and refuses before deleting more.
TEST_F(JoinWithDelete, ResumeChecksEveryDeletedSplitFileInTheJoinedFile) {
    makeSeries(Maker::OwnSplit);
    {
        std::string written; // the joined file, under the name it is written
        DiskSteps watch([&](const DiskStep& step) {
            if (step.kind == DiskStep::Kind::SyncData && step.path.starts_with(out)) written = step.path;
            // Once the third split file is gone, its bytes in the joined file change.
            if (step.kind == DiskStep::Kind::Delete && step.path == part(2))
                flipByte(written, static_cast<std::int64_t>(2 * kSplitLength + 10));
            return 0;
        });
        RecordingHost host;
        host.stopAfterYields = 3;
        ASSERT_EQ(join(host).result, RunResult::Stopped);
        ASSERT_FALSE(Exists(part(2)));
    }
    RecordingHost again;
    EXPECT_EQ(join(again).result, RunResult::Refused) << ::testing::PrintToString(again.messages);
    for (int i = 3; i < kFiles; ++i) {
        ASSERT_TRUE(Exists(part(i))) << part(i);
        EXPECT_EQ(ReadFile(part(i)), partBytes(i)) << part(i);
    }
    EXPECT_TRUE(Exists(checksumFile()));
}

// A join without the delete option that goes on from an unfinished joined file
// names it only once its bytes are on the disk: it holds the only copy of the split
// files deleted before. When that wait fails, it keeps its unfinished name, and a
// later join finishes it.
TEST_F(JoinWithDelete, ResumedJoinNamesTheJoinedFileOnlyOnceItIsOnTheDisk) {
    makeSeries(Maker::OwnSplit);
    {
        RecordingHost host;
        host.stopAfterYields = 2;
        ASSERT_EQ(join(host).result, RunResult::Stopped);
        ASSERT_FALSE(Exists(part(1)));
        ASSERT_TRUE(Exists(partial));
    }
    const auto joinWithoutDelete = [&](RunHost& host) {
        return RunJoin(part(0), joined, false, SpeedBufferSize("1x"), host);
    };
    {
        DiskSteps watch([&](const DiskStep& step) {
            return step.kind == DiskStep::Kind::SyncData && step.path == partial ? EIO : 0;
        });
        ExplainingHost host;
        EXPECT_THROW(joinWithoutDelete(host), ApplicationEnded)
            << ::testing::PrintToString(host.messages);
        EXPECT_EQ(host.reasons, std::vector<std::string>{"cannot write to disk '" + partial +
                                                         "': " + std::strerror(EIO)});
    }
    EXPECT_FALSE(Exists(joined)) << "named before its bytes were on the disk";
    ASSERT_TRUE(Exists(partial));
    EXPECT_EQ(ReadFile(partial).substr(0, 2 * kSplitLength), bytes.substr(0, 2 * kSplitLength));
    for (int i = 2; i < kFiles; ++i)
        EXPECT_EQ(ReadFile(part(i)), partBytes(i)) << part(i);

    RecordingHost again;
    EXPECT_EQ(joinWithoutDelete(again).result, RunResult::Completed)
        << ::testing::PrintToString(again.messages);
    EXPECT_EQ(ReadFile(joined), bytes);
    EXPECT_FALSE(Exists(partial));
}

// A split whose last wait for the disk (the complete checksum file's) failed has
// written every split file, but its checksum file says it did not complete: the
// join trusts none of them.
TEST_F(JoinWithDelete, SeriesOfASplitThatFailedAtItsEndIsRefused) {
    std::filesystem::create_directory(parts);
    std::filesystem::create_directory(out);
    const std::string source = dir.file("movie.avi");
    WriteFile(source, bytes);
    SplitPlan plan;
    const SplitInputs inputs{source, parts + "movie.avi", SplitMode::ByCount, "", "", std::to_string(kFiles)};
    ASSERT_TRUE(PlanSplit(inputs, plan).ok());
    {
        // The checksum file is written twice under a temporary name: marked
        // incomplete before the first split file, complete after the last.
        int checksumWaits = 0;
        DiskSteps watch([&](const DiskStep& step) {
            return step.kind == DiskStep::Kind::SyncData && step.path.starts_with(parts) && isTemporary(step.path) &&
                           ++checksumWaits == 2
                       ? EIO
                       : 0;
        });
        RecordingHost splitHost;
        ASSERT_THROW(RunSplit(plan, SpeedBufferSize("1x"), splitHost), ApplicationEnded);
        ASSERT_EQ(checksumWaits, 2);
    }
    for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(Exists(part(i))) << part(i);

    RecordingHost host;
    EXPECT_EQ(join(host).result, RunResult::Refused);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("did not complete"), std::string::npos) << host.messages[0];
    EXPECT_TRUE(std::filesystem::is_empty(out));
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(ReadFile(part(i)), partBytes(i)) << part(i);
}

// The series' checksum file is replaced only by a file whose text is on the disk:
// when that wait fails, the split ends and the older checksum file stays whole,
// still describing the older series beside it.
TEST(ChecksumFileDurabilityTest, NewTextThatDidNotReachTheDiskNeverTakesTheName) {
    TempDir dir;
    const std::string source = dir.file("movie.avi");
    WriteFile(source, RandomBytes(300000, 22));
    const auto split = [&](const char* count, RunHost& host) {
        SplitPlan plan;
        ASSERT_TRUE(PlanSplit({source, source, SplitMode::ByCount, "", "", count}, plan).ok());
        RunSplit(plan, SpeedBufferSize("1x"), host);
    };
    RecordingHost first;
    split("3", first);
    ASSERT_EQ(first.messages, std::vector<std::string>{kSplitCompleteMessage});
    const std::string older = ReadFile(source + ".sha256");

    DiskSteps watch([](const DiskStep& step) {
        return step.kind == DiskStep::Kind::SyncData && isTemporary(step.path) ? EIO : 0;
    });
    RecordingHost second;
    EXPECT_THROW(split("2", second), ApplicationEnded);
    EXPECT_EQ(second.messages, std::vector<std::string>{kSplitCopyFailedMessage});
    EXPECT_EQ(ReadFile(source + ".sha256"), older);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}
