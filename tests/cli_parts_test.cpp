// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pieces kestrova-cli is made of, each on its own: the option reader, the
// size units, the paths and the terminal's progress line.
#include "cli/arguments.h"
#include "cli/console_host.h"
#include "cli/output.h"
#include "cli/paths.h"
#include "cli/progress_meter.h"
#include "cli/split_options.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <variant>

using namespace kestrova;
using Words = std::vector<std::string>;

namespace {

// The flag beside each name says whether the option takes a value: --delete takes none, so
// "--delete=yes" is refused. The four names start with four different letters, so an abbreviation
// as short as --t still fits one option only.
const std::vector<OptionSpec> kSplitOptions = {
    {"size", true}, {"count", true}, {"to", true}, {"delete", false}};

// Reads the words as the command line after a command's name.
std::optional<std::string> parse(Words words, CommandLine& line) {
    // The words are a copy, so the caller's list stays as it was. The program's name has to go in
    // before the pointers are taken, because inserting into the vector may move its strings and
    // leave earlier pointers dangling.
    words.insert(words.begin(), "kestrova-cli");
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    // The closing null stands where main's argv has one and is not counted: for {"src", "--count",
    // "3"} the parser gets a count of 4 and five pointers.
    argv.push_back(nullptr);
    // The pointers lead into the local words, which live until this call has returned.
    return ParseCommandLine(static_cast<int>(words.size()), argv.data(), kSplitOptions, line);
}

} // namespace

TEST(CommandLineTest, ReadsValuesInEveryUsualSpelling) {
    // Four orders and spellings of one command line: value as the next word, value after an equals
    // sign, names cut short, and a "--" that ends the options without becoming a path itself.
    for (const Words& words : std::vector<Words>{{"src", "--count", "3", "--to", "out"},
                                                 {"--count=3", "src", "--to=out"},
                                                 {"--cou", "3", "--t=out", "src"},
                                                 {"--to", "out", "--count=3", "--", "src"}}) {
        CommandLine line;
        // No value in the result means that nothing was wrong; a refusal is a string, possibly an
        // empty one.
        EXPECT_EQ(parse(words, line), std::nullopt) << ::testing::PrintToString(words);
        EXPECT_EQ(line.positional, Words{"src"}) << ::testing::PrintToString(words);
        EXPECT_EQ(line.value("count", ""), "3");
        EXPECT_EQ(line.value("to", ""), "out");
        EXPECT_FALSE(line.has("delete"));
    }
}

// A script's environment must not change what its command line means.
TEST(CommandLineTest, ReadsOptionsAfterPathsEvenWherePosixWouldStop) {
    ::setenv("POSIXLY_CORRECT", "1", 1);
    CommandLine line;
    // With POSIXLY_CORRECT set, getopt by default stops at the first word that is no option, which
    // would leave "--count" and "3" among the paths. The variable is removed before the checks so
    // that later tests in this process don't inherit it.
    const auto problem = parse({"src", "--count", "3", "dst"}, line);
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(problem, std::nullopt);
    EXPECT_EQ(line.positional, (Words{"src", "dst"}));
    EXPECT_EQ(line.value("count", ""), "3");
}

TEST(CommandLineTest, KeepsDashedPathsAfterTheEndOfOptionsAndEmptyValues) {
    CommandLine line;
    // After "--" even "-movie.avi" and "--count" are plain paths. The empty word after --to is its
    // value and not a missing one.
    EXPECT_EQ(parse({"--delete", "--to", "", "--", "-movie.avi", "--count"}, line), std::nullopt);
    EXPECT_EQ(line.positional, (Words{"-movie.avi", "--count"}));
    EXPECT_TRUE(line.has("delete"));
    EXPECT_TRUE(line.has("to"));
    // An option given with an empty value differs from one not given: the fallback is for the
    // second case only, so a caller can still refuse an empty path.
    EXPECT_EQ(line.value("to", "fallback"), "");
}

