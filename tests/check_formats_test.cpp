// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The formats of the check file beside a series: each known by its extension,
// looked for in its order and read by its own reader, on real files; and the
// lines of a check file's text as any system may have saved it.
#include "core/platform/digest.h"
#include "core/series/check_file.h"
#include "core/series/formats/text_lines.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The tests follow a check file from its name to its content: name rows and real files in a
// temporary folder show which format is chosen, then each reader is given a text it takes and one
// it refuses, and last the line splitter is tried alone. These bytes are never written to disk.
// Only their digest and their length, 15, go into the texts, so a reader is tested on what the
// check file says and not on the data it describes.
const std::string kBytes = "the joined file";

std::string digestHex(Digest::Kind kind) {
    Digest digest(kind);
    digest.Update(kBytes.data(), kBytes.size());
    return digest.Hex();
}

} // namespace

TEST(CheckFormatsTest, EveryFormatIsFoundByItsExtensionAndFindsItsFile) {
    for (const CheckFormat& format : CheckFormats()) {
        SCOPED_TRACE(format.extension);
        std::string base;
        const auto named = CheckFileNamed(std::string("d/film.mkv") + format.extension, base);
        ASSERT_TRUE(named);
        // Addresses are compared, so format() has to refer to the very entry of CheckFormats(); an
        // equal copy would fail.
        EXPECT_EQ(&named->format(), &format);
        EXPECT_EQ(named->kind, format.kind);
        EXPECT_EQ(base, "d/film.mkv");

        TempDir dir;
        // The file is empty because finding depends on the name alone; its text matters only once
        // ReadCheckFile is called.
        WriteFile(dir.file(std::string("film.mkv") + format.extension), "");
        const auto found = FindCheckFile(SeriesNaming(dir.file("film.mkv"), Numbering::ThreeDigits, 1));
        ASSERT_TRUE(found);
        EXPECT_EQ(&found->format(), &format);
        EXPECT_EQ(found->kind, format.kind);
        EXPECT_EQ(found->path, dir.file(std::string("film.mkv") + format.extension));
    }
}

struct NameRow {
    const char* name;
    const char* path;
    bool checkFile;
    // Compared only where checkFile is true; in the refused rows it just fills the field.
    Digest::Kind kind;
};

class CheckFileNamedTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(CheckFileNamedTest, KnowsTheFormatByTheExtension) {
    const NameRow& row = GetParam();
    std::string base = "unchanged";
    const auto file = CheckFileNamed(row.path, base);
    ASSERT_EQ(file.has_value(), row.checkFile);
    // A refused name leaves the optional empty, so the lines below must not dereference it.
    if (!row.checkFile) return;
    EXPECT_EQ(file->path, row.path);
    EXPECT_EQ(file->kind, row.kind);
    EXPECT_EQ(file->format().kind, row.kind);
    // Base and extension must rebuild the path with nothing lost: "d/film.mkv" + ".md5" gives
    // "d/film.mkv.md5". A base left at "unchanged" fails here.
    EXPECT_EQ(base + file->format().extension, row.path);
}

// The refused rows mark the limits: ".md5" counts only at the end of the name, and "d/.crc" has no
// file name left before its extension.
INSTANTIATE_TEST_SUITE_P(
    Names, CheckFileNamedTest,
    ::testing::Values(NameRow{"Sha256", "d/film.mkv.sha256", true, Digest::Kind::Sha256},
                      NameRow{"Md5", "d/film.mkv.md5", true, Digest::Kind::Md5},
                      NameRow{"Crc", "film.crc", true, Digest::Kind::Crc32},
                      NameRow{"SplitFile", "d/film.mkv.001", false, Digest::Kind::Sha256},
                      NameRow{"OtherExtension", "d/film.mkv.sha1", false, Digest::Kind::Sha256},
                      NameRow{"ExtensionWithinTheName", "d/film.md5.txt", false, Digest::Kind::Sha256},
                      NameRow{"ExtensionAlone", "d/.crc", false, Digest::Kind::Sha256}),
    RowName());

TEST(CheckFormatsTest, SeriesWithSeveralCheckFilesHasTheFirstInTheirOrder) {
    TempDir dir;
    const SeriesNaming naming(dir.file("film.mkv"), Numbering::ThreeDigits, 1);
    // Written in the reverse of the expected order, so a search that went by creation would give
    // .crc first and fail.
    for (const char* extension : {".crc", ".md5", ".sha256"}) WriteFile(dir.file(std::string("film.mkv") + extension), "");
    for (const char* extension : {".sha256", ".md5", ".crc"}) {
        const auto found = FindCheckFile(naming);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->path, dir.file(std::string("film.mkv") + extension));
        // Removing the file just found lets the next in order come up; after three rounds none is
        // left and the search must come back empty.
        std::filesystem::remove(found->path);
    }
    EXPECT_FALSE(FindCheckFile(naming));
}

