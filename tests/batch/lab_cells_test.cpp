// Cells as labs write them: era dates, grouped numbers, full-width digits,
// units, values below a detection limit, and the lab's own column names.
#include <gtest/gtest.h>

#include <string>

#include "batch/cell_text.h"
#include "batch/censored.h"
#include "batch/columns.h"
#include "batch/units.h"
#include "calc/day_number.h"
#include "calc/text_rules.h"

using namespace tovela::batch;

namespace {

// Written from the calendar, not from the code: the first day of each era
// as the Gregorian calendar counts it (明治 from 明治6年1月1日, when Japan
// took that calendar), its letter and the year its 元年 falls in.
struct EraStart {
    // The era name in kanji; it starts the full written form and must appear in the English
    // refusal as "outside the era " followed by this name.
    const char* name;
    // The era letter used in the dotted and slashed forms, such as "H" in "H24.1.20".
    const char* letter;
    // The era's first counted Gregorian day. An era's last day is never stored: it is taken as the
    // day before the next entry's first day.
    int firstYear, firstMonth, firstDay;
    // Gives the era year as Gregorian year minus gannen plus one. For example, 2012 in 平成 is 2012
    // - 1989 + 1 = 24. For 明治, gannen (1868) lies before the first counted year (1873), so the
    // first 明治 year tested is 6.
    int gannen;
};
// clang-format off
constexpr EraStart kEraStarts[] = {
    {"明治", "M", 1873, 1, 1, 1868},   {"大正", "T", 1912, 7, 30, 1912}, {"昭和", "S", 1926, 12, 25, 1926},
    {"平成", "H", 1989, 1, 8, 1989},   {"令和", "R", 2019, 5, 1, 2019},
};
// clang-format on

std::string EraYear(int year) { return year == 1 ? "元" : std::to_string(year); }

// Dates become signed 64-bit day numbers, so the test can step one day at a time and form first -
// 1 and last + 1 without any calendar logic of its own.
int64_t Day(int y, int m, int d) { return static_cast<int64_t>(DayNumberFromDate(y, m, d)); }

// The inverse of Day. Month lengths and leap days in the walk come from the calc code, and each
// parse result is compared against them.
DateFields FromDay(int64_t day) { return DateFromDayNumber(day); }

}  // namespace

