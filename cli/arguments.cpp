#include "cli/arguments.h"

namespace kestrova {

std::string Arguments::value(const std::string& option, const std::string& fallback) const {
    auto it = options.find(option);
    return it == options.end() ? fallback : it->second;
}

std::string ParseArguments(int argc, char** argv, const std::set<std::string>& valueOptions,
                           const std::set<std::string>& flagOptions, Arguments& out) {
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            out.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string name = arg.substr(2);
        if (flagOptions.count(name)) {
            out.flags.insert(name);
        } else if (!valueOptions.count(name)) {
            return "unknown option " + arg;
        } else if (i + 1 >= argc) {
            return "option " + arg + " needs a value";
        } else if (out.has(name)) {
            return "option " + arg + " given twice";
        } else {
            out.options[name] = argv[++i];
        }
    }
    return "";
}

std::string WithFolder(const std::string& path) {
    return path.find_first_of("/\\") == std::string::npos ? "./" + path : path;
}

} // namespace kestrova
