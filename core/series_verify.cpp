/*
 * Turns a path into a verdict on its series: seriesOf derives the base name and the checksum path
 * from whichever file was given, VerifySeries reads and parses the checksum text, and checkFile
 * compares a file's length and SHA-256 with it. Whatever makes the whole check impossible returns
 * early with `problem` or `incomplete` set and no files; trouble with a single file becomes that
 * file's state, and the loop goes on. The names to open are built from the base, so the parsed
 * text only supplies indexes, lengths and hashes for them.
 */
#include "core/series_verify.h"

#include "core/digest.h"
#include "core/file_io.h"
#include "core/series_checksums.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace kestrova {

// The test for an empty list is needed because all_of is true for an empty range. Lines in
// notChecked do not count against the series.
bool SeriesVerification::Intact() const {
    return !problem && !incomplete && !files.empty() &&
           std::all_of(files.begin(), files.end(), [](const VerifiedFile& f) { return f.state == VerifyState::Ok; });
}

namespace {

const std::string kChecksumSuffix = ".sha256";

// True for a dot and exactly four digits at the end, as in "movie.avi.0003". The length test comes
// first, since size() - 5 would wrap around for a shorter path.
bool isSplitFileName(const std::string& path) {
    if (path.size() < 5 || path[path.size() - 5] != '.') return false;
    return path.find_first_not_of("0123456789", path.size() - 4) == std::string::npos;
}

// The series' base ("folder/movie.avi") and its checksum file named by `path`, or
// false when `path` names neither.
bool seriesOf(const std::string& path, std::string& base, std::string& checksumPath) {
    if (path.ends_with(kChecksumSuffix)) {
        base = path.substr(0, path.size() - kChecksumSuffix.size());
        checksumPath = path;
    } else if (isSplitFileName(path)) {
        base = path.substr(0, path.size() - 5);
        checksumPath = ChecksumFileName(base);
    } else {
        return false;
    }
    // Refuses a bare suffix: "folder/.sha256" leaves "folder/", which names no file in the folder.
    return !base.empty() && base.back() != '/';
}

// Checks the file at `path` against `hashes` (all must match), and first its length
// against `listedLength` when that is known. A file that is not a regular one is
// never opened: opening a FIFO would wait for a writer.
VerifiedFile checkFile(const std::string& path, std::optional<std::int64_t> listedLength,
                       const std::vector<std::string>& hashes) {
    VerifiedFile result;
    result.name = EntryName(path);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before `error`, because status may set an error code for a missing file as well. A
    // link whose target is gone also ends here, since status follows links.
    if (status.type() == std::filesystem::file_type::not_found) {
        result.state = VerifyState::Missing;
        return result;
    }
    if (error || status.type() != std::filesystem::file_type::regular) {
        result.state = VerifyState::Unreadable;
        result.detail = error ? error.message() : "not a regular file";
        return result;
    }
    try {
        const File file = File::OpenRead(path);
        if (!file.IsRegular()) throw FileError("read", path, EINVAL); // replaced since it was looked at
        result.length = file.Length();
        if (listedLength && result.length != *listedLength) {
            result.state = VerifyState::WrongLength;
            result.listedLength = *listedLength;
            return result;
        }
        const std::string actual = DigestOfRange(file, 0, result.length);
        // An empty `hashes` would match any file, so callers must pass at least one. When the
        // checksum file lists two different hashes for the whole file, the result is Failed
        // whichever one is right.
        const bool matches = std::all_of(hashes.begin(), hashes.end(), [&](const std::string& h) { return h == actual; });
        result.state = matches ? VerifyState::Ok : VerifyState::Failed;
    } catch (const std::exception& e) {
        // Catches every standard exception, so one unreadable file does not keep the rest of the
        // series from being checked.
        result.state = VerifyState::Unreadable;
        result.detail = e.what();
    }
    return result;
}

// A file whose status cannot be determined counts as absent here, unlike in checkFile, which
// reports it as Unreadable.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

} // namespace

