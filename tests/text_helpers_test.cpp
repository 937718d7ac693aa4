// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/platform/text_helpers.h"
#include "core/series/series_naming.h"

#include "tests/support/row_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace kestrova;

// Pins the exact text and numbers that the size, path, date and rounding helpers return, including
// their limits and the exceptions they throw. Sizes, path splits and extensions are table-driven:
// a row struct holds the input and expected text, a parameterised fixture carries one row, and a
// single test body compares them. The remaining helpers are called directly in plain tests. The
// tests hand no objects to each other, but the date test sets LC_ALL for the whole process and
// leaves it set.
struct SpaceRow {
    const char* name;
    double bytes;
    const char* text;
};

class SpaceValueTest : public ::testing::TestWithParam<SpaceRow> {};

TEST_P(SpaceValueTest, ShowsSizeWithUnit) { EXPECT_EQ(SpaceValue(GetParam().bytes), GetParam().text); }

// A value is divided by 1024 only while it is greater than 1024, so 1048576 stops at 1024KB, while
// 1048577 is divided twice and rounds to 1MB. Whole bytes are cut, not rounded: 1.9 gives 1Byte.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SpaceValueTest,
    ::testing::Values(SpaceRow{"Zero", 0, "0Byte"}, SpaceRow{"FractionDropped", 1.9, "1Byte"},
                      SpaceRow{"BelowKB", 1023, "1023Byte"}, SpaceRow{"ExactlyKBNotDivided", 1024, "1024Byte"},
                      SpaceRow{"JustAboveKB", 1025, "1KB"}, SpaceRow{"OneAndHalfKB", 1536, "1.5KB"},
                      SpaceRow{"BelowMB", 1048575, "1024KB"}, SpaceRow{"ExactlyMB", 1048576, "1024KB"},
                      SpaceRow{"JustAboveMB", 1048577, "1MB"}, SpaceRow{"TenMillion", 10000000, "9.54MB"},
                      SpaceRow{"Largest32Bit", 2147483647, "2GB"},
                      SpaceRow{"ThreeGiBAndMore", 3221237817.0, "3GB"},
                      SpaceRow{"Terabytes", 1649267441664.0 * 1.25, "1.88TB"},
                      SpaceRow{"SixDivisionsHaveNoUnit", 1180591620717411303424.0, "1024"},
                      SpaceRow{"NegativeIsBytes", -5, "-5Byte"},
                      SpaceRow{"SmallNegativeIsZero", -0.5, "0Byte"}),
    kestrova::testing::RowName());

// A true result does not mean the text is a number: empty text, a comma and stray letters all
// pass.
TEST(ChkintTest, FalseOnlyForAPoint) {
    EXPECT_TRUE(chkint("12"));
    EXPECT_TRUE(chkint(""));
    EXPECT_TRUE(chkint("1,5"));
    EXPECT_TRUE(chkint("-1e5 x"));
    EXPECT_FALSE(chkint("1.5"));
    EXPECT_FALSE(chkint("."));
}

struct PathRow {
    const char* name;
    const char* path;
    const char* fileName;
    const char* directory;
};

class PathPartsTest : public ::testing::TestWithParam<PathRow> {};

// The directory keeps its closing separator, so directory plus file name gives back the whole
// path.
TEST_P(PathPartsTest, SplitsAtLastSeparator) {
    EXPECT_EQ(fGetFileNameFromPath(GetParam().path), GetParam().fileName);
    EXPECT_EQ(DirectoryPart(GetParam().path), GetParam().directory);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathPartsTest,
    ::testing::Values(PathRow{"Backslash", "C:\\data\\movie.avi", "movie.avi", "C:\\data\\"},
                      PathRow{"TrailingBackslash", "C:\\data\\", "", "C:\\data\\"},
                      PathRow{"Slash", "/home/ann/movie.avi", "movie.avi", "/home/ann/"},
                      PathRow{"RootOnly", "/", "", "/"},
                      PathRow{"MixedTakesTheLast", "a\\b/c", "c", "a\\b/"},
                      PathRow{"SlashBeforeBackslash", "/x/a\\b", "b", "/x/a\\"}),
    kestrova::testing::RowName());

