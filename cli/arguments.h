// The command line of kestrova-cli: positional arguments and "--name value" options.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrova {

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options; // value options by name, without "--"
    std::set<std::string> flags;                // flags given, without "--"

    bool has(const std::string& option) const { return options.count(option) != 0; }
    std::string value(const std::string& option, const std::string& fallback) const;
};

// Parses argv; "--" ends the options, so that later arguments starting with a dash
// are paths. Returns an error text, or "" when the arguments are well formed.
std::string ParseArguments(int argc, char** argv, const std::set<std::string>& valueOptions,
                           const std::set<std::string>& flagOptions, Arguments& out);

// A path as the engine expects it: a bare name typed on a command line means the
// current folder, and the engine needs a folder part.
std::string WithFolder(const std::string& path);

} // namespace kestrova