TEST(CommandLineTest, RefusesWhatWouldBeIgnoredOrGuessed) {
    struct Row {
        Words words;
        std::string problem; // "" when getopt prints it itself
    };
    // A repeated option is refused even with the same value, and an abbreviation counts as the
    // option it stands for: "--count=2 --cou 2" is reported under the full name '--count'.
    for (const Row& row : std::vector<Row>{
             {{"--count", "2", "--count", "3"}, "option '--count' may be given only once"},
             {{"--count=2", "--cou", "2"}, "option '--count' may be given only once"},
             {{"--delete", "--delete"}, "option '--delete' may be given only once"},
             {{"--colour", "red"}, ""},
             {{"src", "--count"}, ""},
             {{"--delete=yes"}, ""},
             {{"-x"}, ""}}) {
        CommandLine line;
        // An empty string in the optional is still a refusal and is unequal to nullopt, so the
        // last four rows do check that the words were turned down.
        EXPECT_EQ(parse(row.words, line), row.problem) << ::testing::PrintToString(row.words);
    }
}

TEST(SizeOptionTest, TakesEveryUsualSpellingOfTheBinaryUnits) {
    struct Row {
        const char* text;
        const char* number;
        const char* unit;
    };
    // The unit comes back as KB, MB or GB whatever its spelling, while the digits are kept as
    // text: "0010K" gives the number "0010", with its zeros.
    for (const Row& row :
         {Row{"1KB", "1", "KB"}, Row{"1kb", "1", "KB"}, Row{"1K", "1", "KB"}, Row{"1k", "1", "KB"},
          Row{"1KiB", "1", "KB"}, Row{"1kib", "1", "KB"}, Row{"100MB", "100", "MB"},
          Row{"3m", "3", "MB"}, Row{"2MiB", "2", "MB"}, Row{"1g", "1", "GB"}, Row{"1mB", "1", "MB"},
          // As split -b: white space before the number is skipped.
          Row{" 7GiB", "7", "GB"}, Row{"\t 1M", "1", "MB"}, Row{"0010K", "0010", "KB"}}) {
        const auto size = ReadSizeOption(row.text);
        // ReadSizeOption gives either the parsed size or the text of the refusal. The refusal is
        // fetched only when the assertion fails, as std::get throws if the variant holds the other
        // type.
        ASSERT_TRUE(std::holds_alternative<SizeOption>(size))
            << row.text << ": " << std::get<std::string>(size);
        EXPECT_EQ(std::get<SizeOption>(size).number, row.number) << row.text;
        EXPECT_EQ(std::get<SizeOption>(size).unit, row.unit) << row.text;
    }
}

// Every text that is no size is refused, with split planning's text where one fits.
TEST(SizeOptionTest, RefusesAllElseSayingWhy) {
    const std::string wholeNumber =
        "Give it as a whole number and a unit, K, M or G (or KB, KiB, ...), such as 100MB.";
    struct Row {
        const char* text;
        std::string why;
    };
    // The rows also fix which reason wins when several apply. "0" has no unit either but is
    // reported as zero, "KB" counts as no size entered, and only a nonzero whole number with a
    // wrong or missing unit, such as "100", gets the long text.
    for (const Row& row :
         {Row{"1.5KB", "Only integer values allowed for split size."},
          Row{"1,5M", "Only integer values allowed for split size."},
          Row{".5G", "Only integer values allowed for split size."},
          Row{"0K", "Split size can not be zero."}, Row{"000MB", "Split size can not be zero."},
          Row{"0", "Split size can not be zero."}, Row{"", "Enter size of one split file."},
          Row{"  ", "Enter size of one split file."}, Row{"KB", "Enter size of one split file."},
          // As split -b: nothing may follow the unit, nor come between.
          Row{"1M ", wholeNumber}, Row{"1 M", wholeNumber}, Row{"7 GiB", wholeNumber},
          Row{"1TB", wholeNumber}, Row{"100", wholeNumber}, Row{"1B", wholeNumber},
          Row{"1KBB", wholeNumber}, Row{"1Kb2", wholeNumber}, Row{"1kilo", wholeNumber},
          Row{"1GiBs", wholeNumber}, Row{"-1M", wholeNumber}, Row{"+1M", wholeNumber},
          Row{"1e3K", wholeNumber}}) {
        const auto size = ReadSizeOption(row.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(size)) << row.text;
        EXPECT_EQ(std::get<std::string>(size), row.why) << row.text;
    }
}

