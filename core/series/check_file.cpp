// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/check_file.h"

#include "core/platform/file_io.h"
#include "core/platform/target_checks.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <variant>

namespace kestrova {

namespace {

bool splitFileExists(const SeriesNaming& naming, std::int64_t position) {
    return IdentityOf(naming.FileName(position)).has_value();
}

} // namespace

// One listing of the folder answers it; where the folder cannot be listed, each
// possible name is asked for, as the join's own look for later files does.
std::vector<std::int64_t> SplitFilesFrom(const SeriesNaming& naming, std::int64_t from) {
    std::vector<std::int64_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(FolderOf(naming.base()), error), end;
         !error && it != end; it.increment(error)) {
        const auto position = naming.PositionOf(it->path().filename().string());
        if (position && *position >= from && splitFileExists(naming, *position))
            found.push_back(*position);
    }
    if (!error) {
        std::sort(found.begin(), found.end());
        return found;
    }
    found.clear();
    for (std::int64_t i = from; i < kMaxSeriesFiles; ++i)
        if (splitFileExists(naming, i)) found.push_back(i);
    return found;
}

const CheckFormat& CheckFile::format() const {
    const CheckFormat* named = CheckFormatNamed(path);
    return named ? *named : CheckFormatOf(kind);
}

std::optional<CheckFile> FindCheckFile(const SeriesNaming& naming) {
    for (const CheckFormat& format : CheckFormats()) {
        CheckFile file{naming.base() + format.extension, format.kind};
        if (NameTaken(file.path)) return file;
    }
    return std::nullopt;
}

std::optional<CheckFile> CheckFileNamed(const std::string& path, std::string& base) {
    const CheckFormat* format = CheckFormatNamed(path);
    if (!format) return std::nullopt;
    base = path.substr(0, path.size() - std::strlen(format->extension));
    if (base.empty() || base.back() == '/') return std::nullopt;
    return CheckFile{path, format->kind};
}

SeriesNaming SeriesOfCheckFile(const CheckFile& file, const std::string& base) {
    // A four-digit name finds a three-digit series too when its files are there.
    const SeriesNaming found = std::get<SeriesNaming>(RecogniseSeries(base + ".0000"));
    if (splitFileExists(found, 0)) return found;
    // No split file to tell: the numbering is the one under which the check file
    // lists split files (one that lists none, as a .crc file, tells nothing). A
    // file that cannot be read is left for ReadCheckFile to report; asked before
    // opening, since opening a FIFO would wait for a writer.
    if (ReadRefusal(file.format().noun, file.path)) return found;
    try {
        const std::string text = ReadSmallFile(file.path, kMaxChecksumFileBytes);
        for (const SeriesNaming& naming : {SeriesNaming(base, Numbering::FourDigits, 0),
                                           SeriesNaming(base, Numbering::ThreeDigits, 1),
                                           SeriesNaming(base, Numbering::ThreeDigits, 0)}) {
            SeriesCheck check;
            if (!ReadCheckText(file.format(), text, naming, EntryName(file.path), check) &&
                (check.checks.record || !check.checks.fileHashes.empty()))
                return naming;
        }
    } catch (const FileError&) {
        // Read again by ReadCheckFile, which reports why it cannot be.
    }
    return found;
}

std::optional<std::string> ReadCheckFile(const CheckFile& file, const SeriesNaming& naming,
                                         SeriesCheck& out, std::string* textOut) {
    out = SeriesCheck{};
    const CheckFormat& format = file.format();
    const std::string fileName = EntryName(file.path);
    // Asked before opening: a FIFO of that name would keep the reader waiting.
    if (auto why = ReadRefusal(format.noun, file.path)) return why;
    std::string text;
    try {
        text = ReadSmallFile(file.path, kMaxChecksumFileBytes);
    } catch (const FileError& e) {
        return std::string(format.noun) + " '" + file.path + "' can not be read (" +
               std::strerror(e.code()) + ").";
    }
    if (textOut) *textOut = text;
    if (auto why = ReadCheckText(format, text, naming, fileName, out)) return why;
    const SeriesChecksums& checks = out.checks;
    // Taken for no check file at all, it would let a join delete split files unchecked.
    if (!checks.record && checks.fileHashes.empty() && checks.wholeHashes.empty())
        return std::string(format.noun) + " '" + fileName + "' lists no file of '" +
               naming.entryBase() + "'. Mend it or move it away.";
    return std::nullopt;
}

std::string IncompleteSplitMessage(const SeriesRecord& record, const SeriesNaming& naming) {
    std::int64_t written = 0;
    for (std::size_t i = 0; i < record.fileLengths.size(); ++i) {
        const std::string name = naming.FileName(static_cast<std::int64_t>(i));
        const auto stamp = StampOf(name);
        if (stamp && IdentityOf(name) && stamp->length == record.fileLengths[i]) ++written;
    }
    return "The split of '" + record.sourceName + "' did not complete: " + std::to_string(written) +
           " of " + std::to_string(record.fileLengths.size()) + " split files were written.";
}

std::vector<std::int64_t> UnlistedSplitFiles(const SeriesNaming& naming,
                                             const SeriesChecksums& checks) {
    if (checks.record || checks.fileHashes.empty()) return {};
    return SplitFilesFrom(naming, checks.fileHashes.rbegin()->first + 1);
}

} // namespace kestrova
