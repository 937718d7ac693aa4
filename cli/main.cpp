// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kestrova-cli: the engine of Kestrova for scripts and benchmarks.
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/signals.h"
#include "core/platform/version_text.h"

#include <cstring>
#include <string>
#include <vector>

namespace kestrova {

namespace {

// Picks the command named by the first word, checks its command line against a table and returns
// an exit status to the shell. main calls run, which answers the program's own options or looks
// the command up; runCommand then parses the remaining words, answers --help, checks the number of
// paths and calls the command's function. The status travels back as a return value to main, which
// hands it to FinishOutput for the last flush, where it may still change. UsageError and Refuse,
// which the commands use too, print a problem and give the status that goes with it.
const char* const kHelp =
    "Usage:\n"
    "  kestrova-cli split SOURCE (--size SIZE | --count N) [--to FOLDER_OR_PATH]\n"
    "                     [--speed 1x|2x|3x|4x|5x] [--numbering 0000|001]\n"
    "                     [--recovery N] [--quiet]\n"
    "  kestrova-cli join FIRST_SPLIT_FILE [--to OUTPUT] [--delete] [--force]\n"
    "                    [--speed 1x|2x|3x|4x|5x] [--quiet]\n"
    "  kestrova-cli checksum FILE1 FILE2\n"
    "  kestrova-cli verify (SERIES.sha256 | SERIES.md5 | SERIES.crc | SPLIT_FILE)\n"
    "  kestrova-cli repair (SERIES.sha256 | SPLIT_FILE) [--recovery N]\n"
    "  kestrova-cli --help | --version\n"
    "\n"
    "split     Splits SOURCE into numbered split files SOURCE.0000, SOURCE.0001, ...\n"
    "          --size   size of one split file: a whole number and a unit, K, M or G,\n"
    "                   also written KB or KiB, in any case (1K = 1024 bytes): 100MB;\n"
    "                   blanks may come before it, nothing after it\n"
    "          --count  number of split files instead\n"
    "          --numbering 001  names them SOURCE.001, SOURCE.002, ... as archivers\n"
    "                   and file managers do (default 0000)\n"
    "          --to     an existing folder to put them into, or a path in the folder\n"
    "                   to use (default: beside SOURCE); they are named after SOURCE\n"
    "          --recovery  also writes N (1 to 16) recovery files, SOURCE.recovery1,\n"
    "                   ..., from which any N damaged or missing split files can be\n"
    "                   rebuilt (see repair); the checksum file lists them\n"
    "join      Joins the series of FIRST_SPLIT_FILE (any of its split files, numbered\n"
    "          .0000, .0001, ... or .001, .002, ...) from its first file on, checked\n"
    "          against the series' .sha256, .md5 or .crc file when there is one.\n"
    "          --to     the joined file, or an existing folder to put it into\n"
    "                   (default: FIRST_SPLIT_FILE less its index, so movie.avi.0000\n"
    "                   gives movie.avi)\n"
    "          --delete deletes each split file once its bytes are on disk in the\n"
    "                   joined file\n"
    "          --force, -f  replaces a file of the joined file's name that holds\n"
    "                   other bytes; without it the join refuses (a link is never\n"
    "                   replaced)\n"
    "checksum  Prints the byte-sum checksum of each file, one a line.\n"
    "verify    Checks a series against its check file (SERIES.sha256, .md5 or .crc\n"
    "          beside its split files, found from any split file as join finds it)\n"
    "          without joining it: prints each split file, and the whole file when\n"
    "          it is there, with OK, FAILED, missing, not listed, wrong length or\n"
    "          held in NAME.partial (by a stopped join --delete, which goes on);\n"
    "          then its recovery files, and whether each damaged split file can be\n"
    "          rebuilt from them.\n"
    "repair    Rebuilds the series' missing and damaged split files from its recovery\n"
    "          files (SERIES.recovery1, ...), each checked before it takes its name;\n"
    "          a damaged one is kept as NAME.NNNN.damaged.\n"
    "          --recovery  then writes N (1 to 16) recovery files for the series,\n"
    "                   replacing any it had\n"
    "\n"
    "--speed   copy buffer: 1x is 64000 bytes, doubling up to 5x, in either case\n"
    "          (default 1x).\n"
    "--quiet   no progress on standard error.\n"
    "Options may be abbreviated and written --name=value. Use -- before a path that\n"
    "starts with a dash. Ctrl-C or SIGTERM stops a split or join within a second,\n"
    "keeping the split files written whole; a second one ends it at once.\n"
    "\n"
    "Exit status:\n"
    "  0  completed\n"
    "  1  a copy failed (unexpected error), the file to split changed while it was\n"
    "     split, its recovery files could not be written, a checksum could not be\n"
    "     computed, a split file or the joined file does not match the series'\n"
    "     checksum file, verify found a file damaged or missing, repair could not\n"
    "     rebuild the damaged split files or found a recovery file damaged, missing\n"
    "     or a link, or the output could not be written\n"
    "  2  usage error\n"
    "  3  the inputs were refused (the message says why); nothing was written\n"
    "  4  stopped on request\n"
    "  5  joined, but some split files, recovery files or the checksum file could\n"
    "     not be deleted\n";

// One row of the command table. runCommand applies the options and the path count before it calls
// the function, so the function can rely on both. The path count is exact, not an upper limit.
struct Command {
    const char* name;
    std::vector<OptionSpec> options; // --help comes with every command
    std::size_t paths;               // how many paths it takes
    const char* pathsProblem;        // the usage problem when another number is given
    int (*run)(const CommandLine&);
};

// The table is built on the first call and kept until the program ends, so the references run
// takes from it stay valid. An option is written as its name, whether it takes a value, and a
// letter if it has one: force with 'f' accepts both --force and -f. A new command needs its row
// here and its own text in kHelp, which is not derived from the table.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"split",
         {{"size", true}, {"count", true}, {"to", true}, {"speed", true}, {"numbering", true}, {"recovery", true},
          {"quiet", false}},
         1,
         "split takes one SOURCE",
         SplitCommand},
        {"join",
         {{"to", true}, {"delete", false}, {"speed", true}, {"quiet", false}, {"force", false, 'f'}},
         1,
         "join takes one FIRST_SPLIT_FILE",
         JoinCommand},
        {"checksum", {}, 2, "checksum takes two files", ChecksumCommand},
        {"verify", {}, 1, "verify takes one checksum file or split file", VerifyCommand},
        {"repair", {{"recovery", true}}, 1, "repair takes one checksum file or split file", RepairCommand},
    };
    return table;
}

