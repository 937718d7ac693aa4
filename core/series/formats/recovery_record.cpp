// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/formats/recovery_record.h"

#include "core/platform/file_io.h"
#include "core/series/formats/text_lines.h"

#include <charconv>
#include <cstring>
#include <map>

namespace kestrova {

namespace {

// Writes the recovery files' part of a series' checksum file and reads it back. Writer and reader
// share the key prefix and the code name below, so changing either one changes which existing
// files can still be read. ReadRecoveryRecord first gathers header values and hashes line by line,
// in whatever order they come, then checks them against the series' record and the layout that
// PlanRecovery derives from it. RecoveryFilesListedIn is the lenient path: it uses the checksum
// lines alone and skips what it cannot use.
constexpr const char* kRecoveryKey = "# recovery ";
// The code of the recovery files: ISA-L's Reed-Solomon code with its Cauchy matrix.
constexpr const char* kCodeName = "reed-solomon cauchy gf256";

// Digits are checked first because from_chars would also take a minus sign. Nineteen digits is the
// length of the largest 64-bit value, 9223372036854775807; a larger number of the same length
// passes the size test and is refused by from_chars as out of range.
std::optional<std::int64_t> number(const std::string& text) {
    std::int64_t value = 0;
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// What the first pass over the text collects, before anything is judged. The hashes are sorted by
// number, which lets the reader take the highest one from the end of the map.
struct Lines {
    std::map<std::string, std::string> values;  // by key, "files", "code", ...
    std::map<std::int64_t, std::string> hashes; // by recovery file number
};

} // namespace

std::string RecoveryFileName(const std::string& partBaseName, int number) {
    return partBaseName + ".recovery" + std::to_string(number);
}

std::string RecoveryRecordText(const RecoveryRecord& record, const std::string& sourceName) {
    const RecoveryLayout& layout = record.layout;
    std::string text = "# recovery files: " + std::to_string(layout.recoveryFiles) + "\n";
    text += std::string("# recovery code: ") + kCodeName + "\n";
    text += "# recovery groups: " + std::to_string(layout.groups) + "\n";
    text += "# recovery shard size: " + std::to_string(layout.shardSize) + "\n";
    // The hashes are indexed from 0 but the files are numbered from 1: fileHashes[0] goes on the
    // line for ".recovery1".
    for (std::size_t j = 0; j < record.fileHashes.size(); ++j)
        text += ChecksumLineText(record.fileHashes[j],
                                 RecoveryFileName(sourceName, static_cast<int>(j) + 1));
    return text;
}

std::optional<std::string> ReadRecoveryRecord(const std::string& text,
                                              const SeriesChecksums& series,
                                              const std::string& fileName,
                                              std::optional<RecoveryRecord>& out) {
    // Cleared before any return, so that a caller never sees an earlier record beside a message.
    out.reset();
    const auto problem = [&](const std::string& why) {
        return std::optional<std::string>("The recovery files in '" + fileName +
                                          "' can not be used: " + why + ".");
    };
    if (!series.record) return std::nullopt; // only a split records recovery files
    const SeriesRecord& record = *series.record;
    if (text.size() > kMaxChecksumFileBytes) return problem("the checksum file is too large");

    Lines lines;
    TextLines textLines(text);
    for (std::string line; textLines.Next(line);) {
        const std::string where = "line " + std::to_string(textLines.Number());
        if (line.starts_with(kRecoveryKey)) {
            const auto colon = line.find(": ");
            if (colon == std::string::npos) return problem(where + " says nothing");
            // "# recovery shard size: 1048576" gives the key "shard size" and the value "1048576".
            // The prefix holds no colon, so the one found lies behind it and the subtraction
            // cannot wrap.
            const std::string key =
                line.substr(std::strlen(kRecoveryKey), colon - std::strlen(kRecoveryKey));
            // A repeated key is refused even with the same value. A key that nothing below asks
            // for is stored and otherwise ignored.
            if (!lines.values.emplace(key, line.substr(colon + 2)).second)
                return problem(where + " gives the recovery " + key + " a second time");
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const auto entry = ReadChecksumLine(line);
        if (!entry)
            continue; // ReadSeriesChecksums has accepted the text: a line for another kind of
                      // digest
        const auto n = RecoveryFileNumber(entry->name, record.sourceName);
        if (!n) continue;
        // Repeating a line with the same hash is harmless; only two different hashes for one
        // number are refused.
        const auto [it, added] = lines.hashes.emplace(*n, entry->hash);
        if (!added && it->second != entry->hash)
            return problem(where + " lists a recovery file a second time");
    }
    // This has to come before the test for completeness: an unfinished split without recovery
    // files is no problem to report.
    if (lines.values.empty() && lines.hashes.empty()) return std::nullopt;
    if (!record.complete) return problem("the split that wrote them did not complete");

    const auto value = [&](const std::string& key) -> std::optional<std::string> {
        const auto it = lines.values.find(key);
        if (it == lines.values.end()) return std::nullopt;
        return it->second;
    };
    const auto files = value("files"), code = value("code"), groups = value("groups"),
               shard = value("shard size");
    if (!files || !code || !groups || !shard) return problem("their description is incomplete");
    if (*code != kCodeName)
        return problem("they use a code this program does not know (" + *code + ")");
    const auto count = number(*files);
    // The range is checked before the count is narrowed to int for PlanRecovery and the file
    // names.
    if (!count || *count < 1 || *count > kMaxRecoveryFiles)
        return problem("their number must be from 1 to " + std::to_string(kMaxRecoveryFiles));
    const auto planned = PlanRecovery(record.fileLengths, static_cast<int>(*count));
    if (const auto* why = std::get_if<std::string>(&planned)) return problem(*why);
    RecoveryRecord read;
    read.layout = std::get<RecoveryLayout>(planned);
    // The layout follows from the series and the number of recovery files; a
    // header that says otherwise describes other recovery files.
    if (number(*groups) != read.layout.groups)
        return problem("their groups do not match the series' " +
                       std::to_string(record.fileLengths.size()) + " split files");
    // Text that is not a plain number gives an empty optional, which equals no value, so a
    // malformed size ends here too, as malformed groups do above.
    if (number(*shard) != read.layout.shardSize)
        return problem("their shard size is not the length of the longest split file");
    // Looking the hashes up by number puts them in order whatever the order of the lines:
    // fileHashes[j - 1] belongs to recovery file j.
    for (std::int64_t j = 1; j <= *count; ++j) {
        const auto it = lines.hashes.find(j);
        if (it == lines.hashes.end())
            return problem("it has no checksum line for '" +
                           RecoveryFileName(record.sourceName, static_cast<int>(j)) + "'");
        read.fileHashes.push_back(it->second);
    }
    // The loop has found files 1 to count, so the map is not empty here. With a count of 2 and
    // lines for 1, 2 and 5, the message names file 5 of 2.
    if (lines.hashes.rbegin()->first > *count)
        return problem("it lists recovery file " + std::to_string(lines.hashes.rbegin()->first) +
                       " of " + std::to_string(*count));
    // Set only after every check has passed.
    out = std::move(read);
    return std::nullopt;
}

std::optional<std::int64_t> RecoveryFileNumber(const std::string& name, const std::string& baseName) {
    const std::string prefix = baseName + ".recovery";
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    // Each number has a single spelling: "recovery01" is not another name for "recovery1", and
    // "recovery0" names nothing. A name that ends right after the prefix is refused by number.
    if (digits.starts_with('0')) return std::nullopt;
    return number(digits);
}

ListedRecoveryFiles RecoveryFilesListedIn(const std::string& text, const std::string& partBaseName) {
    ListedRecoveryFiles listed;
    const std::string baseName = EntryName(partBaseName);
    TextLines lines(text);
    for (std::string line; lines.Next(line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto entry = ReadChecksumLine(line);
        if (!entry) continue;
        // A name listed twice with two hashes matches at most one file: the
        // first is kept, and the file is deleted only when it has that hash.
        const auto number = RecoveryFileNumber(entry->name, baseName);
        // The limit is tested before the number is narrowed to int, and a number above it is
        // skipped rather than reported.
        if (number && *number <= kMaxRecoveryFiles) listed.emplace(static_cast<int>(*number), entry->hash);
    }
    return listed;
}

} // namespace kestrova
