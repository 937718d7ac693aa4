// kestrova-cli: the engine of Kestrova for scripts and benchmarks.
#include "cli/commands.h"

#include <cstdio>
#include <string>

namespace kestrova {

const char* const kUsage =
    "Usage:\n"
    "  kestrova-cli split SOURCE (--size N{KB|MB|GB} | --count N) [--to SAVE_TO_PATH]\n"
    "                     [--speed 1x|2x|3x|4x|5x]\n"
    "  kestrova-cli join FIRST_SPLIT_FILE [--to OUTPUT] [--delete] [--speed 1x|2x|3x|4x|5x]\n"
    "  kestrova-cli checksum FILE1 FILE2\n"
    "  kestrova-cli verify (SERIES.sha256 | SPLIT_FILE)\n"
    "  kestrova-cli --help\n"
    "\n"
    "split     Splits SOURCE into numbered split files SOURCE.0000, SOURCE.0001, ...\n"
    "          --size   size of one split file, such as 100MB (units KB, MB, GB)\n"
    "          --count  number of split files instead\n"
    "          --to     where to save: the split files go into this path's folder and\n"
    "                   are named after SOURCE (default: SOURCE itself, so beside it)\n"
    "join      Joins the series that FIRST_SPLIT_FILE belongs to, from its file .0000 on.\n"
    "          --to     the joined file (default: FIRST_SPLIT_FILE less its last 5\n"
    "                   characters, so movie.avi.0000 gives movie.avi)\n"
    "          --delete deletes each split file once its bytes are on disk in the\n"
    "                   joined file\n"
    "checksum  Prints the byte-sum checksum of each file, one a line.\n"
    "verify    Checks a series against its checksum file (SERIES.sha256 beside its\n"
    "          split files, found from any split file) without joining it: prints\n"
    "          each split file, and the whole file when it is there, with OK,\n"
    "          FAILED, missing or wrong length. Exits 0 only when all are intact,\n"
    "          1 when one is not or the split did not complete, 3 when the\n"
    "          checksum file is missing or cannot be used.\n"
    "\n"
    "--speed   copy buffer: 1x is 64000 bytes, doubling up to 5x (default 1x).\n"
    "Ctrl-C stops a split or join before its next split file.\n"
    "Use -- before a path that starts with a dash.\n"
    "\n"
    "Exit status:\n"
    "  0  completed\n"
    "  1  a copy failed (unexpected error), a checksum could not be computed, or\n"
    "     verify found a file damaged or missing\n"
    "  2  usage error\n"
    "  3  the inputs were refused (the message says why); nothing was written\n"
    "  4  stopped on request\n"
    "  5  joined, but some split files could not be deleted\n";

int UsageError(const char* problem) {
    std::fprintf(stderr, "kestrova-cli: %s\n%s", problem, kUsage);
    return kExitUsage;
}

} // namespace kestrova

int main(int argc, char** argv) {
    using namespace kestrova;
    if (argc < 2) return UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (command == "split") return SplitCommand(argc - 2, argv + 2);
    if (command == "join") return JoinCommand(argc - 2, argv + 2);
    if (command == "checksum") return ChecksumCommand(argc - 2, argv + 2);
    if (command == "verify") return VerifyCommand(argc - 2, argv + 2);
    return UsageError(("unknown command '" + command + "'").c_str());
}
