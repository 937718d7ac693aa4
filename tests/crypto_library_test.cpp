// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libcrypto is loaded only when a SHA-256 or MD5 digest is first made: a system
// whose libcrypto cannot be loaded still starts the program and sums bytes, and
// a split there fails with a message that names the library, before it writes
// anything. The loader is pointed at a folder whose libcrypto is no library.
#include "tests/support/cli_runner.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <openssl/opensslv.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kestrova::testing;

namespace {

#define KESTROVA_TEXT(x) #x
#define KESTROVA_NAME(major) "libcrypto.so." KESTROVA_TEXT(major)
const std::string kLibrary = KESTROVA_NAME(OPENSSL_VERSION_MAJOR);

class BrokenCryptoTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string libraries = dir.file("lib/");
    std::string source = dir.file("movie.avi");

    void SetUp() override {
        std::filesystem::create_directory(libraries);
        WriteFile(libraries + kLibrary, "not a library");
        WriteFile(source, RandomBytes(5000, 41));
    }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"LD_LIBRARY_PATH=" + libraries, KESTROVA_CLI});
        return RunProgram("/usr/bin/env", args, dir.path());
    }
};

} // namespace

TEST_F(BrokenCryptoTest, ChecksumNeverLoadsIt) {
    WriteFile(dir.file("b"), std::string(10, '\x01'));
    const CliResult result = cli({"checksum", dir.file("b"), dir.file("b")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "10\n10\n");
}

struct CommandRow {
    const char* name;
    std::vector<std::string> args; // after the program; "F/" is the test's folder
};

class NeedsCryptoTest : public BrokenCryptoTest, public ::testing::WithParamInterface<CommandRow> {};

// Refused (exit 3) with the library's name, before anything is written.
TEST_P(NeedsCryptoTest, SaysWhichLibraryItNeedsAndWritesNothing) {
    std::filesystem::create_directory(dir.file("out"));
    WriteFile(dir.file("out/movie.avi.0000"), "0000");
    WriteFile(dir.file("out/movie.avi.0001"), "0001");
    std::vector<std::string> args;
    for (std::string arg : GetParam().args) args.push_back(arg.starts_with("F/") ? dir.file(arg.substr(2)) : arg);
    const auto before = ListFolder(dir.path());
    const auto outBefore = ListFolder(dir.file("out/"));
    const CliResult result = cli(args);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.err.find("cannot load " + kLibrary + " (OpenSSL), needed for SHA-256 and MD5"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ListFolder(dir.path()), before);
    EXPECT_EQ(ListFolder(dir.file("out/")), outBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NeedsCryptoTest,
    ::testing::Values(CommandRow{"Split", {"split", "F/movie.avi", "--count", "2", "--to", "F/out/"}},
                      CommandRow{"Join", {"join", "F/out/movie.avi.0000", "--to", "F/joined"}},
                      CommandRow{"Verify", {"verify", "F/out/movie.avi.0000"}}),
    RowName());