// A check file of the series film.mkv.001, ... in one format: a text that its
// reader takes for the joined file, and one it refuses with the message it gives.
struct ReadRow {
    const char* name;
    const char* extension;
    Digest::Kind kind;
    // A plain function pointer, so the lambdas in the rows may capture nothing; they can still use
    // kBytes, which has namespace scope.
    std::string (*usable)(const std::string& hash);
    std::string refusal;
};

class ReadCheckFileTest : public ::testing::TestWithParam<ReadRow> {
protected:
    TempDir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // calls dir.file().
    SeriesNaming naming{dir.file("film.mkv"), Numbering::ThreeDigits, 1};

    // Gives the file back through the same search as the program's, so the result may be empty and
    // each test asserts it before use.
    std::optional<CheckFile> write(const std::string& text) {
        WriteFile(dir.file(std::string("film.mkv") + GetParam().extension), text);
        return FindCheckFile(naming);
    }
};

TEST_P(ReadCheckFileTest, ItsReaderTakesItsTextForTheJoinedFile) {
    const ReadRow& row = GetParam();
    const auto file = write(row.usable(digestHex(row.kind)));
    ASSERT_TRUE(file);
    SeriesCheck check;
    // An empty result means success; otherwise it holds the reason, which is printed if the
    // assertion fails.
    const auto why = ReadCheckFile(*file, naming, check);
    ASSERT_FALSE(why) << *why;
    EXPECT_EQ(check.checks.wholeHashes, std::vector<std::string>{digestHex(row.kind)});
    EXPECT_TRUE(check.checks.fileHashes.empty());
    EXPECT_FALSE(check.checks.record);
    EXPECT_EQ(check.wholeName, "film.mkv");
    // Only the .crc text has a size= line, so only that format can give a total.
    EXPECT_EQ(check.listedTotal.has_value(), row.kind == Digest::Kind::Crc32);
}

TEST_P(ReadCheckFileTest, ItsReaderRefusesAnotherTextNamingTheFile) {
    const auto file = write("not a check file\n");
    ASSERT_TRUE(file);
    SeriesCheck check;
    // An empty result never equals the message, so a reader that accepted the text would fail here
    // too.
    EXPECT_EQ(ReadCheckFile(*file, naming, check), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReadCheckFileTest,
    ::testing::Values(
        ReadRow{"Sha256", ".sha256", Digest::Kind::Sha256,
                [](const std::string& hash) { return hash + "  film.mkv\n"; },
                "The checksum file 'film.mkv.sha256' can not be used: line 1 is not a SHA-256 checksum line."},
        ReadRow{"Md5", ".md5", Digest::Kind::Md5,
                [](const std::string& hash) { return "MD5 (film.mkv) = " + hash + "\n"; },
                "The checksum file 'film.mkv.md5' can not be used: line 1 is not an MD5 checksum line."},
        ReadRow{"Crc", ".crc", Digest::Kind::Crc32,
                [](const std::string& hash) {
                    // The size is taken from kBytes so that it agrees with the hash: the line
                    // reads size=15.
                    return "filename=film.mkv\nsize=" + std::to_string(kBytes.size()) + "\ncrc32=" + hash + "\n";
                },
                "The check file 'film.mkv.crc' can not be used: it needs the lines filename=, size= and crc32=."}),
    RowName());

struct LinesRow {
    const char* name;
    std::string text;
    std::vector<std::pair<std::int64_t, std::string>> lines; // by number
};

class TextLinesTest : public ::testing::TestWithParam<LinesRow> {};

TEST_P(TextLinesTest, GivesEachLineWithItsNumber) {
    std::vector<std::pair<std::int64_t, std::string>> read;
    TextLines lines(GetParam().text);
    // Number() is asked only after Next() has given a line, so it belongs to the line just read.
    for (std::string line; lines.Next(line);) read.emplace_back(lines.Number(), line);
    EXPECT_EQ(read, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextLinesTest,
    ::testing::Values(LinesRow{"Empty", "", {}},
                      LinesRow{"UnixLineEnds", "a\nb\n", {{1, "a"}, {2, "b"}}},
                      LinesRow{"WindowsLineEnds", "a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
                      LinesRow{"LastLineWithoutAnEnd", "a\nb", {{1, "a"}, {2, "b"}}},
                      LinesRow{"BlankLinesAreCounted", "a\n\n\r\nb\n", {{1, "a"}, {2, ""}, {3, ""}, {4, "b"}}},
                      LinesRow{"ByteOrderMarkBeforeTheFirstLine", "\xEF\xBB\xBF" "a\r\nb\n", {{1, "a"}, {2, "b"}}},
                      LinesRow{"ByteOrderMarkLaterIsText", "a\n\xEF\xBB\xBF" "b\n", {{1, "a"}, {2, "\xEF\xBB\xBF" "b"}}},
                      LinesRow{"CarriageReturnWithinALineIsText", "a\rb\n", {{1, "a\rb"}}}),
    RowName());
