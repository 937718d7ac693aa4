// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Lays out a folder of split files and look-alikes chosen by the input, joins the
// series and compares the outcome with what the rules say: the join takes the
// files from .0000 up to the first missing index, and refuses when .0000 is
// missing or a later index exists after a gap, writing nothing then.
#include "core/join/join_run.h"
#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/support/recording_host.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Each input byte pair names one file: a split file index, or a look-alike name.
std::string nameFor(std::uint8_t kind, std::uint8_t index) {
    const std::string base = "m.bin.";
    switch (kind % 8) {
    case 0: return base + PartIndexText(9990 + index % 11); // near the end of the index range
    case 1: return base + PartIndexText(index) + ".bak";
    case 2: return base + "0" + PartIndexText(index);         // five digits
    case 3: return "other." + PartIndexText(index % 4);
    default: return base + PartIndexText(index % 12);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = FuzzFolder();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry);

    std::set<std::int64_t> indexes; // split files of the series m.bin. that exist
    for (std::size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const std::string name = nameFor(data[i], data[i + 1]);
        std::ofstream(dir + name) << name;
        if (name.size() == 10 && name.starts_with("m.bin.") && name.find_first_not_of("0123456789", 6) == std::string::npos)
            indexes.insert(std::stoll(name.substr(6)));
    }
    std::int64_t firstMissing = 0;
    while (indexes.count(firstMissing)) ++firstMissing;
    const bool gap = !indexes.empty() && *indexes.rbegin() > firstMissing;

    RecordingHost host;
    const std::string output = dir + "joined";
    const JoinOutcome outcome = RunJoin(dir + "m.bin.0003", output, false, SpeedBufferSize("1x"), host);

    if (firstMissing == 0 || gap) {
        check(outcome.result == RunResult::Refused);
        check(!std::filesystem::exists(output));
        return 0;
    }
    check(outcome.result == RunResult::Completed);
    std::string expected;
    for (std::int64_t i = 0; i < firstMissing; ++i) expected += "m.bin." + PartIndexText(i);
    std::ifstream in(output, std::ios::binary);
    const std::string joined((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check(joined == expected);
    check(host.progress.size() == static_cast<std::size_t>(firstMissing));
    return 0;
}
