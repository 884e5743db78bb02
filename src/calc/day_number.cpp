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
