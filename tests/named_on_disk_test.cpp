// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every file a run writes and then names (split files, the checksum file,
// recovery files, rebuilt split files, the joined file) is on the disk before it
// takes its name, as the system calls themselves show: strace records each
// write, each wait for the disk and each rename of kestrova-cli, and a rename of
// a file the run wrote must come after a wait that began once its last write had
// returned (fdatasync or fsync of that file, or syncfs).
#include "core/series/series_naming.h"
#include "tests/support/cli_runner.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

using namespace kestrova;
using namespace kestrova::testing;
using Args = std::vector<std::string>;

namespace {

// What the trace shows of one file's name (its name within its folder).
struct Rename {
    std::string from, to;
    bool synced; // a wait for the disk began after the file's last write and ended before
};

// The file name within its folder of a path as strace shows it.
std::string entryOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Reads an strace -f -y log. Each call is an event when it returns (a call cut by
// another thread's line returns on its "resumed" line) and, for a wait, also when
// it begins.
std::vector<Rename> renamesIn(const std::string& log) {
    static const std::regex call(R"(^\d+ +(\w+)\((.*)$)"), resumed(R"(^\d+ +<\.\.\. (\w+) resumed>)");
    static const std::regex fdPath(R"(\d+<([^>]*)>)"), quoted(R"re("((?:[^"\\]|\\.)*)")re");
    std::map<std::string, std::size_t> lastWrite; // by file name: when its last write returned
    std::vector<std::pair<std::size_t, std::size_t>> waits; // begin and end, with the file or "" for all
    std::vector<std::string> waitFiles;
    std::map<std::string, std::pair<std::string, std::string>> pending; // by pid: a call cut short
    std::vector<Rename> renames;
    std::ifstream in(log);
    std::string line;
    for (std::size_t at = 0; std::getline(in, line); ++at) {
        std::smatch m;
        std::string name, args;
        const std::string pid = line.substr(0, line.find(' '));
        if (std::regex_search(line, m, resumed)) {
            name = m[1];
            args = pending[pid].second;
        } else if (std::regex_search(line, m, call)) {
            name = m[1];
            args = m[2];
            if (line.ends_with("<unfinished ...>")) {
                pending[pid] = {name, args};
                if (name == "fdatasync" || name == "fsync" || name == "syncfs") {
                    std::smatch f;
                    std::regex_search(args, f, fdPath);
                    waits.emplace_back(at, 0);
                    waitFiles.push_back(name == "syncfs" ? "" : entryOf(f[1]));
                }
                continue;
            }
        } else {
            continue;
        }
        std::vector<std::string> paths;
        for (auto it = std::sregex_iterator(args.begin(), args.end(), fdPath); it != std::sregex_iterator(); ++it)
            paths.push_back((*it)[1]);
        if (name == "fdatasync" || name == "fsync" || name == "syncfs") {
            // Found begun on its "unfinished" line, or begun and ended on this one.
            bool closed = false;
            for (std::size_t i = waits.size(); i-- > 0;)
                if (waits[i].second == 0 && !paths.empty() &&
                    waitFiles[i] == (name == "syncfs" ? "" : entryOf(paths[0]))) {
                    waits[i].second = at;
                    closed = true;
                    break;
                }
            if (!closed && !paths.empty()) {
                waits.emplace_back(at, at);
                waitFiles.push_back(name == "syncfs" ? "" : entryOf(paths[0]));
            }
        } else if (name == "rename" || name == "renameat" || name == "renameat2") {
            std::vector<std::string> names;
            for (auto it = std::sregex_iterator(args.begin(), args.end(), quoted); it != std::sregex_iterator(); ++it)
                names.push_back(entryOf((*it)[1]));
            if (names.size() < 2 || !lastWrite.count(names[0])) continue; // not a file this run wrote
            const std::size_t written = lastWrite[names[0]];
            bool synced = false;
            for (std::size_t i = 0; i < waits.size(); ++i)
                synced |= waits[i].first > written && waits[i].second != 0 && waits[i].second < at &&
                          (waitFiles[i].empty() || waitFiles[i] == names[0]);
            renames.push_back({names[0], names[1], synced});
        } else if (!paths.empty()) {
            // Writes: the file written is the call's last file (copy_file_range's output).
            const std::string target = entryOf(name == "sendfile" ? paths.front() : paths.back());
            lastWrite[target] = at;
        }
    }
    return renames;
}

} // namespace

// Rows of the global namespace, which gtest prints by name (row_name.h).
struct RunRow {
    const char* name;
    Args before;                    // a run that prepares the series, untraced ("" for none)
    std::string damage;             // "missing" or "flipped" split file 1, or ""
    Args run;                       // the traced run
    std::vector<std::string> named; // names it must give files it wrote
};

namespace {

const std::vector<RunRow> kRows = {
    {"Split", {}, "", {"split", "f", "--size", "1M", "--quiet"}, {"f.0000", "f.0001", "f.0002", "f.sha256"}},
    // Enough split files for one wait of the whole file system to cover a group.
    {"SplitIntoMany", {}, "", {"split", "f", "--count", "40", "--quiet"}, {"f.0000", "f.0020", "f.0039"}},
    {"SplitWithRecovery", {}, "", {"split", "f", "--size", "1M", "--recovery", "1", "--quiet"},
     {"f.0000", "f.0002", "f.recovery1", "f.sha256"}},
    {"RepairMissing", {"split", "f", "--size", "1M", "--recovery", "1", "--quiet"}, "missing",
     {"repair", "f.sha256"}, {"f.0001"}},
    {"RepairDamaged", {"split", "f", "--size", "1M", "--recovery", "1", "--quiet"}, "flipped",
     {"repair", "f.sha256"}, {"f.0001"}},
    {"Join", {"split", "f", "--size", "1M", "--quiet"}, "", {"join", "f.0000", "--to", "out", "--quiet"}, {"out"}},
    {"JoinWithDelete", {"split", "f", "--size", "1M", "--quiet"}, "",
     {"join", "f.0000", "--to", "out", "--delete", "--quiet"}, {"out"}},
    {"JoinRebuilding", {"split", "f", "--size", "1M", "--recovery", "1", "--quiet"}, "missing",
     {"join", "f.0000", "--to", "out", "--quiet"}, {"out"}},
};

} // namespace

class NamedOnDiskTest : public ::testing::TestWithParam<RunRow> {
protected:
    TempDir dir;
};

TEST_P(NamedOnDiskTest, EveryFileIsOnTheDiskBeforeItTakesItsName) {
    if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    const RunRow& row = GetParam();
    WriteFile(dir.file("f"), RandomBytes(2500000, 3));
    if (!row.before.empty()) {
        const CliResult prepared = RunProgram(KESTROVA_CLI, row.before, dir.path());
        ASSERT_EQ(prepared.status, 0) << prepared.err;
    }
    if (row.damage == "missing") std::filesystem::remove(dir.file("f.0001"));
    if (row.damage == "flipped") {
        std::string bytes = ReadFile(dir.file("f.0001"));
        bytes[4321] = static_cast<char>(bytes[4321] ^ 1);
        WriteFile(dir.file("f.0001"), bytes);
    }
    const std::string log = dir.file("trace");
    Args traced{"-f", "-y", "-qq", "-o", log, "-e",
                "trace=write,pwrite64,writev,pwritev,pwritev2,copy_file_range,sendfile,ftruncate,fallocate,ioctl,"
                "fdatasync,fsync,syncfs,rename,renameat,renameat2",
                KESTROVA_CLI};
    traced.insert(traced.end(), row.run.begin(), row.run.end());
    const CliResult result = RunProgram("/usr/bin/strace", traced, dir.path());
    if (result.status != 0 && result.err.find("ptrace") != std::string::npos) GTEST_SKIP() << result.err;
    ASSERT_EQ(result.status, 0) << result.err;

    const auto renames = renamesIn(log);
    for (const std::string& name : row.named) {
        bool seen = false;
        for (const Rename& r : renames) seen |= r.to == name;
        EXPECT_TRUE(seen) << "no file this run wrote was renamed to " << name;
    }
    for (const Rename& r : renames) EXPECT_TRUE(r.synced) << r.from << " took the name " << r.to << " unsynced";
}

INSTANTIATE_TEST_SUITE_P(Runs, NamedOnDiskTest, ::testing::ValuesIn(kRows), RowName());
