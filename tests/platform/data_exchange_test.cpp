/*
 * Checks small parsing and text helpers: the strict whole-string integer and real scanners, UTF-8
 * validation (in one piece and fed in pieces), code page 932 conversion, the local date for
 * extreme clock values, and splitting a path into its folder and its title. The scanner tables
 * pair each text with whether it must parse and with the value it must give.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/system/system.h"
#include "platform/ui/dialog.h"

namespace {

TEST(DataExchange, IntegerScanner)
{
    // clang-format off
    struct Row {
        const char* text;
        bool ok;
        int32_t value;
    } rows[] = {
        {"2011", true, 2011},        {"  -12 ", true, -12},        {"+7", true, 7},
        {"0", true, 0},              {"-2147483648", true, INT32_MIN}, {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},    {"99999999999999999999", false, 0}, {"", false, 0},
        {"   ", false, 0},           {"-", false, 0},              {"12abc", false, 0},
        {"abc", false, 0},           {"1.5", false, 0},            {"１２", false, 0},
        {"0x10", false, 0},
    };
    // clang-format on
    for (const Row& r : rows) {
        // The sentinel shows that a rejected text leaves the output untouched.
        int32_t v = 12345;
        EXPECT_EQ(ScanInt(r.text, &v), r.ok) << '"' << r.text << '"';
        EXPECT_EQ(v, r.ok ? r.value : 12345) << '"' << r.text << '"';
    }
}

TEST(DataExchange, RealScanner)
{
    // clang-format off
    struct Row {
        const char* text;
        bool ok;
        double value;
    } rows[] = {
        {"100", true, 100},     {" 0.9 ", true, 0.9},  {"-12.5", true, -12.5}, {"1e3", true, 1000},
        {".5", true, 0.5},      {"5.", true, 5},       {"1E-2", true, 0.01},   {"1e300", true, 1e300},
        {"1e999", false, 0},    {"nan", false, 0},     {"inf", false, 0},      {"-inf", false, 0},
        {"0x1p3", false, 0},    {"", false, 0},        {"-", false, 0},        {"1,5", false, 0},
        {"1e", false, 0},       {"lots", false, 0},    {".", false, 0},
    };
    // clang-format on
    for (const Row& r : rows) {
        // As with the integers, 42 must survive every rejected text.
        double v = 42;
        EXPECT_EQ(ScanReal(r.text, &v), r.ok) << '"' << r.text << '"';
        EXPECT_EQ(v, r.ok ? r.value : 42) << '"' << r.text << '"';
    }
}

TEST(System, Utf8ValidationAcrossPieces)
{
    EXPECT_TRUE(tovela::sys::IsValidUtf8("福島 2011"));
    EXPECT_FALSE(tovela::sys::IsValidUtf8("\x95\x9f\x93\x87"));  // 福島 in code page 932
    EXPECT_FALSE(tovela::sys::IsValidUtf8("\xC0\x80"));          // overlong
    EXPECT_FALSE(tovela::sys::IsValidUtf8("\xE6\xB8"));          // cut short

    // The validator keeps a partial sequence between Feed calls. The third byte completes it,
    // while a validator that never gets that byte is not Valid.
    tovela::sys::Utf8Validator split;
    split.Feed("abc\xE7\xA6");  // 福 cut after two of its three bytes
    split.Feed("\x8F");
    EXPECT_TRUE(split.Valid());
    tovela::sys::Utf8Validator unfinished;
    unfinished.Feed("abc\xE7\xA6");
    EXPECT_FALSE(unfinished.Valid());
}

TEST(System, CodePage932Names)
{
    EXPECT_EQ(tovela::sys::Cp932ToUtf8("\x95\x9f\x93\x87\x91\xe6\x88\xea"), "福島第一");
    EXPECT_EQ(tovela::sys::Cp932ToUtf8("\xb1\xb2"), "ｱｲ");  // half-width katakana
    // A lone lead byte at the end cannot be mapped, and does not stop the rest.
    EXPECT_EQ(tovela::sys::Cp932ToUtf8("A\x95"), "A\xEF\xBF\xBD");
}

TEST(System, LocalDateRejectsClocksBeyondTheCalendar)
{
    tovela::sys::CalendarDate d{};
    // Second 0 is a representable date. The int64 extremes fall outside any calendar the
    // conversion can give.
    EXPECT_TRUE(tovela::sys::LocalDate(0, &d));
    EXPECT_FALSE(tovela::sys::LocalDate(INT64_MAX, &d));
    EXPECT_FALSE(tovela::sys::LocalDate(INT64_MIN, &d));
}

TEST(System, PathPieces)
{
    // FolderOf keeps the trailing slash, and gives "" for a name with no folder. TitleOf drops
    // both the folder and the extension.
    EXPECT_EQ(tovela::sys::FolderOf("/opt/tovela/bin/tovela"), "/opt/tovela/bin/");
    EXPECT_EQ(tovela::sys::TitleOf("/opt/tovela/bin/tovela"), "tovela");
    EXPECT_EQ(tovela::sys::TitleOf("/x/Tovela.exe"), "Tovela");
    EXPECT_EQ(tovela::sys::FolderOf("tovela"), "");
}

}  // namespace