TEST(SpeedOptionTest, TakesTheFiveSpeedsInEitherCase) {
    EXPECT_EQ(SpeedOption("1x"), 64000);
    EXPECT_EQ(SpeedOption("2X"), 128000);
    EXPECT_EQ(SpeedOption("5X"), 1024000);
    // Zero is the answer for a text that is no speed. Blanks are not skipped here, unlike those
    // before a size: " 2x" is refused while " 7GiB" is taken.
    for (const char* text : {"", "6x", "x", "2", " 2x", "2x ", "2xx"})
        EXPECT_EQ(SpeedOption(text), 0) << text;
}

TEST(SizeOptionTest, CountsTooLongForANumberAreRefusedWithoutRawValues) {
    // A number of 400 nines is beyond the largest double, about 1.8e308, and would turn into
    // infinity if it were converted.
    const std::string huge(400, '9');
    const auto refusal = CountBeyondReach(huge);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, "A split can make at most 10000 split files; this one would make far more. "
                        "Enter a larger split size or a smaller number of split files.");
    // Blanks around the digits don't hide the length: these are 16 digits and refused, while the
    // 15 nines below are let through.
    EXPECT_TRUE(CountBeyondReach(" 1234567890123456 ").has_value());
    // Left to split planning, whose messages can name these exactly.
    for (const std::string text :
         {"3", "999999999999999", "0000000000000000000003", "1.5", "", "12345678901234567x"})
        EXPECT_EQ(CountBeyondReach(text), std::nullopt) << text;
}

TEST(PathsTest, ABareNameIsInTheCurrentFolder) {
    // Only a name without a slash gets "./" in front. An empty name stays empty, so that it can
    // still be recognised as missing further on.
    EXPECT_EQ(WithFolder("movie.avi"), "./movie.avi");
    EXPECT_EQ(WithFolder("a/movie.avi"), "a/movie.avi");
    EXPECT_EQ(WithFolder("/movie.avi"), "/movie.avi");
    EXPECT_EQ(WithFolder(""), "");
}

TEST(PathsTest, AnExistingFolderMeansIntoIt) {
    kestrova::testing::TempDir dir;
    std::filesystem::create_directory(dir.file("out"));
    // An existing folder receives the source's bare name, with or without a slash at its end.
    // "out/x" does not exist, so it is taken as the path itself.
    EXPECT_EQ(SplitSaveTo(dir.file("out"), "/data/movie.avi"), dir.file("out/movie.avi"));
    EXPECT_EQ(SplitSaveTo(dir.file("out/"), "movie.avi"), dir.file("out/movie.avi"));
    EXPECT_EQ(SplitSaveTo(dir.file("out/x"), "movie.avi"), dir.file("out/x"));
    EXPECT_EQ(SplitSaveTo("x", "movie.avi"), "./x");
    EXPECT_EQ(SplitSaveTo("", "movie.avi"), "");
    // A join into a folder drops the index from the split file's name: "movie.avi.0000" becomes
    // "movie.avi". A path that is no existing folder is used as given.
    EXPECT_EQ(JoinOutput("/data/movie.avi.0000", dir.file("out")), dir.file("out/movie.avi"));
    EXPECT_EQ(JoinOutput("./movie.avi.0000", dir.file("out/")), dir.file("out/movie.avi"));
    EXPECT_EQ(JoinOutput("/data/movie.avi.0000", dir.file("out/joined")), dir.file("out/joined"));
    EXPECT_EQ(JoinOutput("/data/movie.avi.0000", "joined"), "./joined");
}

