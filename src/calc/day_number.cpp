#include "calc/day_number.h"

#include "calc/saturate.h"

double DayNumberFromDate(int32_t year, int32_t month, double day)
{
    // The integer steps run in 64 bits: for every year and month where 32-bit
    // arithmetic does not overflow the result is identical, and beyond that the
    // calendar simply continues instead of wrapping around.
    int64_t y = year;
    int64_t m = month;
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    // C++ integer division truncates toward zero, as the formula requires.
    const int64_t k = y / 100;
    const int64_t g = 2 - k + k / 4;
    const int64_t p = tovela::SaturatingTrunc64(static_cast<double>(g) + day - 1524.5);
    const int64_t q = tovela::SaturatingTrunc64(30.6001 * static_cast<double>(m + 1));
    const int64_t r = tovela::SaturatingTrunc64(365.25 * static_cast<double>(y + 4716));
    return static_cast<double>(p + q + r);
}

DateFields DateFromDayNumber(int64_t dayNumber)
{
    // Civil-from-days over 400-year eras (146097 days each); day numbers below
    // year 1 still give a date, counted through the same eras.
    const int64_t a = dayNumber + 32044;
    const int64_t era = (a >= 0 ? a : a - 146096) / 146097;
    const int64_t c = a - era * 146097;      // 0 .. 146096
    const int64_t b = (4 * c + 3) / 146097;  // century in the era
    const int64_t e1 = c - 146097 * b / 4;
    const int64_t d = (4 * e1 + 3) / 1461;
    const int64_t e = e1 - 1461 * d / 4;
    const int64_t m = (5 * e + 2) / 153;
    DateFields f{};
    f.day = static_cast<int32_t>(e - (153 * m + 2) / 5 + 1);
    f.month = static_cast<int32_t>(m + 3 - 12 * (m / 10));
    f.year = tovela::ClampToInt32(era * 400 + 100 * b + d - 4800 + m / 10);
    return f;
}
