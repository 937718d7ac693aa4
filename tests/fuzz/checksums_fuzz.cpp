// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary texts to the checksum file reader as the checksum file of a few
// series, names with a backslash and a line break among them, and to the readers
// of other tools' check files (md5sum's format, .crc), also as files that the
// join's and verify's shared reader opens. Besides crashes it looks for readings
// that break the reader's promises: an accepted record is whole and consistent,
// every hash is 64 lower-case hex digits, a record written out again (or with a
// byte-order mark and Windows line ends) reads back as the same record, a .crc
// file describes the series' joined file, and an accepted check file checks
// something.
#include "core/join/join_run.h"
#include "core/series/check_file.h"
#include "core/series/series_checksums.h"
#include "tests/support/series_checksums_of.h"
#include "tests/fuzz/fuzz_folder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace kestrova;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool isHash(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool sameRecord(const SeriesRecord& a, const SeriesRecord& b) {
    return a.sourceName == b.sourceName && a.sourceLength == b.sourceLength && a.fileLengths == b.fileLengths &&
           a.complete == b.complete && a.fileHashes == b.fileHashes && a.sourceHash == b.sourceHash;
}

void checkRecord(const SeriesRecord& record, const SeriesChecksums& read, const std::string& baseName) {
    check(record.sourceName == baseName);
    check(!record.fileLengths.empty() && static_cast<std::int64_t>(record.fileLengths.size()) <= kMaxSeriesFiles);
    std::int64_t total = 0;
    for (const std::int64_t length : record.fileLengths) {
        check(length >= 0 && length <= record.sourceLength - total);
        total += length;
    }
    check(total == record.sourceLength);
    if (!record.complete) {
        check(record.fileHashes.empty() && record.sourceHash.empty());
        return;
    }
    check(record.fileHashes.size() == record.fileLengths.size() && isHash(record.sourceHash));
    check(read.fileHashes.size() == record.fileHashes.size());
    for (std::size_t i = 0; i < record.fileHashes.size(); ++i)
        check(read.fileHashes.at(static_cast<std::int64_t>(i)) == record.fileHashes[i]);
    check(!read.wholeHashes.empty() && read.wholeHashes.back() == record.sourceHash);
}

void checkRoundTrip(const SeriesRecord& record, const std::string& baseName) {
    const std::string text = ChecksumFileText(record);
    check(WrittenBySplit(text));
    SeriesChecksums again;
    check(!ReadSeriesChecksums(text, baseName, "f.sha256", again));
    check(again.record && sameRecord(*again.record, record));
    check(again.otherLines.empty());
    check(again.fileHashes.size() == record.fileHashes.size());
    check(again.wholeHashes.size() == (record.complete ? 1u : 0u));

    // As an editor on another system may save it.
    std::string rewritten = "\xEF\xBB\xBF";
    for (const char c : text) rewritten += c == '\n' ? std::string("\r\n") : std::string(1, c);
    check(WrittenBySplit(rewritten));
    SeriesChecksums edited;
    check(!ReadSeriesChecksums(rewritten, baseName, "f.sha256", edited));
    check(edited.record && sameRecord(*edited.record, record) && edited.fileHashes == again.fileHashes);
}

// The text as the check file NAME + `extension` of the series m.0000, ... read by
// the reader that join and verify share: refused with a message naming it, or
// accepted with something to check, as the text readers read it.
void checkSharedReader(const std::string& text, const char* extension, Digest::Kind kind) {
    const std::string path = FuzzFolder() + "m" + extension;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        check(static_cast<bool>(out));
    }
    const SeriesNaming naming(FuzzFolder() + "m", Numbering::FourDigits, 0);
    std::string base;
    const auto file = CheckFileNamed(path, base);
    check(file && file->kind == kind && base == naming.base());
    SeriesCheck read;
    if (const auto why = ReadCheckFile(*file, naming, read)) {
        check(why->starts_with(std::string(kind == Digest::Kind::Crc32 ? "The check file '" : "The checksum file '") +
                               (kind == Digest::Kind::Crc32 ? "m.crc" : std::string("m") + extension) + "' "));
        return;
    }
    check(read.checks.record || !read.checks.fileHashes.empty() || !read.checks.wholeHashes.empty());
    if (kind == Digest::Kind::Crc32) {
        check(read.listedTotal && read.checks.wholeHashes.size() == 1);
        return;
    }
    SeriesChecksums plain;
    check(!ReadSeriesChecksums(text, naming, std::string("m") + extension, plain, kind));
    check(plain.fileHashes == read.checks.fileHashes && plain.wholeHashes == read.checks.wholeHashes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* baseName : {"movie.avi", "a\\b", "line\nbreak", "m"}) {
        SeriesChecksums read;
        if (const auto why = ReadSeriesChecksums(text, baseName, "f.sha256", read)) {
            check(why->starts_with("The checksum file 'f.sha256' can not be used: "));
            continue;
        }
        for (const auto& [index, hash] : read.fileHashes) check(index >= 0 && index < kMaxSeriesFiles && isHash(hash));
        for (const std::string& hash : read.wholeHashes) check(isHash(hash));
        for (const std::string& line : read.otherLines) check(line.starts_with("line ") && line.find('\n') == std::string::npos);
        check(read.record.has_value() == WrittenBySplit(text));
        if (!read.record) continue;
        checkRecord(*read.record, read, baseName);
        checkRoundTrip(*read.record, baseName);
    }
    // Other tools' check files: md5sum's format for a series numbered from .001,
    // and the .crc file of file managers.
    const SeriesNaming fromOne("d/film.mkv", Numbering::ThreeDigits, 1);
    SeriesChecksums md5;
    if (!ReadSeriesChecksums(text, fromOne, "f.md5", md5, Digest::Kind::Md5)) {
        check(!md5.record);
        for (const auto& [position, hash] : md5.fileHashes)
            check(position >= 0 && position < kMaxSeriesFiles && hash.size() == 32 &&
                  hash.find_first_not_of("0123456789abcdef") == std::string::npos);
    }
    // The joined file's own name, or one it was cut from: "film.mkv" for "film".
    for (const std::string base : {"film.mkv", "film"}) {
        CrcRecord crc;
        if (ReadCrcFile(text, base, "f.crc", crc)) continue;
        check(crc.length >= 0 && crc.crc32.size() == 8 &&
              crc.crc32.find_first_not_of("0123456789abcdef") == std::string::npos);
        const std::string rest = crc.fileName.substr(std::min(crc.fileName.size(), base.size() + 1));
        check(crc.fileName == base ||
              (crc.fileName.starts_with(base + ".") && !rest.empty() && rest.find_first_of("/\\") == std::string::npos &&
               rest.find_first_not_of("0123456789") != std::string::npos));
    }
    checkSharedReader(text, ".sha256", Digest::Kind::Sha256);
    checkSharedReader(text, ".md5", Digest::Kind::Md5);
    checkSharedReader(text, ".crc", Digest::Kind::Crc32);
    return 0;
}