TEST(PathsTest, MessagesShowBareNamesAsTyped) {
    // With false, "./" is removed where it directly follows a quote and no other slash comes
    // before the closing quote. So './sub/x' and the unquoted ./y stay as they are; with true the
    // text is returned unchanged.
    EXPECT_EQ(AsTyped("File './x' not found or some unexpected error.", false),
              "File 'x' not found or some unexpected error.");
    EXPECT_EQ(AsTyped("'./a.0003' exists after a gap before './a.0002'.", false),
              "'a.0003' exists after a gap before 'a.0002'.");
    EXPECT_EQ(AsTyped("File './sub/x' and './' and ./y", false), "File './sub/x' and '' and ./y");
    EXPECT_EQ(AsTyped("File './x' not found", true), "File './x' not found");
}

namespace {

using Clock = ProgressMeter::Clock;
constexpr std::int64_t kMiB = 1024 * 1024;

// Progress through a run of 25 MiB files, where the place in the current file follows from the
// run's total: 60 MiB done is 10 MiB into a file. At the exact end of a file it reads 0 of the
// next one, not 25.
ByteProgress bytes(std::int64_t runDone, std::int64_t runLength) {
    return ByteProgress{runDone % (25 * kMiB), 25 * kMiB, runDone, runLength};
}

} // namespace

TEST(ProgressMeterTest, ShowsFileBytesRateAndTimeLeft) {
    const Clock::time_point t0{};
    // The meter gets the start of the run, from which it computes the rate, and the number of
    // files; the tests below pass 0 for a number not known.
    ProgressMeter meter(t0, 4);
    EXPECT_EQ(meter.Bytes(bytes(10 * kMiB, 100 * kMiB), t0 + std::chrono::milliseconds(100)),
              "1/4 10% 10MB of 100MB"); // too early for a fair rate
    // Only 150 ms after the last drawing, so nothing is drawn, yet the file is counted: the next
    // line begins with 2/4.
    EXPECT_EQ(meter.FileDone("1/4", 25, t0 + std::chrono::milliseconds(250)), std::nullopt);
    // The rate is the average since the start: 50 MB in 2 s is 25 MB/s, and the 50 MB left take 2
    // s more.
    EXPECT_EQ(meter.Bytes(bytes(50 * kMiB, 100 * kMiB), t0 + std::chrono::seconds(2)),
              "2/4 50% 50MB of 100MB 25MB/s 2s left");
    // The line is redrawn at most once in 200 ms. At 199 ms after the last drawing the call gives
    // nothing; at 200 ms it draws 60 MB / 2.2 s = 27.27 MB/s.
    EXPECT_EQ(meter.Bytes(bytes(51 * kMiB, 100 * kMiB), t0 + std::chrono::milliseconds(2199)),
              std::nullopt);
    EXPECT_EQ(meter.Bytes(bytes(60 * kMiB, 100 * kMiB), t0 + std::chrono::milliseconds(2200)),
              "2/4 60% 60MB of 100MB 27.27MB/s 1s left");
    // Once byte counts have come in, the line goes on showing them: 60% from the bytes, not the
    // 100 passed here.
    EXPECT_EQ(meter.FileDone("4/4", 100, t0 + std::chrono::milliseconds(2201)),
              "4/4 60% 60MB of 100MB 27.26MB/s 1s left"); // the last file is always drawn
}

TEST(ProgressMeterTest, WithoutBytesShowsTheFilesAsTheRunReportsThem) {
    const Clock::time_point t0{};
    ProgressMeter meter(t0, 0);
    // Without byte counts the texts passed in are shown as they are. The second call comes too
    // soon after the first and is dropped; the third comes just as soon but is the last file.
    EXPECT_EQ(meter.FileDone("1/3", 33, t0), "1/3 33%");
    EXPECT_EQ(meter.FileDone("2/3", 67, t0 + std::chrono::milliseconds(50)), std::nullopt);
    EXPECT_EQ(meter.FileDone("3/3", 100, t0 + std::chrono::milliseconds(60)), "3/3 100%");
}

