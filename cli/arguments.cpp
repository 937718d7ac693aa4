// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/arguments.h"

#include <getopt.h>

namespace kestrova {

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

namespace {

// getopt_long's answer for a word that is no option, with "-" leading the
// option letters: paths are collected in order wherever they stand, even where
// POSIXLY_CORRECT would otherwise end the options at the first path.
constexpr int kPath = 1;
// Answers above the characters getopt uses for itself.
constexpr int kFirstOption = 256;

} // namespace

std::optional<std::string>
ParseCommandLine(int argc, char** argv, const std::vector<OptionSpec>& options, CommandLine& out) {
    std::vector<option> table;
    std::string letters = "-";
    for (std::size_t i = 0; i < options.size(); ++i) {
        table.push_back({options[i].name, options[i].takesValue ? required_argument : no_argument,
                         nullptr, kFirstOption + static_cast<int>(i)});
        if (options[i].letter) letters += std::string(1, options[i].letter) + (options[i].takesValue ? ":" : "");
    }
    table.push_back({nullptr, 0, nullptr, 0});

    // getopt_long keeps its place in globals; 0 makes glibc start afresh.
    optind = 0;
    opterr = 1;
    for (;;) {
        int found = getopt_long(argc, argv, letters.c_str(), table.data(), nullptr);
        if (found == -1) break;
        for (std::size_t i = 0; i < options.size(); ++i)
            if (found > 0 && found < kFirstOption && options[i].letter == found) found = kFirstOption + static_cast<int>(i);
        if (found == kPath) {
            out.positional.emplace_back(optarg);
            continue;
        }
        if (found < kFirstOption || found >= kFirstOption + static_cast<int>(options.size()))
            return std::string();
        const OptionSpec& spec = options[static_cast<std::size_t>(found - kFirstOption)];
        if (out.has(spec.name))
            return "option '--" + std::string(spec.name) + "' may be given only once";
        if (spec.takesValue)
            out.values[spec.name] = optarg;
        else
            out.flags.insert(spec.name);
    }
    for (int i = optind; i < argc; ++i)
        out.positional.emplace_back(argv[i]);
    return std::nullopt;
}

} // namespace kestrova
