#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/console_host.h"
#include "core/split_planning.h"
#include "core/split_run.h"

#include <cstdio>

namespace kestrova {

// "100MB" gives the size text "100" and the unit text "MB".
static void splitSizeAndUnit(const std::string& size, SplitInputs& in) {
    const auto unitAt = size.find_last_of("0123456789. ") + 1;
    in.SizeText = size.substr(0, unitAt);
    in.UnitText = size.substr(unitAt);
}

int SplitCommand(int argc, char** argv) {
    Arguments args;
    if (auto problem = ParseArguments(argc, argv, {"size", "count", "to", "speed"}, {}, args); !problem.empty())
        return UsageError(problem.c_str());
    if (args.positional.size() != 1) return UsageError("split needs exactly one SOURCE");
    const bool bySize = args.has("size");
    if (bySize == args.has("count")) return UsageError("give either --size or --count");
    const std::int32_t bufferSize = SpeedBufferSize(args.value("speed", "1x"));
    if (bufferSize == 0) return UsageError("unknown speed; use 1x, 2x, 3x, 4x or 5x");

    SplitInputs in;
    in.SourcePath = WithFolder(args.positional[0]);
    in.SaveToPath = WithFolder(args.value("to", in.SourcePath));
    in.Mode = bySize ? SplitMode::BySize : SplitMode::ByCount;
    if (bySize) {
        splitSizeAndUnit(args.value("size", ""), in);
        if (in.UnitText != "KB" && in.UnitText != "MB" && in.UnitText != "GB")
            return UsageError("--size needs a unit: KB, MB or GB (such as 100MB)");
    } else {
        in.CountText = args.value("count", "");
    }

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
    return host.Finish(RunSplit(plan, bufferSize, host));
}

} // namespace kestrova
