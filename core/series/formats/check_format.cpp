// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/series/formats/check_format.h"

namespace kestrova {

namespace {

// In the order they are looked for: the series' own checksum file first.
constexpr CheckFormat kFormats[] = {
    {".sha256", Digest::Kind::Sha256, kChecksumFileNoun, &ReadSha256CheckFile},
    {".md5", Digest::Kind::Md5, kChecksumFileNoun, &ReadMd5CheckFile},
    {".crc", Digest::Kind::Crc32, kCheckFileNoun, &ReadCrcCheckFile},
};

} // namespace

std::span<const CheckFormat> CheckFormats() { return kFormats; }

const CheckFormat* CheckFormatNamed(const std::string& path) {
    for (const CheckFormat& format : kFormats)
        if (path.ends_with(format.extension)) return &format;
    return nullptr;
}

const CheckFormat& CheckFormatOf(Digest::Kind kind) {
    for (const CheckFormat& format : kFormats)
        if (format.kind == kind) return format;
    return kFormats[0]; // not reached: every kind of digest has a format
}

std::string UnusableCheckFile(const char* noun, const std::string& fileName, const std::string& why) {
    return std::string(noun) + " '" + fileName + "' can not be used: " + why + ".";
}

std::optional<std::string> ReadCheckText(const CheckFormat& format, const std::string& text,
                                         const SeriesNaming& naming, const std::string& fileName,
                                         SeriesCheck& out) {
    out = SeriesCheck{};
    if (text.size() > kMaxChecksumFileBytes) return UnusableCheckFile(format.noun, fileName, "it is too large");
    if (auto why = format.read(text, naming, out)) return UnusableCheckFile(format.noun, fileName, *why);
    return std::nullopt;
}

} // namespace kestrova