// Walks every day of every era, up to the end of 2200 for 令和. Each day is written in three forms
// that must each parse back to the same date. Then the day on each side of an era must be refused
// with that era named.
TEST(EraDates, EveryDayOfEachEraInFullAndByLetter)
{
    // An index rather than a range-for, because the next entry is needed to find this era's last
    // day.
    for (size_t e = 0; e < std::size(kEraStarts); ++e) {
        const EraStart& era = kEraStarts[e];
        const int64_t first = Day(era.firstYear, era.firstMonth, era.firstDay);
        // For example, 平成 ends at Day(2019, 5, 1) - 1, which is 2019-04-30. 令和 has no next entry,
        // so 2200-12-31 bounds its walk.
        const int64_t last =
            e + 1 < std::size(kEraStarts)
                ? Day(kEraStarts[e + 1].firstYear, kEraStarts[e + 1].firstMonth, kEraStarts[e + 1].firstDay) - 1
                : Day(2200, 12, 31);
        // Counts mismatches across all three forms and ends the era's walk after five, so a broken
        // parser reports a few dates rather than tens of thousands.
        int failures = 0;
        for (int64_t day = first; day <= last && failures < 5; ++day) {
            const DateFields d = FromDay(day);
            // For example, 1989-01-07 in 昭和 gives 1989 - 1926 + 1 = 64.
            const int year = d.year - era.gannen + 1;
            // Only the full form spells year one as 元, through EraYear. The dotted and slashed
            // forms keep the digit, as in "R1.5.1".
            const std::string full = std::string(era.name) + EraYear(year) + "年" + std::to_string(d.month) + "月" +
                                     std::to_string(d.day) + "日";
            const std::string dotted = std::string(era.letter) + std::to_string(year) + "." + std::to_string(d.month) +
                                       "." + std::to_string(d.day);
            const std::string slashed = std::string(era.letter) + std::to_string(year) + "/" + std::to_string(d.month) +
                                        "/" + std::to_string(d.day);
            // A form counts as right only if it parses and all three of year, month and day match
            // the walked date.
            for (const std::string& text : {full, dotted, slashed}) {
                DateFields got{};
                const bool ok = ParseDate(text, &got);
                const bool same = ok && got.year == d.year && got.month == d.month && got.day == d.day;
                if (!same) ++failures;
                EXPECT_TRUE(same) << text << " should be " << tovela::IsoDateText(d);
            }
        }
        // The day before an era's first day and the day after its last are
        // not of it, and say so (令和 has no last day yet; 明治 before its
        // first counted day is refused as lunisolar, below).
        for (int64_t day : {first - 1, last + 1}) {
            // Skips the day before 明治's first counted day, which the row table refuses as
            // lunisolar instead. Also skips the day after 令和's bound, since 2201-01-01 is still
            // 令和.
            if ((e == 0 && day < first) || (e + 1 == std::size(kEraStarts) && day > last)) continue;
            const DateFields d = FromDay(day);
            // Uses this era's gannen even outside it. The day before 平成 becomes 平成元年1月7日, and the
            // day after it becomes 平成31年5月1日. Both must be refused.
            const int year = d.year - era.gannen + 1;
            const std::string text = std::string(era.name) + EraYear(year) + "年" + std::to_string(d.month) + "月" +
                                     std::to_string(d.day) + "日";
            DateFields got{};
            CellRefusal why;
            // Passing a CellRefusal makes ParseDate fill in why it said no.
            EXPECT_FALSE(ParseDate(text, &got, &why)) << text;
            EXPECT_NE(why.english.find(std::string("outside the era ") + era.name), std::string::npos)
                << text << ": " << why.english;
        }
    }
}

// Single cells at era edges, in letter, full-width, spaced and Gregorian forms, and refusals that
// must carry part of a reason.
TEST(EraDates, BoundariesFormsAndRefusals)
{
    struct Row {
        const char* text;
        const char* iso;         // "" when refused
        // Searched for as a substring of the English reason, so "outside the era 平成" matches the
        // longer reason with its date range.
        const char* reasonPart;  // part of the English reason when refused
    } rows[] = {
        {"昭和64年1月7日", "1989-01-07", ""},
        {"平成元年1月8日", "1989-01-08", ""},
        {"平成31年4月30日", "2019-04-30", ""},
        {"令和元年5月1日", "2019-05-01", ""},
        {"H24.1.20", "2012-01-20", ""},
        {"H24/1/20", "2012-01-20", ""},
        {"R1.5.1", "2019-05-01", ""},
        {"S61.4.26", "1986-04-26", ""},
        {"h24.1.20", "2012-01-20", ""},
        {"平成24年1月20日", "2012-01-20", ""},
        {" 平成 24年 1月 20日 ", "2012-01-20", ""},
        {"Ｈ２４．１．２０", "", "not a date"},  // a full-width letter is no era letter
        {"平成２４年１月２０日", "2012-01-20", ""},
        {"2012年1月20日", "2012-01-20", ""},
        {"２０１２年１月２０日", "2012-01-20", ""},
        {"2012/1/20", "2012-01-20", ""},
        {"平成32年", "", "outside the era 平成 (1989-01-08 to 2019-04-30)"},
        {"平成32年1月1日", "", "outside the era 平成"},
        {"昭和64年2月1日", "", "outside the era 昭和 (1926-12-25 to 1989-01-07)"},
        {"令和元年4月30日", "", "outside the era 令和 (from 2019-05-01)"},
        {"平成元年1月7日", "", "outside the era 平成"},
        {"明治5年12月2日", "", "lunisolar"},
        {"平成23年2月29日", "", "not a date"},
        {"平成0年1月1日", "", "not a date"},
        {"H24.1/20", "", "not a date"},
        {"H24.1.20.", "", "not a date"},
        {"平成24年1月20", "", "not a date"},
        {"X24.1.20", "", "not a date"},
        {"2012年13月1日", "", "not a date"},
    };
    for (const Row& r : rows) {
        DateFields d{};
        CellRefusal why;
        const bool ok = ParseDate(r.text, &d, &why);
        // Success is expected exactly when the row gives an ISO date. The first character tells,
        // so no string compare is needed.
        EXPECT_EQ(ok, *r.iso != '\0') << r.text;
        if (ok) {
            // IsoDateText writes the parsed fields as, for example, "2012-01-20". Comparing text
            // checks year, month and day together.
            EXPECT_EQ(tovela::IsoDateText(d), r.iso) << r.text;
        } else {
            EXPECT_NE(why.english.find(r.reasonPart), std::string::npos) << r.text << ": " << why.english;
            // Every refusal must carry a Japanese reason as well as the English one.
            EXPECT_FALSE(why.japanese.empty()) << r.text;
        }
    }
}