SeriesVerification VerifySeries(const std::string& path) {
    SeriesVerification out;
    std::string base, checksumPath;
    if (!seriesOf(path, base, checksumPath)) {
        out.problem = "'" + path + "' is neither a checksum file (NAME.sha256) nor a split file (NAME.0000).";
        return out;
    }
    const SeriesNaming naming(base, Numbering::FourDigits, 0);
    const std::string baseName = EntryName(base);
    const std::string fileName = EntryName(checksumPath);

    std::string text;
    std::error_code error;
    const auto status = std::filesystem::status(checksumPath, error);
    // Only a missing file gets this message; after any other status error the read below is still
    // tried.
    if (status.type() == std::filesystem::file_type::not_found) {
        out.problem = "The checksum file '" + checksumPath + "' not found.";
        return out;
    }
    try {
        // A FIFO would block the read; ReadSmallFile refuses other kinds itself.
        if (status.type() == std::filesystem::file_type::fifo) throw FileError("read", checksumPath, EINVAL);
        text = ReadSmallFile(checksumPath, kMaxChecksumFileBytes);
    } catch (const FileError& e) {
        out.problem = "The checksum file '" + fileName + "' can not be read (" + e.what() + ").";
        return out;
    }
    SeriesChecksums checks;
    if (auto why = ReadSeriesChecksums(text, naming, fileName, checks)) {
        out.problem = *why;
        return out;
    }
    out.notChecked = checks.otherLines;

    const auto& record = checks.record;
    std::int64_t count = 0;
    if (record) {
        count = static_cast<std::int64_t>(record->fileLengths.size());
        if (!record->complete) {
            std::int64_t present = 0;
            // Only counts names that exist; nothing is hashed for a split that did not complete.
            for (std::int64_t i = 0; i < count; ++i) present += exists(naming.FileName(i)) ? 1 : 0;
            out.incomplete = "The split of '" + record->sourceName + "' did not complete: " + std::to_string(present) +
                             " of " + std::to_string(count) + " split files exist.";
            return out;
        }
    } else if (!checks.fileHashes.empty()) {
        // Without a record the highest listed index sets the count: hashes for 0, 1 and 3 give 4,
        // and index 2 is then reported as NotListed. With neither a record nor hashes the count
        // stays 0 and the loop is skipped.
        count = checks.fileHashes.rbegin()->first + 1;
    }

    for (std::int64_t i = 0; i < count; ++i) {
        const std::string splitPath = naming.FileName(i);
        const auto hash = checks.fileHashes.find(i);
        if (hash == checks.fileHashes.end()) {
            VerifiedFile unlisted;
            unlisted.name = EntryName(splitPath);
            unlisted.state = VerifyState::NotListed;
            out.files.push_back(unlisted);
            continue;
        }
        std::optional<std::int64_t> listed;
        // In range, because with a record `count` is the size of fileLengths. Without one `listed`
        // stays empty and the hash alone decides.
        if (record) listed = record->fileLengths[static_cast<std::size_t>(i)];
        out.files.push_back(checkFile(splitPath, listed, {hash->second}));
    }

    const std::string& wholePath = base;
    // The whole file is optional: when it is absent it is left out of the result, not reported as
    // Missing.
    if (!checks.wholeHashes.empty() && exists(wholePath)) {
        std::optional<std::int64_t> listed;
        if (record) listed = record->sourceLength;
        out.files.push_back(checkFile(wholePath, listed, checks.wholeHashes));
    }

    // Keeps an empty result from going unexplained. The second message is for a checksum file that
    // has a hash for the whole file only, while that file is not there.
    if (out.files.empty())
        out.problem = checks.wholeHashes.empty()
                          ? "The checksum file '" + fileName + "' lists no file of '" + baseName + "'."
                          : "The checksum file '" + fileName + "' lists no split file of '" + baseName +
                                "', and there is no file '" + baseName + "' to check.";
    return out;
}

} // namespace kestrova
