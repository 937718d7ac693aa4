// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A split's --to through the command line: a folder, or a path in one whose folder
// takes the split files; anything that only leads elsewhere is refused before
// anything is written, rather than taken for the folder it is in.
#include "tests/support/cli_runner.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

using namespace kestrova::testing;
using Args = std::vector<std::string>;

namespace {

const std::string kWhatToDo = " Give --to a folder, or a path in one.\n";

} // namespace

class SaveToTest : public ::testing::Test {
  protected:
    TempDir dir;
    // The files of the test, apart from the runner's collected output.
    std::string files = dir.file("f/");
    CliResult result;

    void SetUp() override {
        std::filesystem::create_directory(files);
        WriteFile(files + "src.bin", RandomBytes(3000, 4));
        WriteFile(files + "other.bin", "another file");
        std::filesystem::create_directory(files + "out");
    }
    int split(const std::string& to, const Redirects& redirects = {}) {
        result = RunProgram(KESTROVA_CLI,
                            {"split", files + "src.bin", "--count", "2", "--to", to, "--quiet"},
                            dir.path(), redirects);
        return result.status;
    }
};

struct SaveToRow {
    const char* name;
    const char* leadsTo; // what the link "target" leads to, within the test's files; "" for no link
    const char* refusal; // after "Save-to path 'TO' is "; "" when the split goes ahead
    const char* folder;  // where the split files then are, within the test's files
};

class SaveToLinkTest : public SaveToTest, public ::testing::WithParamInterface<SaveToRow> {};

// A link that leads to a folder is that folder; one that leads anywhere else
// would be passed over for the folder the link is in.
TEST_P(SaveToLinkTest, OnlyALinkToAFolderIsAFolder) {
    const SaveToRow& row = GetParam();
    std::filesystem::create_symlink("onward", files + "target");
    if (*row.leadsTo) std::filesystem::create_symlink(row.leadsTo, files + "onward");
    const std::set<std::string> before = ListFolder(files);
    // As typed, within the folder the program runs in and from the root.
    for (const std::string& to : {std::string("f/target"), files + "target"}) {
        if (*row.refusal) {
            EXPECT_EQ(split(to), 3);
            EXPECT_EQ(result.err,
                      "kestrova-cli: Save-to path '" + to + "' is " + row.refusal + kWhatToDo);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(ListFolder(files), before);
            EXPECT_EQ(ListFolder(files + "out"), std::set<std::string>{});
            continue;
        }
        ASSERT_EQ(split(to), 0) << result.err;
        EXPECT_EQ(ReadFile(files + row.folder + "src.bin.0000") +
                      ReadFile(files + row.folder + "src.bin.0001"),
                  ReadFile(files + "src.bin"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, SaveToLinkTest,
    ::testing::Values(SaveToRow{"ThroughLinksToAFile", "other.bin",
                                "a link to a file, not to a folder.", ""},
                      SaveToRow{"ToNothing", "", "a link to nothing, not to a folder.", ""},
                      SaveToRow{"InACircle", "target", "a link to nothing, not to a folder.", ""},
                      SaveToRow{"ThroughLinksToAFolder", "out", "", "out/"}),
    RowName());

// A path that is a file of its own, not a link, is a name in its folder.
TEST_F(SaveToTest, AFileIsANameInItsFolder) {
    ASSERT_EQ(split(files + "out/../other.bin"), 0) << result.err;
    EXPECT_EQ(ReadFile(files + "src.bin.0000") + ReadFile(files + "src.bin.0001"),
              ReadFile(files + "src.bin"));
    EXPECT_EQ(ReadFile(files + "other.bin"), "another file");
}

TEST_F(SaveToTest, DashForStandardOutputIsRefused) {
    const std::set<std::string> before = ListFolder(files);
    EXPECT_EQ(split("-"), 3);
    EXPECT_EQ(result.err,
              "kestrova-cli: Splitting into standard output ('-') is not supported." + kWhatToDo);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ListFolder(files), before);
}

struct StandardOutputRow {
    const char* name;
    const char* path;
};

class StandardOutputTest : public SaveToTest,
                           public ::testing::WithParamInterface<StandardOutputRow> {};

// The names of standard output are links in /dev and /proc: with standard output a
// file, each is refused, and nothing is written into /dev or beside the file.
TEST_P(StandardOutputTest, IsRefusedWhereItIsAFile) {
    const std::string to = GetParam().path;
    // A name of the test's own, so that the check of /dev finds no other test's files.
    const std::string name = "save-to-" + std::to_string(::getpid()) + ".bin";
    std::filesystem::rename(files + "src.bin", files + name);
    const std::set<std::string> before = ListFolder(files);
    result = RunProgram(KESTROVA_CLI, {"split", files + name, "--count", "2", "--to", to},
                        dir.path(), Redirects{files + "printed", -1, "", -1});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "kestrova-cli: Save-to path '" + to +
                              "' is a link to a file, not to a folder." + kWhatToDo);
    EXPECT_FALSE(Exists("/dev/" + name + ".0000") || Exists("/dev/" + name + ".sha256"));
    auto after = ListFolder(files);
    EXPECT_EQ(ReadFile(files + "printed"), "");
    after.erase("printed");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Names, StandardOutputTest,
                         ::testing::Values(StandardOutputRow{"DevStdout", "/dev/stdout"},
                                           StandardOutputRow{"DevFd1", "/dev/fd/1"},
                                           StandardOutputRow{"ProcSelfFd1", "/proc/self/fd/1"}),
                         RowName());
