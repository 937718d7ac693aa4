// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/formats/checksum_lines.h"

#include "core/series/formats/text_lines.h"
#include "core/series/series_checksums.h"

namespace kestrova {

namespace {

// A line for one file, as sha256sum or md5sum writes it.
struct LineFormat {
    std::size_t hexLength;
    std::string tag;  // of the tagged form: "SHA256", "MD5"
    std::string noun; // in messages: "a SHA-256 checksum line"
};

LineFormat lineFormat(Digest::Kind kind) {
    const bool md5 = kind == Digest::Kind::Md5;
    return {Digest::HexLength(kind), md5 ? "MD5" : "SHA256", md5 ? "an MD5 checksum line" : "a SHA-256 checksum line"};
}

// Names with a backslash or a line break are written as sha256sum writes them:
// escaped, with a backslash before the line.
bool needsEscape(const std::string& name) { return name.find_first_of("\\\n\r") != std::string::npos; }

// Takes `line` by value because it strips the leading backslash from its own copy. Both forms end
// in the same checks on hash and name.
std::optional<ChecksumLine> hashLine(std::string line, const LineFormat& format) {
    const bool escapedName = !line.empty() && line[0] == '\\';
    if (escapedName) line.erase(0, 1);
    ChecksumLine out;
    const std::string tag = format.tag + " (";
    const std::size_t n = format.hexLength;
    if (line.starts_with(tag)) {
        // Searched from the end, so that a name may hold the separator itself: "SHA256 (a) = b) =
        // HASH" gives the name "a) = b".
        const auto close = line.rfind(") = ");
        if (close == std::string::npos || close < tag.size()) return std::nullopt;
        out.name = line.substr(tag.size(), close - tag.size());
        out.hash = line.substr(close + 4);
    } else {
        // The least a plain line can be is the hash, two separator characters and a name of one:
        // 35 characters for MD5, whose hash has 32. The size is tested first, so that the two
        // indexes after it stay inside the line.
        if (line.size() < n + 3 || line[n] != ' ' || (line[n + 1] != ' ' && line[n + 1] != '*')) return std::nullopt;
        out.hash = line.substr(0, n);
        out.name = line.substr(n + 2);
    }
    // The tagged form took all that follows the separator as its hash, so its length is checked
    // only here.
    if (!IsHex(out.hash, n) || out.name.empty()) return std::nullopt;
    out.hash = LowerCase(out.hash);
    // Without the leading backslash on the line, backslashes in the name are ordinary characters
    // and stay as they are.
    if (escapedName) {
        auto name = UnescapedName(out.name);
        if (!name) return std::nullopt;
        out.name = *name;
    }
    if (out.name.starts_with("./")) out.name.erase(0, 2);
    return out;
}

} // namespace

std::string EscapedName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Reads left to right and takes each escape as a pair, so an escaped backslash followed by the
// letter n stays those two characters and does not turn into a line break.
std::optional<std::string> UnescapedName(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps on to the character after the backslash; a backslash that ends the text escapes
        // nothing and is refused.
        if (++i == text.size()) return std::nullopt;
        if (text[i] == '\\') out += '\\';
        else if (text[i] == 'n') out += '\n';
        else if (text[i] == 'r') out += '\r';
        else return std::nullopt;
    }
    return out;
}

std::string EscapedLineName(const std::string& name) { return needsEscape(name) ? "\\" + EscapedName(name) : name; }

std::string ChecksumLineText(const std::string& hash, const std::string& name) {
    // EscapedName changes nothing in a name that needs no escape, so it can be called for both
    // cases; only the leading backslash depends on the test.
    return (needsEscape(name) ? "\\" : "") + hash + "  " + EscapedName(name) + "\n";
}

std::optional<ChecksumLine> ReadChecksumLine(const std::string& line, Digest::Kind kind) {
    return hashLine(line, lineFormat(kind));
}

// Stops at the first line it cannot use, and `out` then still holds what the lines before it gave.
std::optional<std::string> ReadChecksumLines(const std::string& text, const SeriesNaming& naming,
                                             Digest::Kind kind, SeriesChecksums& out,
                                             const CommentReader& comment) {
    out = SeriesChecksums{};
    const std::string baseName = naming.entryBase();
    const LineFormat format = lineFormat(kind);
    TextLines lines(text);
    for (std::string line; lines.Next(line);) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (!comment) continue;
            if (auto why = comment(line, lines.Number())) return why;
            continue;
        }
        const auto entry = hashLine(line, format);
        const std::string where = "line " + std::to_string(lines.Number());
        if (!entry) return where + " is not " + format.noun;
        if (entry->name == baseName) {
            // Every hash listed for the whole file is kept, repeated or differing; unlike a split
            // file listed twice, this is no error here.
            out.wholeHashes.push_back(entry->hash);
        } else if (const auto position = naming.PositionOf(entry->name)) {
            // emplace leaves an earlier entry in place and returns it, so a split file listed
            // again with the same hash passes and one with another hash is refused.
            const auto [it, added] = out.fileHashes.emplace(*position, entry->hash);
            if (!added && it->second != entry->hash)
                return "it lists split file " + entry->name + " twice, with different checksums";
        } else {
            // A line for some other file is noted and does not fail the read. Its name is escaped
            // again, so that one with a line break stays on one line of a message.
            out.otherLines.push_back(where + ": " + EscapedName(entry->name));
        }
    }
    return std::nullopt;
}

} // namespace kestrova