// A bare file name is an error here, not a path with an empty directory.
TEST(PathPartsFailTest, NoSeparatorOrEmptyFails) {
    EXPECT_THROW(fGetFileNameFromPath("movie.avi"), std::invalid_argument);
    EXPECT_THROW(fGetFileNameFromPath(""), std::invalid_argument);
    EXPECT_THROW(DirectoryPart("movie.avi"), std::invalid_argument);
}

TEST(PathPartsFailTest, TextsLongerThan32767CharactersOverflow) {
    // The slash and 32766 letters make exactly 32767 characters, the longest accepted text; one
    // more letter overflows. Without the slash the calls would fail for lack of a separator
    // instead.
    const std::string longest = "/" + std::string(32766, 'a');
    EXPECT_EQ(fGetFileNameFromPath(longest).size(), 32766u);
    EXPECT_THROW(fGetFileNameFromPath(longest + "a"), std::overflow_error);
    EXPECT_THROW(Extension(longest + "a"), std::overflow_error);
}

struct ExtensionRow {
    const char* name;
    const char* path;
    const char* extension;
};

class ExtensionTest : public ::testing::TestWithParam<ExtensionRow> {};

// Unlike the path splitters, this accepts a bare name or empty text. A missing point and a
// trailing point both give an empty result, so callers can't tell them apart.
TEST_P(ExtensionTest, TakesTextAfterLastPointOfLastComponent) {
    EXPECT_EQ(Extension(GetParam().path), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExtensionTest,
    ::testing::Values(ExtensionRow{"Plain", "C:\\data\\movie.avi", "avi"},
                      ExtensionRow{"LastPointWins", "C:\\data\\archive.tar.gz", "gz"},
                      ExtensionRow{"PointInFolderOnly", "C:\\data.old\\readme", ""},
                      ExtensionRow{"TrailingPoint", "C:\\data\\name.", ""},
                      ExtensionRow{"SlashStops", "C:\\data/readme", ""},
                      ExtensionRow{"LeadingPoint", ".profile", "profile"},
                      ExtensionRow{"NoPointAtAll", "readme", ""}, ExtensionRow{"Empty", "", ""}),
    kestrova::testing::RowName());

// Four digits is a minimum width, never a cut, so from 10000 on the texts no longer sort in
// numeric order.
TEST(PartIndexTextTest, ZeroFillsToFourDigits) {
    EXPECT_EQ(PartIndexText(0), "0000");
    EXPECT_EQ(PartIndexText(7), "0007");
    EXPECT_EQ(PartIndexText(9999), "9999");
    EXPECT_EQ(PartIndexText(10000), "10000");
    EXPECT_EQ(PartIndexText(123456), "123456");
}

TEST(DateCaptionTest, WeekdayDayMonthYear) {
    ::setenv("LC_ALL", "C", 1);
    std::tm date{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
    date.tm_year = 2006 - 1900;
    date.tm_mon = 2;
    date.tm_mday = 28;
    // Noon leaves room for mktime to shift the hour for daylight saving without changing the day.
    date.tm_hour = 12;
    // Works out tm_wday, which the zeroed struct leaves at 0, meaning Sunday.
    std::mktime(&date);
    EXPECT_EQ(DateCaption(date), "Tuesday, 28 March 2006");
    date.tm_mday = 5;
    // Changing tm_mday alone would leave tm_wday at Tuesday.
    std::mktime(&date);
    EXPECT_EQ(DateCaption(date), "Sunday, 5 March 2006");
}

TEST(RoundHalfEvenTest, HalvesGoToEven) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.4999), 2);
    EXPECT_EQ(RoundHalfEven(2.5001), 3);
    EXPECT_EQ(RoundHalfEven(3221237817.0), 3221237817);
    // 1e19 is beyond the signed 64-bit range, which ends near 9.22e18.
    EXPECT_THROW(RoundHalfEven(1e19), std::overflow_error);
}

// Rounding counts decimals, not significant digits: 333.333 keeps two decimals, while 3221237817
// keeps all ten digits.
TEST(NumberTextTest, ShortestDecimalForm) {
    EXPECT_EQ(NumberText(6), "6");
    EXPECT_EQ(NumberText(9.5), "9.5");
    EXPECT_EQ(NumberText(333.333), "333.33");
    EXPECT_EQ(NumberText(-3), "-3");
    EXPECT_EQ(NumberText(3221237817.0), "3221237817");
}
