// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// NAME.crc as several file managers write it beside a series: "filename=",
// "size=" and "crc32=" lines about the joined file, among others (a heading)
// that say nothing to a join.
#include "core/series/formats/check_format.h"
#include "core/series/formats/checksum_lines.h"
#include "core/series/formats/text_lines.h"

namespace kestrova {

namespace {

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

// Reads the text into `out`, or says why it cannot be used.
std::optional<std::string> readCrc(const std::string& text, const std::string& baseName, CrcRecord& out) {
    bool sawName = false, sawLength = false;
    TextLines lines(text);
    for (std::string line; lines.Next(line);) {
        const auto equals = line.find('=');
        if (line.empty() || equals == std::string::npos) continue; // a heading or a blank line
        const std::string key = LowerCase(line.substr(0, equals));
        const std::string value = line.substr(equals + 1);
        const std::string where = "line " + std::to_string(lines.Number());
        if (key == "filename") {
            out.fileName = value;
            sawName = true;
        } else if (key == "size") {
            const auto n = DecimalNumber(value);
            if (!n) return where + " has no length";
            out.length = *n;
            sawLength = true;
        } else if (key == "crc32") {
            if (value.empty() || value.size() > 8 || !IsHex(value, value.size())) return where + " has no CRC-32";
            out.crc32 = std::string(8 - value.size(), '0') + LowerCase(value);
        }
    }
    if (!sawName || !sawLength || out.crc32.empty()) return std::string("it needs the lines filename=, size= and crc32=");
    if (!namesJoinedFile(out.fileName, baseName))
        return "it describes '" + EscapedName(out.fileName) + "', not '" + EscapedName(baseName) + "'";
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadCrcFile(const std::string& text, const std::string& baseName,
                                       const std::string& fileName, CrcRecord& out) {
    out = CrcRecord{};
    if (text.size() > kMaxChecksumFileBytes) return UnusableCheckFile(kCheckFileNoun, fileName, "it is too large");
    if (auto why = readCrc(text, baseName, out)) return UnusableCheckFile(kCheckFileNoun, fileName, *why);
    return std::nullopt;
}

std::optional<std::string> ReadCrcCheckFile(const std::string& text, const SeriesNaming& naming, SeriesCheck& out) {
    CrcRecord crc;
    if (auto why = readCrc(text, naming.entryBase(), crc)) return why;
    out.checks.wholeHashes.push_back(crc.crc32);
    out.listedTotal = crc.length;
    out.wholeName = crc.fileName;
    return std::nullopt;
}

} // namespace kestrova
