/*
 * Shared text and calendar helpers. Trim strips blanks, and one byte-level scanner folds
 * full-width UTF-8 forms to ASCII under two acceptance rules: one for number fields, one for word
 * matching. DaysInMonth applies the Gregorian leap rule. The two writers produce ISO dates and
 * 15-digit reals for display.
 */
#include "calc/text_rules.h"

#include <cstdio>

namespace tovela {

// Only spaces and tabs count as blanks; an all-blank text gives an empty view.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

namespace {

// Each full-width form whose ASCII character `take` accepts becomes that
// character; every other byte stays as it is.
template <class Take>
std::string FoldFullWidth(std::string_view s, Take take)
{
    std::string out;
    // The output is never longer than the input, because each fold turns three bytes into one.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
        // The length test makes sure all three bytes exist, so a sequence cut short at the end is
        // copied byte by byte.
        if (i + 2 < s.size() && b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) {
            out.push_back(' ');  // U+3000
            i += 2;
            continue;
        }
        // Lead byte EF with BC covers U+FF00..U+FF3F, and with BD covers U+FF40..U+FF7F.
        if (i + 2 < s.size() && b(0) == 0xEF && (b(1) == 0xBC || b(1) == 0xBD) && b(2) >= 0x80 && b(2) <= 0xBF) {
            // U+FF00..U+FF7F; U+FF01..U+FF5E stand for 0x21..0x7E.
            const unsigned code = (b(1) == 0xBC ? 0x00u : 0x40u) + (b(2) - 0x80u);
            // A rejected or out-of-range form falls through: its lead byte is copied here and its
            // two trailing bytes are copied on the next iterations, so the sequence survives
            // intact.
            if (code >= 0x01 && code <= 0x5E && take(static_cast<char>(code + 0x20))) {
                out.push_back(static_cast<char>(code + 0x20));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

std::string HalfWidthNumberText(std::string_view utf8)
{
    // The ideographic space is folded before this filter is consulted, so it becomes a blank even
    // in number text.
    return FoldFullWidth(utf8, [](char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; });
}

std::string FoldWidth(std::string_view utf8)
{
    return FoldFullWidth(utf8, [](char) { return true; });
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1..12 because it indexes the table directly; for example 1900 gets 28 days
    // in February and 2000 gets 29.
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string IsoDateText(const DateFields& date)
{
    // Every real date is four, two and two digits: written by hand, since a
    // table with --limit writes one per row. printf keeps the rest.
    if (date.year >= 0 && date.year <= 9999 && date.month >= 0 && date.month <= 99 && date.day >= 0 && date.day <= 99) {
        // For 2011-03-12 the year gives 2, 0, 1, 1 and the month gives 0, 3.
        const char text[10] = {static_cast<char>('0' + date.year / 1000),
                               static_cast<char>('0' + date.year / 100 % 10),
                               static_cast<char>('0' + date.year / 10 % 10),
                               static_cast<char>('0' + date.year % 10),
                               '-',
                               static_cast<char>('0' + date.month / 10),
                               static_cast<char>('0' + date.month % 10),
                               '-',
                               static_cast<char>('0' + date.day / 10),
                               static_cast<char>('0' + date.day % 10)};
        // The length is passed explicitly, so the array needs no terminator.
        return std::string(text, sizeof text);
    }
    char buf[48];
    // Negative or longer fields take this path; three int32 values and two dashes fit well inside
    // 48 bytes.
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
    return std::string(buf, static_cast<size_t>(n));
}

std::string FieldRealText(double value)
{
    char buf[64];
    // For example 0.1 is written as 0.1, and 1e20 as 1e+20.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

}  // namespace tovela
