// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/series_checksums.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace kestrova {

namespace {

// What some editors put before the first line of a UTF-8 text.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// A line for one file, as sha256sum or md5sum writes it.
struct LineFormat {
    std::size_t hexLength;
    std::string tag; // of the tagged form: "SHA256", "MD5"
};

LineFormat lineFormat(Digest::Kind kind) {
    return {Digest::HexLength(kind), kind == Digest::Kind::Md5 ? "MD5" : "SHA256"};
}

// Names with a backslash or a line break are written as sha256sum writes them:
// escaped, with a backslash before the line.
bool needsEscape(const std::string& name) { return name.find_first_of("\\\n\r") != std::string::npos; }

std::string escaped(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::optional<std::string> unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        if (text[i] == '\\') out += '\\';
        else if (text[i] == 'n') out += '\n';
        else if (text[i] == 'r') out += '\r';
        else return std::nullopt;
    }
    return out;
}

bool isHex(const std::string& text, std::size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

std::optional<std::int64_t> number(const std::string& text) {
    std::int64_t value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// One line of sha256sum's (or md5sum's) output, plain ("HASH  NAME", "HASH *NAME")
// or tagged ("SHA256 (NAME) = HASH"), with its name unescaped.
std::optional<ChecksumLine> hashLine(std::string line, const LineFormat& format) {
    const bool escapedName = !line.empty() && line[0] == '\\';
    if (escapedName) line.erase(0, 1);
    ChecksumLine out;
    const std::string tag = format.tag + " (";
    const std::size_t n = format.hexLength;
    if (line.starts_with(tag)) {
        const auto close = line.rfind(") = ");
        if (close == std::string::npos || close < tag.size()) return std::nullopt;
        out.name = line.substr(tag.size(), close - tag.size());
        out.hash = line.substr(close + 4);
    } else {
        if (line.size() < n + 3 || line[n] != ' ' || (line[n + 1] != ' ' && line[n + 1] != '*')) return std::nullopt;
        out.hash = line.substr(0, n);
        out.name = line.substr(n + 2);
    }
    if (!isHex(out.hash, n) || out.name.empty()) return std::nullopt;
    out.hash = lower(out.hash);
    if (escapedName) {
        auto name = unescaped(out.name);
        if (!name) return std::nullopt;
        out.name = *name;
    }
    if (out.name.starts_with("./")) out.name.erase(0, 2);
    return out;
}

// Reads one "# key: value" line of a split's record into `record`; false when the
// line says something impossible. Unknown keys are left for later formats.
bool recordLine(const std::string& line, SeriesRecord& record, std::map<std::int64_t, std::int64_t>& lengths,
                bool& sawComplete) {
    const auto colon = line.find(": ");
    if (!line.starts_with("# ") || colon == std::string::npos) return true;
    const std::string key = line.substr(2, colon - 2);
    const std::string value = line.substr(colon + 2);
    if (key == "source") {
        const auto name = unescaped(value);
        if (!name || name->empty()) return false;
        record.sourceName = *name;
    } else if (key == "source length") {
        const auto n = number(value);
        if (!n) return false;
        record.sourceLength = *n;
    } else if (key == "numbering") {
        if (value != "0000" && value != "001") return false;
        record.numbering = value == "001" ? Numbering::ThreeDigits : Numbering::FourDigits;
        record.firstIndex = value == "001" ? 1 : 0;
    } else if (key == "split files") {
        const auto n = number(value);
        if (!n || *n < 1 || *n > kMaxSeriesFiles) return false;
        record.fileLengths.assign(static_cast<std::size_t>(*n), -1);
    } else if (key.starts_with("split file ") && key.ends_with(" length")) {
        const auto index = number(key.substr(11, key.size() - 18));
        const auto n = number(value);
        if (!index || !n || !lengths.emplace(*index, *n).second) return false;
    } else if (key == "source sha256") {
        if (!isHex(value, Digest::HexLength(Digest::Kind::Sha256))) return false;
        record.sourceHash = lower(value);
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

// True when a .crc file beside the series `baseName` + ".001", ... that gives
// `fileName` describes the file the series joins into: its own name, or, as file
// managers write it for "film.mkv" split into "film.001", ..., the name the file
// had, which starts with the base and a dot. Never a path, nor a split file's name.
bool namesJoinedFile(const std::string& fileName, const std::string& baseName) {
    if (fileName == baseName) return true;
    const std::string prefix = baseName + ".";
    if (!fileName.starts_with(prefix) || fileName.size() == prefix.size() ||
        fileName.find_first_of("/\\") != std::string::npos)
        return false;
    return fileName.find_first_not_of("0123456789", prefix.size()) != std::string::npos;
}

} // namespace

std::string ChecksumFileName(const std::string& partBaseName) { return partBaseName + ".sha256"; }

std::string ChecksumFileText(const SeriesRecord& record) {
    std::string text = std::string(kSeriesMarker) + "\n";
    text += "# Check the split files with: sha256sum -c " + escaped(record.sourceName) + ".sha256\n";
    text += "# source: " + escaped(record.sourceName) + "\n";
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

std::optional<ChecksumLine> ReadChecksumLine(const std::string& line, Digest::Kind kind) {
    return hashLine(line, lineFormat(kind));
}

std::string ChecksumLineText(const std::string& hash, const std::string& name) {
    return (needsEscape(name) ? "\\" : "") + hash + "  " + escaped(name) + "\n";
}

std::string EscapedLineName(const std::string& name) { return needsEscape(name) ? "\\" + escaped(name) : name; }

bool WrittenBySplit(const std::string& text) {
    // A copy that went through an editor or another system may have gained a
    // byte-order mark and Windows line ends; it still describes our series.
    const std::size_t start = text.starts_with(kByteOrderMark) ? std::strlen(kByteOrderMark) : 0;
    const std::string_view marker = kSeriesMarker;
    if (text.compare(start, marker.size(), marker) != 0) return false;
    const std::string_view rest = std::string_view(text).substr(start + marker.size());
    return rest.starts_with("\n") || rest.starts_with("\r\n");
}

std::optional<std::string> ReadSeriesChecksums(const std::string& text, const std::string& baseName,
                                               const std::string& fileName, SeriesChecksums& out) {
    return ReadSeriesChecksums(text, SeriesNaming(baseName, Numbering::FourDigits, 0), fileName, out);
}

std::optional<std::string> ReadSeriesChecksums(const std::string& text, const SeriesNaming& naming,
                                               const std::string& fileName, SeriesChecksums& out,
                                               Digest::Kind kind) {
    out = SeriesChecksums{};
    const std::string baseName = naming.entryBase();
    const LineFormat format = lineFormat(kind);
    const auto problem = [&](const std::string& why) {
        return std::optional<std::string>("The checksum file '" + fileName + "' can not be used: " + why + ".");
    };
    if (text.size() > kMaxChecksumFileBytes) return problem("it is too large");
    SeriesRecord record;
    std::map<std::int64_t, std::int64_t> lengths;
    bool sawComplete = false;
    const bool bySplit = kind == Digest::Kind::Sha256 && WrittenBySplit(text);
    std::size_t start = text.starts_with(kByteOrderMark) ? std::strlen(kByteOrderMark) : 0;
    for (std::int64_t lineNumber = 1; start < text.size(); ++lineNumber) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.pop_back(); // written on another system
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (bySplit && !recordLine(line, record, lengths, sawComplete))
                return problem("line " + std::to_string(lineNumber) + " does not describe the series");
            continue;
        }
        const auto entry = hashLine(line, format);
        if (!entry)
            return problem("line " + std::to_string(lineNumber) + " is not " +
                           (kind == Digest::Kind::Md5 ? "an MD5" : "a SHA-256") + " checksum line");
        if (entry->name == baseName) {
            out.wholeHashes.push_back(entry->hash);
        } else if (const auto position = naming.PositionOf(entry->name)) {
            const auto [it, added] = out.fileHashes.emplace(*position, entry->hash);
            if (!added && it->second != entry->hash)
                return problem("it lists split file " + entry->name + " twice, with different checksums");
        } else {
            out.otherLines.push_back("line " + std::to_string(lineNumber) + ": " + escaped(entry->name));
        }
    }
    if (!bySplit) return std::nullopt;
    if (record.numbering != naming.numbering() || record.firstIndex != naming.first())
        return problem("it describes split files numbered from ." + IndexText(record.numbering, record.firstIndex));
    if (const auto why = recordProblem(record, lengths, sawComplete, out)) return problem(*why);
    if (record.sourceName != baseName) return problem("it describes the split files of '" + record.sourceName + "'");
    if (record.complete) out.wholeHashes.push_back(record.sourceHash);
    out.record = std::move(record);
    return std::nullopt;
}

std::optional<std::string> ReadCrcFile(const std::string& text, const std::string& baseName,
                                       const std::string& fileName, CrcRecord& out) {
    out = CrcRecord{};
    const auto problem = [&](const std::string& why) {
        return std::optional<std::string>("The check file '" + fileName + "' can not be used: " + why + ".");
    };
    if (text.size() > kMaxChecksumFileBytes) return problem("it is too large");
    bool sawName = false, sawLength = false;
    std::size_t start = text.starts_with(kByteOrderMark) ? std::strlen(kByteOrderMark) : 0;
    for (std::int64_t lineNumber = 1; start < text.size(); ++lineNumber) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.pop_back();
        const auto equals = line.find('=');
        if (line.empty() || equals == std::string::npos) continue; // a heading or a blank line
        const std::string key = lower(line.substr(0, equals));
        const std::string value = line.substr(equals + 1);
        const std::string where = "line " + std::to_string(lineNumber);
        if (key == "filename") {
            out.fileName = value;
            sawName = true;
        } else if (key == "size") {
            const auto n = number(value);
            if (!n) return problem(where + " has no length");
            out.length = *n;
            sawLength = true;
        } else if (key == "crc32") {
            if (value.empty() || value.size() > 8 || !isHex(value, value.size())) return problem(where + " has no CRC-32");
            out.crc32 = std::string(8 - value.size(), '0') + lower(value);
        }
    }
    if (!sawName || !sawLength || out.crc32.empty()) return problem("it needs the lines filename=, size= and crc32=");
    if (!namesJoinedFile(out.fileName, baseName))
        return problem("it describes '" + escaped(out.fileName) + "', not '" + escaped(baseName) + "'");
    return std::nullopt;
}

} // namespace kestrova
