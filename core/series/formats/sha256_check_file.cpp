// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The series' own checksum file, NAME.sha256: sha256sum's lines, and when a split
// wrote it, "# key: value" comment lines before them that record the series.
// Both written and read here. (The recovery record in the same file has a reader
// of its own, recovery_record.cpp.)
#include "core/series/formats/check_format.h"
#include "core/series/formats/checksum_lines.h"
#include "core/series/formats/text_lines.h"

#include <map>

namespace kestrova {

namespace {

// Reads one "# key: value" line of a split's record into `record`; false when the
// line says something impossible. Unknown keys are left for later formats.
bool recordLine(const std::string& line, SeriesRecord& record, std::map<std::int64_t, std::int64_t>& lengths,
                bool& sawComplete) {
    const auto colon = line.find(": ");
    if (!line.starts_with("# ") || colon == std::string::npos) return true;
    const std::string key = line.substr(2, colon - 2);
    const std::string value = line.substr(colon + 2);
    if (key == "source") {
        const auto name = UnescapedName(value);
        if (!name || name->empty()) return false;
        record.sourceName = *name;
    } else if (key == "source length") {
        const auto n = DecimalNumber(value);
        if (!n) return false;
        record.sourceLength = *n;
    } else if (key == "numbering") {
        if (value != "0000" && value != "001") return false;
        record.numbering = value == "001" ? Numbering::ThreeDigits : Numbering::FourDigits;
        record.firstIndex = value == "001" ? 1 : 0;
    } else if (key == "split files") {
        const auto n = DecimalNumber(value);
        if (!n || *n < 1 || *n > kMaxSeriesFiles) return false;
        record.fileLengths.assign(static_cast<std::size_t>(*n), -1);
    } else if (key.starts_with("split file ") && key.ends_with(" length")) {
        const auto index = DecimalNumber(key.substr(11, key.size() - 18));
        const auto n = DecimalNumber(value);
        if (!index || !n || !lengths.emplace(*index, *n).second) return false;
    } else if (key == "source sha256") {
        if (!IsHex(value, Digest::HexLength(Digest::Kind::Sha256))) return false;
        record.sourceHash = LowerCase(value);
    } else if (key == "complete") {
        if (value != "yes" && value != "no") return false;
        record.complete = value == "yes";
        sawComplete = true;
    }
    return true;
}

// Why the record read from a file is not whole and consistent, if it is not.
std::optional<std::string> recordProblem(SeriesRecord& record, const std::map<std::int64_t, std::int64_t>& lengths,
                                         bool sawComplete, const SeriesChecksums& checksums) {
    if (record.sourceName.empty() || record.fileLengths.empty() || !sawComplete)
        return std::string("its description of the series is incomplete");
    const auto count = static_cast<std::int64_t>(record.fileLengths.size());
    std::int64_t total = 0;
    for (const auto& [index, length] : lengths) {
        if (index < record.firstIndex || index - record.firstIndex >= count)
            return "it lists a length for split file " + IndexText(record.numbering, index) + " of " +
                   std::to_string(count);
        record.fileLengths[static_cast<std::size_t>(index - record.firstIndex)] = length;
        if (length > record.sourceLength - total) return std::string("its lengths do not add up");
        total += length;
    }
    if (static_cast<std::int64_t>(lengths.size()) != count || total != record.sourceLength)
        return std::string("its lengths do not add up");
    if (!record.complete) {
        // A split writes the whole file's hash only once it is complete: one in an
        // incomplete record describes nothing the split wrote.
        record.sourceHash.clear();
        return std::nullopt;
    }
    if (record.sourceHash.empty()) return std::string("it has no SHA-256 of the whole file");
    for (std::int64_t i = 0; i < count; ++i) {
        const auto hash = checksums.fileHashes.find(i);
        if (hash == checksums.fileHashes.end())
            return "it has no checksum line for split file " + IndexText(record.numbering, record.firstIndex + i);
        record.fileHashes.push_back(hash->second);
    }
    if (!checksums.fileHashes.empty() && checksums.fileHashes.rbegin()->first >= count)
        return "it lists split file " +
               IndexText(record.numbering, record.firstIndex + checksums.fileHashes.rbegin()->first) + " of " +
               std::to_string(count);
    return std::nullopt;
}

// Reads the sha256sum lines, and the record when a split wrote the text.
std::optional<std::string> readChecksums(const std::string& text, const SeriesNaming& naming,
                                         SeriesChecksums& out) {
    const std::string baseName = naming.entryBase();
    if (!WrittenBySplit(text)) return ReadChecksumLines(text, naming, Digest::Kind::Sha256, out);
    SeriesRecord record;
    std::map<std::int64_t, std::int64_t> lengths;
    bool sawComplete = false;
    const auto readRecordLine = [&](const std::string& line, std::int64_t number) -> std::optional<std::string> {
        if (recordLine(line, record, lengths, sawComplete)) return std::nullopt;
        return "line " + std::to_string(number) + " does not describe the series";
    };
    if (auto why = ReadChecksumLines(text, naming, Digest::Kind::Sha256, out, readRecordLine)) return why;
    if (record.numbering != naming.numbering() || record.firstIndex != naming.first())
        return "it describes split files numbered from ." + IndexText(record.numbering, record.firstIndex);
    if (const auto why = recordProblem(record, lengths, sawComplete, out)) return why;
    if (record.sourceName != baseName) return "it describes the split files of '" + record.sourceName + "'";
    if (record.complete) out.wholeHashes.push_back(record.sourceHash);
    out.record = std::move(record);
    return std::nullopt;
}

} // namespace

std::string ChecksumFileName(const std::string& partBaseName) { return partBaseName + ".sha256"; }

std::string ChecksumFileText(const SeriesRecord& record) {
    const std::string source = EscapedName(record.sourceName);
    std::string text = std::string(kSeriesMarker) + "\n";
    text += "# Check the split files with: sha256sum -c " + source + ".sha256\n";
    text += "# source: " + source + "\n";
    text += "# source length: " + std::to_string(record.sourceLength) + "\n";
    if (record.numbering == Numbering::ThreeDigits) text += "# numbering: 001\n";
    text += "# split files: " + std::to_string(record.fileLengths.size()) + "\n";
    const auto indexText = [&](std::size_t i) {
        return IndexText(record.numbering, record.firstIndex + static_cast<std::int64_t>(i));
    };
    for (std::size_t i = 0; i < record.fileLengths.size(); ++i)
        text += "# split file " + indexText(i) + " length: " + std::to_string(record.fileLengths[i]) + "\n";
    if (record.complete) text += "# source sha256: " + record.sourceHash + "\n";
    text += std::string("# complete: ") + (record.complete ? "yes" : "no") + "\n";
    if (!record.complete) return text;
    for (std::size_t i = 0; i < record.fileHashes.size(); ++i)
        text += ChecksumLineText(record.fileHashes[i], record.sourceName + "." + indexText(i));
    return text;
}

bool WrittenBySplit(const std::string& text) {
    // A copy that went through an editor or another system may have gained a
    // byte-order mark and Windows line ends; it still describes our series.
    const std::string_view body = WithoutByteOrderMark(text);
    const std::string_view marker = kSeriesMarker;
    if (!body.starts_with(marker)) return false;
    const std::string_view rest = body.substr(marker.size());
    return rest.starts_with("\n") || rest.starts_with("\r\n");
}

std::optional<std::string> ReadSha256CheckFile(const std::string& text, const SeriesNaming& naming,
                                               SeriesCheck& out) {
    if (auto why = readChecksums(text, naming, out.checks)) return why;
    out.wholeName = naming.entryBase();
    return std::nullopt;
}

} // namespace kestrova
