// Runs kestrova-cli as a script would, without a shell between, so that any path
// reaches it exactly as given.
#pragma once

#include <string>
#include <vector>

namespace kestrova::testing {

struct CliResult {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `args` in `folder`, standard input empty, and collects its
// output through files in `folder`.
CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& folder);

} // namespace kestrova::testing
