#include "core/join_run.h"

#include "core/file_io.h"
#include "core/text_helpers.h"

#include <filesystem>
#include <optional>

namespace kestrova {

bool PartExists(const std::string& path) { return IdentityOf(path).has_value(); }

std::string SeriesName(const std::string& firstSplitPath) {
    return firstSplitPath.substr(0, firstSplitPath.size() - 4);
}

namespace {

struct Series {
    std::string name;
    std::vector<FileIdentity> files; // the split files found, index 0000 first

    std::string fileName(std::int64_t index) const { return name + PartIndexText(index); }
};

// The split files from index 0000 up to the first missing one.
Series discover(const std::string& seriesName) {
    Series series{seriesName, {}};
    for (std::int64_t i = 0; i < kMaxSeriesFiles; ++i) {
        auto identity = IdentityOf(series.fileName(i));
        if (!identity) break;
        series.files.push_back(*identity);
    }
    return series;
}

// True when the series has a split file after its first missing index. One
// listing of the folder answers it; where the folder cannot be listed, each
// possible name is asked for.
bool laterFileExists(const Series& series) {
    const auto missing = static_cast<std::int64_t>(series.files.size());
    const auto slash = series.name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : series.name.substr(0, slash + 1);
    const std::string prefix = series.name.substr(slash == std::string::npos ? 0 : slash + 1);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 4 || !name.starts_with(prefix)) continue;
        const std::string index = name.substr(prefix.size());
        if (index.find_first_not_of("0123456789") == std::string::npos && std::stoll(index) > missing &&
            PartExists(series.name + index))
            return true;
    }
    if (!error) return false;
    for (auto i = missing + 1; i < kMaxSeriesFiles; ++i)
        if (PartExists(series.fileName(i))) return true;
    return false;
}

// Why the series cannot be joined as it stands, or nothing when it can. A join that
// stopped at a gap would lose the files after it, perhaps for good with the delete
// option; one that wrote onto a split file would destroy what it reads.
std::optional<std::string> refusal(const Series& series, const std::string& outputPath) {
    if (series.files.empty())
        return "Split file '" + series.fileName(0) + "' not found. Nothing was joined.";
    if (series.files.size() < kMaxSeriesFiles && laterFileExists(series))
        return "Split file '" + series.fileName(static_cast<std::int64_t>(series.files.size())) +
               "' is missing, but later split files exist. Nothing was joined.";
    if (const auto output = IdentityOf(outputPath)) {
        for (std::size_t i = 0; i < series.files.size(); ++i) {
            if (series.files[i] == *output)
                return "The joined file '" + outputPath + "' is the split file '" +
                       series.fileName(static_cast<std::int64_t>(i)) +
                       "'. Choose another name to save the joined file as.";
        }
    }
    return std::nullopt;
}

std::string undeletedNote(const std::vector<std::string>& files) {
    constexpr std::size_t kNamed = 3;
    std::string note = " These split files could not be deleted: ";
    for (std::size_t i = 0; i < files.size() && i < kNamed; ++i)
        note += (i ? ", " : "") + files[i].substr(files[i].find_last_of("/\\") + 1);
    if (files.size() > kNamed) note += " and " + std::to_string(files.size() - kNamed) + " more";
    return note + ".";
}

} // namespace

JoinOutcome RunJoin(const std::string& firstSplitPath, const std::string& outputPath,
                    bool deleteSplitFiles, std::int32_t bufferSize, RunHost& host) {
    JoinOutcome outcome;
    if (firstSplitPath.size() < 4) {
        host.ShowMessage("'" + firstSplitPath + "' is not the name of a split file.");
        host.CloseWindow();
        return outcome;
    }
    const Series series = discover(SeriesName(firstSplitPath));
    if (const auto why = refusal(series, outputPath)) {
        host.ShowMessage(*why);
        host.CloseWindow();
        return outcome;
    }

    const auto count = static_cast<std::int64_t>(series.files.size());
    std::int64_t position = 1;
    outcome.result = RunResult::Completed;
    for (std::int64_t n = 0; n < count; ++n) {
        if (host.StopRequested()) {
            outcome.result = RunResult::Stopped;
            break;
        }
        const std::string splitFile = series.fileName(n);
        // With the delete option the joined bytes must be on disk before their
        // only other copy goes.
        position += JoinCopy(splitFile, outputPath, position, bufferSize, host, deleteSplitFiles);
        if (deleteSplitFiles) {
            try {
                DeleteFile(splitFile);
            } catch (const FileError&) {
                outcome.undeletedFiles.push_back(splitFile);
            }
        }
        host.ReportProgress(ProgressText(n + 1, static_cast<double>(count)),
                            ProgressPercent(n + 1, static_cast<double>(count)));
        host.YieldToEvents();
    }

    std::string message =
        outcome.result == RunResult::Completed ? kJoinCompleteMessage : kJoinStoppedMessage;
    if (!outcome.undeletedFiles.empty()) message += undeletedNote(outcome.undeletedFiles);
    host.ClearInputs();
    host.ShowMessage(message);
    host.CloseWindow();
    return outcome;
}

} // namespace kestrova
