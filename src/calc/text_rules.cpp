#include "calc/text_rules.h"

#include <cstdio>

namespace tovela {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string IsoDateText(const DateFields& date)
{
    // Every real date is four, two and two digits: written by hand, since a
    // table with --limit writes one per row. printf keeps the rest.
    if (date.year >= 0 && date.year <= 9999 && date.month >= 0 && date.month <= 99 && date.day >= 0 &&
        date.day <= 99) {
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
        return std::string(text, sizeof text);
    }
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
    return std::string(buf, static_cast<size_t>(n));
}

std::string FieldRealText(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

} // namespace tovela