// Grouping commas are accepted only when every group after the first has exactly three digits and
// the first has one to three. For example, "1,20", "1,2345" and "1234,567" are each NotANumber.
// Full-width digits, sign, point and spaces are read, but not the full-width comma.
TEST(CellNumbers, GroupedFullWidthAndAmbiguous)
{
    using enum NumberText;
    // clang-format off
    struct Row {
        const char* text;
        // The expected outcome; value is compared only when this is Ok.
        NumberText result;
        double value;
    } rows[] = {
        {"1,200", Ok, 1200},         {"1,234.5", Ok, 1234.5},     {"-12,345,678", Ok, -12345678},
        {"１，２００", NotANumber, 0},  // the main window takes no full-width comma
        {"１２００", Ok, 1200},       {"－１．５", Ok, -1.5},       {"　１２　", Ok, 12},
        {"1,20", NotANumber, 0},     {"12,34,5", NotANumber, 0},  {"1,2345", NotANumber, 0},
        {",200", NotANumber, 0},     {"1,,200", NotANumber, 0},   {"1,200.5,1", NotANumber, 0},
        {"1234,567", NotANumber, 0}, {"1.5,000", NotANumber, 0},  {"1,000,000", Ok, 1e6},
    };
    // clang-format on
    for (const Row& r : rows) {
        // Reset for each row, though it is compared only on Ok.
        double v = 0;
        CellRefusal why;
        EXPECT_EQ(ParseNumber(r.text, &v, &why), r.result) << r.text;
        if (r.result == Ok) {
            EXPECT_EQ(v, r.value) << r.text;
        } else {
            EXPECT_FALSE(why.english.empty()) << r.text;
        }
    }
    CellRefusal why;
    double v = 0;
    // The return is ignored here. Only the reason for "1,20" is checked, and it must contain
    // "ambiguous".
    ParseNumber("1,20", &v, &why);
    EXPECT_NE(why.english.find("ambiguous"), std::string::npos) << why.english;
}

// HalfWidthNumberText converts only the characters of a number, including the ideographic space,
// and leaves letters and ＜ as they are. FoldWidth folds letters and brackets too.
TEST(CellNumbers, TheMainWindowsFullWidthRuleIsTheOneRule)
{
    EXPECT_EQ(tovela::HalfWidthNumberText("－１２．５０　＋"), "-12.50 +");
    // Nothing here is part of a number, so the text comes back unchanged.
    EXPECT_EQ(tovela::HalfWidthNumberText("ＡＢ＜"), "ＡＢ＜");
    EXPECT_EQ(tovela::FoldWidth("Ｃｓ－１３７（Ｂｑ／ｋｇ）　"), "Cs-137(Bq/kg) ");
}

