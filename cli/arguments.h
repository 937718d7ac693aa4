// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The words after a command's name, read the way GNU tools read them: through
// getopt_long, so "--name value", "--name=value", unambiguous abbreviations,
// options before or after the paths, and "--" before paths that start with a dash.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrova {

struct OptionSpec {
    const char* name; // without "--"
    bool takesValue;  // false for a flag such as --delete
    char letter = 0;  // its one-letter form (-f), if it has one
};

struct CommandLine {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values; // value options given, by name
    std::set<std::string> flags;               // flags given, by name

    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
    std::string value(const std::string& name, const std::string& fallback) const;
};

// Reads argv[1..argc-1] against `options`; argv[0] names the program in getopt's
// messages. Returns nothing when the words are well formed; otherwise the
// problem, which is "" when getopt has already printed it on standard error
// (an unknown, ambiguous or incomplete option). An option given twice is a
// problem, since one of its values would be ignored.
std::optional<std::string>
ParseCommandLine(int argc, char** argv, const std::vector<OptionSpec>& options, CommandLine& out);

} // namespace kestrova