TEST(ProgressMeterTest, AnUnknownCountShowsOnlyTheFileUnderWay) {
    const Clock::time_point t0{};
    ProgressMeter meter(t0, 0);
    // With no total the file shows as "1", without a slash. 1024KB in 60 s is 17.07KB/s, so the
    // 2048KB left take 120 s, shown as 2:00.
    EXPECT_EQ(meter.Bytes(bytes(kMiB, 3 * kMiB), t0 + std::chrono::seconds(60)),
              "1 33% 1024KB of 3MB 17.07KB/s 2:00 left");
}

// Cut to the terminal, a line loses whole fields from its end: a number cut short
// would read as another one.
TEST(ProgressMeterTest, FitsTheTerminalByWholeFields) {
    const Clock::time_point t0{};
    struct Row {
        std::size_t columns;
        const char* line;
    };
    // The line has to be shorter than the terminal is wide, so one column stays free: 36
    // characters need 37 columns, and at 36 the time left is dropped. A width of 0 means that
    // nothing is cut.
    const char* const whole = "1/4 50% 50MB of 100MB 25MB/s 2s left"; // 36 characters
    for (const Row& row :
         {Row{0, whole}, Row{80, whole}, Row{37, whole}, Row{36, "1/4 50% 50MB of 100MB 25MB/s"},
          Row{29, "1/4 50% 50MB of 100MB 25MB/s"}, Row{28, "1/4 50% 50MB of 100MB"},
          Row{22, "1/4 50% 50MB of 100MB"}, Row{21, "1/4 50%"}, Row{8, "1/4 50%"}, Row{7, "1/4"},
          Row{4, "1/4"}, Row{3, ""}, Row{1, ""}}) {
        // Each width gets a new meter, since a second call at the same moment would fall under the
        // redraw limit and give nothing.
        ProgressMeter meter(t0, 4);
        EXPECT_EQ(
            meter.Bytes(bytes(50 * kMiB, 100 * kMiB), t0 + std::chrono::seconds(2), row.columns),
            row.line)
            << row.columns;
    }
    ProgressMeter meter(t0, 3);
    EXPECT_EQ(meter.FileDone("3/3", 100, t0, 9), "3/3 100%");
    // Both fields with the blank between them are 9 characters, one too many for 9 columns, so
    // only the first is kept.
    EXPECT_EQ(FitColumns({"12/30", "40%"}, 9), "12/30");
}

TEST(ProgressMeterTest, DurationsReadAsClockTimes) {
    struct Row {
        std::int64_t seconds;
        const char* text;
    };
    // Minutes get two digits only when hours stand before them, and hours are not turned into
    // days: 360000 s is 100:00:00.
    for (const Row& row : {Row{0, "0s"}, Row{59, "59s"}, Row{60, "1:00"}, Row{3599, "59:59"},
                           Row{3600, "1:00:00"}, Row{3725, "1:02:05"}, Row{360000, "100:00:00"}})
        EXPECT_EQ(DurationText(row.seconds), row.text) << row.seconds;
}

namespace {

// What the code run by `body` writes to standard error.
template <typename Body> std::string standardErrorOf(Body body) {
    // The text is read back before this folder is removed, since the folder goes only when the
    // function returns.
    kestrova::testing::TempDir dir;
    const std::string path = dir.file("stderr");
    // Text still buffered from before belongs to the real standard error and must leave before the
    // descriptor changes.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    body();
    // What the body printed has to reach the file before the old descriptor is put back, or it
    // would show up on the real standard error.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return kestrova::testing::ReadFile(path);
}

} // namespace