// SplitUnit removes a trailing unit from a header or cell, bracketed or bare, and returns the text
// before it. It writes the unit as Bq, fixes case and turns m2 into m². Without a recognised unit,
// or with an unclosed bracket, the text stays whole and the unit is empty.
TEST(Units, HeadersAndCells)
{
    struct Row {
        const char* text;
        const char* rest;
        const char* unit;
    } rows[] = {
        {"総セシウム量 (Bq/kg)", "総セシウム量", "Bq/kg"},
        {"Cs-137 [Bq/L]", "Cs-137", "Bq/L"},
        {"合計Bq/kg", "合計", "Bq/kg"},
        {"Cs-134 Bq/m2", "Cs-134", "Bq/m²"},
        {"Cs-134 (Bq/m²)", "Cs-134", "Bq/m²"},
        {"Cs-134 (bq)", "Cs-134", "Bq"},
        {"120 Bq/kg", "120", "Bq/kg"},
        {"120Bq/kg", "120", "Bq/kg"},
        {"total_bq", "total_bq", ""},
        {"cs137_bq", "cs137_bq", ""},
        {"備考 (産地)", "備考 (産地)", ""},
        {"Cs-137 (Bq/kg", "Cs-137 (Bq/kg", ""},
    };
    for (const Row& r : rows) {
        // rest is compared as well as unit, so any space or bracket left around the removed unit
        // would fail.
        const UnitSplit s = SplitUnit(r.text);
        EXPECT_EQ(s.rest, r.rest) << r.text;
        EXPECT_EQ(s.unit, r.unit) << r.text;
    }
}

// ParseMeasured reads a cell against its column's unit. A "<" limit gives BelowLimit with that
// limit. The ND forms give NotDetected with value 0. ND followed by a "(<limit)" gives BelowLimit.
// A unit in the cell must equal the column's, and a cell unit under a unitless column is refused.
// A limit of zero or below is refused.
TEST(Censored, EachWrittenForm)
{
    using K = Measured::Kind;
    struct Row {
        const char* text;
        // The column's unit taken from its header; "" means the column names none.
        const char* unit;
        // True when ParseMeasured returns NumberText::Ok. Only then are kind and value compared.
        bool ok;
        K kind;
        double value;
    } rows[] = {
        {"<4.3", "", true, K::BelowLimit, 4.3},
        {"＜4.3", "", true, K::BelowLimit, 4.3},
        {"＜４．３", "", true, K::BelowLimit, 4.3},
        {"< 4.3", "", true, K::BelowLimit, 4.3},
        {"ND", "", true, K::NotDetected, 0},
        {"nd", "", true, K::NotDetected, 0},
        {"N.D.", "", true, K::NotDetected, 0},
        {"Ｎ．Ｄ．", "", true, K::NotDetected, 0},
        {"不検出", "", true, K::NotDetected, 0},
        {"検出せず", "", true, K::NotDetected, 0},
        {"検出下限未満", "", true, K::NotDetected, 0},
        {"ND(<4.3)", "", true, K::BelowLimit, 4.3},
        {"ND (<4.3)", "", true, K::BelowLimit, 4.3},
        {"不検出(<1.0)", "", true, K::BelowLimit, 1.0},
        {"不検出（＜１．０）", "", true, K::BelowLimit, 1.0},
        {"<4.3 (ND)", "", true, K::BelowLimit, 4.3},
        {"<1,200", "", true, K::BelowLimit, 1200},
        {"<4.3 Bq/kg", "Bq/kg", true, K::BelowLimit, 4.3},
        {"ND(<4.3 Bq/kg)", "Bq/kg", true, K::BelowLimit, 4.3},
        {"120 Bq/kg", "Bq/kg", true, K::Detected, 120},
        {"1,234.5", "", true, K::Detected, 1234.5},
        {"120 Bq/L", "Bq/kg", false, K::Detected, 0},
        {"120 Bq/kg", "", false, K::Detected, 0},
        {"<0", "", false, K::Detected, 0},
        {"<-1", "", false, K::Detected, 0},
        {"<", "", false, K::Detected, 0},
        {"<x", "", false, K::Detected, 0},
        {"NDx", "", false, K::Detected, 0},
        {"ND(4.3)", "", false, K::Detected, 0},
        {"<4.3 (x)", "", false, K::Detected, 0},
        {"ND(<4.3", "", false, K::Detected, 0},
    };
    for (const Row& r : rows) {
        Measured m;
        CellRefusal why;
        const bool ok = ParseMeasured(r.text, r.unit, &m, &why) == NumberText::Ok;
        EXPECT_EQ(ok, r.ok) << r.text;
        if (ok) {
            EXPECT_EQ(m.kind, r.kind) << r.text;
            EXPECT_EQ(m.value, r.value) << r.text;
        } else {
            EXPECT_FALSE(why.english.empty()) << r.text;
        }
    }
    Measured m;
    CellRefusal why;
    ParseMeasured("120 Bq/L", "Bq/kg", &m, &why);
    // The whole reason is pinned, naming the cell's unit first and the column's second.
    EXPECT_EQ(why.english, "has the unit Bq/L, the column Bq/kg");
}