// Here argv starts at the first word after the command's name, and argc counts from there.
// ParseCommandLine expects a program name in front, so words puts one back.
int runCommand(const Command& command, int argc, char** argv) {
    // getopt names the program by argv[0] in its messages.
    std::vector<char*> words{const_cast<char*>("kestrova-cli")};
    words.insert(words.end(), argv, argv + argc);
    // A copy, because the table is shared and must not gain a help entry of its own.
    std::vector<OptionSpec> options = command.options;
    options.push_back({"help", false});

    CommandLine line;
    // The whole line is parsed before --help is looked at, so an unknown option beside --help is
    // still a usage error.
    if (auto problem =
            ParseCommandLine(static_cast<int>(words.size()), words.data(), options, line))
        return UsageError(*problem);
    if (line.flags.count("help")) {
        Print(Stream::Out, kHelp);
        return kExitDone;
    }
    // Comes after the help check, so that "join --help" needs no path. It must come before the
    // call: ChecksumCommand, for one, reads positional[0] and positional[1] without looking at the
    // size.
    if (line.positional.size() != command.paths) return UsageError(command.pathsProblem);
    return command.run(line);
}

// The first word decides everything, so its absence is dealt with before argv[1] is read. The
// program's own options are tried before the command names, and what matches neither is a usage
// error.
int run(int argc, char** argv) {
    if (argc < 2) return UsageError("no command given");
    const std::string first = argv[1];
    CommandLine own;
    // The parser is given this one word alone, so words after it are ignored: "kestrova-cli
    // --version extra" prints the version. For any other first word, own stays empty.
    if (first.starts_with("--")) {
        // The program's own options, abbreviated (--vers, --he) as a command's may be.
        char* words[] = {const_cast<char*>("kestrova-cli"), argv[1]};
        if (auto problem = ParseCommandLine(2, words, {{"help", false}, {"version", false}}, own))
            return UsageError(*problem);
    }
    // The forms -h and help are compared as plain words, since they never reach the parser above.
    if (own.has("help") || first == "-h" || first == "help") {
        Print(Stream::Out, kHelp);
        return kExitDone;
    }
    if (own.has("version")) {
        Print(Stream::Out, "kestrova-cli (Kestrova) " KESTROVA_VERSION "\n");
        Print(Stream::Out, kCopyrightLines);
        return kExitDone;
    }
    // A command's name must match in full; unlike options, it cannot be abbreviated. For
    // "kestrova-cli checksum a b" argc is 4, and the 2 words a and b are passed on.
    for (const Command& command : commands())
        if (first == command.name) return runCommand(command, argc - 2, argv + 2);
    // Reached by a word such as -x, and also by a bare --, which the parser accepts without
    // setting any option.
    if (first.starts_with("-")) return UsageError("unrecognized option '" + first + "'");
    return UsageError("unknown command '" + first + "'");
}

} // namespace

// Both lines go to standard error, so a script that reads standard output gets none of this.
int UsageError(const std::string& problem) {
    if (!problem.empty()) Print(Stream::Err, "kestrova-cli: " + problem + "\n");
    Print(Stream::Err, "Try 'kestrova-cli --help' for more information.\n");
    return kExitUsage;
}

// Gives back the status so that a command can print and leave in one statement, as JoinCommand
// does.
int Refuse(const std::string& file, const std::string& message) {
    PrintDiagnostic(file, message);
    return kExitRefused;
}

} // namespace kestrova

int main(int argc, char** argv) {
    // Has to precede the first output. By default a write to a closed pipe ends the process with
    // SIGPIPE, and FinishOutput would never get to see EPIPE.
    kestrova::IgnoreBrokenPipes();
    // A command that completed can still end with kExitFailed here, for example when its buffered
    // output does not fit on a full disk.
    return kestrova::FinishOutput(kestrova::run(argc, argv));
}