TEST(ConsoleHostTest, DrawsTheBytesOnATerminalOnly) {
    // Half of a 1024 byte file in a run of 2048 bytes: the percentage shown is the run's, 512 /
    // 2048 = 25%.
    const ByteProgress half{512, 1024, 512, 2048};
    const std::string redrawn = standardErrorOf([&] {
        ConsoleHost host(ProgressStyle::Redrawn, 2, false);
        host.ReportBytes(half);
        host.CloseWindow();
    });
    // Only the start is compared, which leaves room for fields that depend on the time passed. A
    // redraw begins with a carriage return, and closing the window adds the one line end.
    EXPECT_TRUE(redrawn.starts_with("\r1/2 25% 512Byte of 2KB")) << redrawn;
    EXPECT_TRUE(redrawn.ends_with("\n")) << redrawn;
    EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), '\n'), 1) << redrawn;

    // Without a terminal to redraw on, byte reports show nothing. The Lines style prints one line
    // for each file reported done, and None prints nothing at all.
    for (const ProgressStyle style : {ProgressStyle::Lines, ProgressStyle::None}) {
        const std::string shown = standardErrorOf([&] {
            ConsoleHost host(style, 2, false);
            host.ReportBytes(half);
            host.ReportProgress("1/2", 50);
            host.CloseWindow();
        });
        EXPECT_EQ(shown, style == ProgressStyle::Lines ? "1/2 50%\n" : "");
    }
}

// A terminal made narrower while the run goes on: the next line is cut to the new
// width, and so are the blanks over the longer line before it.
TEST(ConsoleHostTest, FollowsTheTerminalsWidth) {
    int terminal = -1, side = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    // The host writes to the side descriptor as its standard error, while the test keeps the other
    // end, both to change the size and to read what was drawn.
    ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, &size), 0);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(side, STDERR_FILENO);
    {
        ConsoleHost host(ProgressStyle::Redrawn, 2, false);
        host.ReportBytes(ByteProgress{512, 1024, 512, 2048});
        // The first line has 22 characters, drawn at 80 columns. At 12 columns the second may use
        // 11, so only "2/2 25%" fits, followed by 4 blanks to reach that width.
        size.ws_col = 12;
        ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
        host.ReportProgress("2/2", 100); // the last split file is always drawn
        host.CloseWindow();
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(side);
    std::string shown;
    char buffer[4096];
    // Reading ends with an error once no descriptor of the side is left open, which is why
    // standard error was restored and the side closed first. With one still open, this loop would
    // wait forever.
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    ::close(terminal);
    // The terminal turns the host's line end into "\r\n". The rows are counted from the second
    // carriage return on, as the first line was drawn for 80 columns and would wrap at 12.
    EXPECT_EQ(shown, "\r1/2 25% 512Byte of 2KB\r2/2 25%    \r\n");
    // From the redraw at the new width on, the line wraps nowhere.
    EXPECT_EQ(kestrova::testing::RowsAdvanced(shown.substr(shown.find('\r', 1)), 12), 1) << shown;
}

TEST(DiagnosticTest, NamesTheProgramAndTheFileOnce) {
    struct Row {
        const char* file;
        const char* text;
        const char* shown;
    };
    // The file is put before the text unless it is empty or already occurs in the text. Being part
    // of a longer name is enough: 'src.bin.0000' contains src.bin, so that row gets no second
    // mention.
    for (const Row& row :
         {Row{"missing", "File not found or some unexpected error.",
              "kestrova-cli: missing: File not found or some unexpected error."},
          Row{"src.bin", "Split file 'src.bin.0000' not found.",
              "kestrova-cli: Split file 'src.bin.0000' not found."},
          Row{"", "Enter the name of the file to join.",
              "kestrova-cli: Enter the name of the file to join."},
          Row{"a b/c", "Size of source file is smaller than split part.",
              "kestrova-cli: a b/c: Size of source file is smaller than split part."}})
        EXPECT_EQ(Diagnostic(row.file, row.text), row.shown) << row.text;
}