// MatchHeader gives a header's role and unit, and FindInputColumn must agree on the role.
// InputColumn::Count serves as "no role" and as the number of roles. Sampling dates are flagged
// but get no role.
TEST(LabColumns, NamesLabsUse)
{
    using C = InputColumn;
    // clang-format off
    struct Row {
        const char* header;
        C column;
        const char* unit;
    } rows[] = {
        {"Cs-134", C::Cs134Bq, ""},           {"Cs134", C::Cs134Bq, ""},
        {"134Cs", C::Cs134Bq, ""},            {"セシウム134", C::Cs134Bq, ""},
        {"Cs-134 (Bq/kg)", C::Cs134Bq, "Bq/kg"}, {"ＣＳ－１３４", C::Cs134Bq, ""},
        {"cs 134", C::Cs134Bq, ""},           {"Cs-137", C::Cs137Bq, ""},
        {"セシウム137", C::Cs137Bq, ""},       {"Cs-137 [Bq/L]", C::Cs137Bq, "Bq/L"},
        {"合計", C::TotalBq, ""},              {"放射性セシウム", C::TotalBq, ""},
        {"放射性セシウム合計", C::TotalBq, ""}, {"Cs合計", C::TotalBq, ""},
        {"総セシウム量 (Bq/kg)", C::TotalBq, "Bq/kg"}, {"測定日", C::MeasurementDate, ""},
        {"検査日", C::MeasurementDate, ""},    {"分析日", C::MeasurementDate, ""},
        {"Measurement Date", C::MeasurementDate, ""}, {"measurement_date", C::MeasurementDate, ""},
        {"品目", C::Sample, ""},               {"試料名", C::Sample, ""},
        {"検体", C::Sample, ""},               {"total_bq", C::TotalBq, ""},
        {"TOTAL_BQ", C::TotalBq, ""},          {"u_cs137_bq", C::UCs137Bq, ""},
        {"No.", C::Count, ""},                 {"産地", C::Count, ""},
        {"採取日", C::Count, ""},              {"備考", C::Count, ""},
    };
    // clang-format on
    for (const Row& r : rows) {
        const HeaderMatch m = MatchHeader(r.header);
        // Headers with a unit must still match, such as "Cs-137 [Bq/L]", and so must full-width
        // ones such as "ＣＳ－１３４".
        EXPECT_EQ(m.column, r.column) << r.header;
        EXPECT_EQ(m.unit, r.unit) << r.header;
        EXPECT_EQ(FindInputColumn(r.header), r.column) << r.header;
    }
    // Sampling dates are recognised in both the 日 and 年月日 spellings, but only as a flag. The role
    // stays Count, as the row for 採取日 shows.
    EXPECT_TRUE(MatchHeader("採取日").samplingDate);
    EXPECT_TRUE(MatchHeader("採取年月日").samplingDate);
    EXPECT_FALSE(MatchHeader("測定日").samplingDate);
    // No name of one column is the name of another.
    for (int a = 0; a < static_cast<int>(InputColumn::Count); ++a) {
        // Each name LabNamesOf lists must map back to its own role. A name listed under two roles
        // would fail for one of them.
        for (std::string_view name : LabNamesOf(static_cast<InputColumn>(a))) {
            EXPECT_EQ(FindInputColumn(name), static_cast<InputColumn>(a)) << name;
        }
    }
}
