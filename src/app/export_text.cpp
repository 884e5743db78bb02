/*
 * Builds the plain texts about one kept calculation: numbers and dates as text, the input rows,
 * the half-life and model lines, and the whole clipboard text. FormatClipboardText puts InputRows
 * and HalfLifeText together, and the report draws the same InputRows, HalfLifeText and ModelText,
 * so a label changed here changes both alike. Each function reads only its argument and constants,
 * so the order of calls does not matter.
 */
#include "app/export_text.h"

#include <cmath>
#include <cstdio>

#include "calc/saturate.h"
#include "calc/text_rules.h"

std::string ShortestText(double value)
{
    std::string text;
    AppendShortest(&text, value);
    return text;
}

std::string DateFieldsText(const DateFields& d)
{
    char buf[96];
    // Fields are padded, never clipped: a year 12345 prints all five digits, and 96 bytes hold six
    // full int values with their separators.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return buf;
}

std::string IsoDateOfDayNumber(double dayNumber)
{
    // Years 0..9999 lie well inside +-4e6 days of 1970; beyond, no date.
    const double epoch = DayNumberFromDate(1970, 1, 1);
    const double sinceEpoch = dayNumber - epoch;
    // The negated test also sends NaN to the empty result, since every comparison with NaN is
    // false.
    if (!(std::fabs(sinceEpoch) < 4.0e6)) return {};
    // Whole days counted from the epoch, toward it.
    const DateFields d = DateFromDayNumber(static_cast<int64_t>(epoch) + tovela::SaturatingTrunc64(sinceEpoch));
    // Still needed: 4e6 days is about 10951 years, so the window reaches past 9999 and before year
    // 0.
    if (d.year < 0 || d.year > 9999) return {};
    return tovela::IsoDateText(d);
}

std::vector<std::pair<std::string, std::string>> InputRows(const CalculationRecord& r)
{
    using tovela::FieldRealText;
    return {
        {"放出日時", DateFieldsText(r.releaseDate)},
        {"放出比率（137Cs：134Cs）", FieldRealText(r.ratio137) + "：" + FieldRealText(r.ratio134)},
        {"測定日時", DateFieldsText(r.measureDate)},
        {"総セシウム量", FieldRealText(r.totalBq) + " [Bq]"},
        {"計算日時", DateFieldsText(r.calcDate)},
    };
}

std::string HalfLifeText()
{
    return "半減期：137Cs " + ShortestText(HalfLifeCs137Days) + " 日、134Cs " + ShortestText(HalfLifeCs134Days) +
           " 日（ICRP Publication 107）";
}

std::string ModelText()
{
    return "計算モデル：一度の放出で出た 137Cs と 134Cs が、放出時の放射能比から、それぞれの半減期で"
           "指数関数的に減衰する（1年 = 365.25 日）。";
}

std::string FormatClipboardText(const CalculationRecord& r)
{
    std::string s = "Tovela 計算結果\n";
    for (const auto& [label, value] : InputRows(r)) s += label + "：" + value + "\n";
    s += "\n【測定日】\n" + r.texts.measure + "\n";
    s += "\n【計算日】\n" + r.texts.elapsed + "\n" + r.texts.calc + "\n";
    // Appended, not "\n" + HalfLifeText(): GCC 12 takes the literal put in
    // front of a temporary for an overlapping copy (-Wrestrict) at -O3.
    s += '\n';
    s += HalfLifeText();
    s += '\n';
    return s;
}
