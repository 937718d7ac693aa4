// kestrova-cli: the split engine for scripts and benchmarks.
#include "cli/console_host.h"
#include "core/block_copy.h"
#include "core/split_planning.h"
#include "core/split_run.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

const char* const kUsage =
    "Usage:\n"
    "  kestrova-cli split SOURCE (--size N{KB|MB|GB} | --count N) [--to SAVE_TO_PATH]\n"
    "                     [--speed 1x|2x|3x|4x|5x]\n"
    "  kestrova-cli --help\n"
    "\n"
    "split   Splits SOURCE into numbered split files SOURCE.0000, SOURCE.0001, ...\n"
    "        --size   size of one split file, such as 100MB (units KB, MB, GB)\n"
    "        --count  number of split files instead\n"
    "        --to     where to save: the split files go into this path's folder and are\n"
    "                 named after SOURCE (default: SOURCE itself, so beside it)\n"
    "        --speed  copy buffer: 1x is 64000 bytes, doubling up to 5x (default 1x)\n"
    "        Ctrl-C stops the split before the next split file.\n"
    "\n"
    "Use -- before a path that starts with a dash.\n"
    "\n"
    "Exit status:\n"
    "  0  completed\n"
    "  1  a copy failed (unexpected error)\n"
    "  2  usage error\n"
    "  3  the inputs were refused (the message says why); nothing was written\n"
    "  4  stopped on request\n";

int usageError(const std::string& problem) {
    std::fprintf(stderr, "kestrova-cli: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

// Options that take a value, and positional arguments, as given.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// Parses "--name value" pairs among positional arguments. Returns an error text,
// or "" when the arguments are well formed.
std::string parseArguments(int argc, char** argv, const std::vector<std::string>& known, Arguments& out) {
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            out.positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else {
            const std::string name = arg.substr(2);
            bool isKnown = false;
            for (const auto& k : known) isKnown = isKnown || k == name;
            if (!isKnown) return "unknown option " + arg;
            if (i + 1 >= argc) return "option " + arg + " needs a value";
            if (out.options.count(name)) return "option " + arg + " given twice";
            out.options[name] = argv[++i];
        }
    }
    return "";
}

std::string optionOr(const Arguments& args, const std::string& name, const std::string& fallback) {
    auto it = args.options.find(name);
    return it == args.options.end() ? fallback : it->second;
}

// The engine names split files after a path's folder part; a bare name typed on a
// command line means the current folder.
std::string withFolder(const std::string& path) {
    return path.find('/') == std::string::npos && path.find('\\') == std::string::npos ? "./" + path : path;
}

int split(int argc, char** argv) {
    Arguments args;
    if (auto problem = parseArguments(argc, argv, {"size", "count", "to", "speed"}, args); !problem.empty())
        return usageError(problem);
    if (args.positional.size() != 1) return usageError("split needs exactly one SOURCE");
    const bool bySize = args.options.count("size") != 0;
    if (bySize == (args.options.count("count") != 0)) return usageError("give either --size or --count");

    SplitInputs in;
    in.SourcePath = withFolder(args.positional[0]);
    in.SaveToPath = withFolder(optionOr(args, "to", in.SourcePath));
    in.Mode = bySize ? SplitMode::BySize : SplitMode::ByCount;
    if (bySize) {
        const std::string size = args.options["size"];
        const auto unitAt = size.find_last_of("0123456789. ") + 1;
        in.SizeText = size.substr(0, unitAt);
        in.UnitText = size.substr(unitAt);
        if (in.UnitText != "KB" && in.UnitText != "MB" && in.UnitText != "GB")
            return usageError("--size needs a unit: KB, MB or GB (such as 100MB)");
    } else {
        in.CountText = args.options["count"];
    }
    const std::string speed = optionOr(args, "speed", "1x");
    const auto bufferSize = SpeedBufferSize(speed);
    if (bufferSize == 0) return usageError("unknown speed '" + speed + "'; use 1x, 2x, 3x, 4x or 5x");

    SplitPlan plan;
    const PlanOutcome outcome = PlanSplit(in, plan);
    if (!outcome.ok()) {
        std::fprintf(stderr, "%s\n", outcome.Message.c_str());
        return kExitRefused;
    }
    for (std::size_t i = 0; i < outcome.Summary.size(); ++i)
        std::printf("%-23s %s\n", kSplitSummaryLabels[i], outcome.Summary[i].c_str());
    std::fflush(stdout);

    ConsoleHost host;
    RunSplit(plan, in.SourcePath, bufferSize, host);
    return host.lastMessage() == kSplitCompleteMessage ? kExitDone : kExitStopped;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (command == "split") return split(argc - 2, argv + 2);
    return usageError("unknown command '" + command + "'");
}
