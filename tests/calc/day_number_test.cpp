#include <gtest/gtest.h>

#include <climits>

#include "calc/day_number.h"

namespace {

double Dn(int y, int m, int d) { return DayNumberFromDate(y, m, static_cast<double>(d)); }

struct DayCase {
    const char* what;
    int y1, m1, d1;  // this date ...
    int y2, m2, d2;  // ... lies `days` after this one
    double days;
};

TEST(DayNumberFromDate, EdgeCases)
{
    EXPECT_EQ(Dn(2000, 1, 1), 2451545.0);
    const DayCase cases[] = {
        {"three years incl. a leap day", 2014, 3, 12, 2011, 3, 12, 1096},
        {"leap year 2000 has Feb 29", 2000, 3, 1, 2000, 2, 29, 1},
        {"1900 has no leap day", 1900, 3, 1, 1900, 2, 28, 1},
        {"Feb 29 of a common year is Mar 1", 2011, 2, 29, 2011, 3, 1, 0},
        {"day 32 of March is Apr 1", 2011, 3, 32, 2011, 4, 1, 0},
        {"day 0 of March is one before Mar 1", 2011, 3, 0, 2011, 3, 1, -1},
        {"month 0 is December before", 2011, 0, 15, 2010, 12, 15, 0},
        {"month 13 is not shifted", 2011, 13, 1, 2012, 1, 1, 0},
        {"month -20 truncates toward zero", 2011, -20, 1, 2009, 3, 30, 0},
        {"no Julian switch in 1582", 1582, 10, 15, 1582, 10, 4, 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dn(c.y1, c.m1, c.d1) - Dn(c.y2, c.m2, c.d2), c.days) << c.what;
    }
}

// Before year -4716 the year term 365.25 x (y + 4716) is negative, and the
// century term y / 100 is negative before year 0: both truncate toward zero.
// Flooring the year term gives one day less in three years of four;
// flooring only one of k = y / 100 and k / 4 moves the day number too.
TEST(DayNumberFromDate, NegativeYearsTruncateTowardZero)
{
    // clang-format off
    struct Row {
        int year, month, day;
        double dayNumber;
    } rows[] = {
        {-1, 3, 1, 1720754},          // k = 0
        {-101, 3, 1, 1684230},        // k = -1 (floored: -2)
        {-150, 6, 15, 1666439},       // k = -1
        {-399, 3, 1, 1575388},        // k = -3, k / 4 = 0
        {-4717, 3, 1, -1728},         // year term -365.25 -> -365
        {-4800, 1, 1, -32103},        // January counts in year -4801: -31046.25 -> -31046
        {-10001, 3, 1, -1931670},     // -1930346.25 -> -1930346
        {-1000000, 7, 4, -363521256}, // -363527481 exactly
    };
    // clang-format on
    for (const Row& r : rows) {
        EXPECT_EQ(Dn(r.year, r.month, r.day), r.dayNumber) << r.year << "-" << r.month << "-" << r.day;
    }
    // Year lengths before -4716 as truncation gives them (flooring: 366, 365).
    EXPECT_EQ(Dn(-4716, 3, 1) - Dn(-4717, 3, 1), 365);
    EXPECT_EQ(Dn(-4719, 3, 1) - Dn(-4720, 3, 1), 366);
}

// Independent reference: proleptic Gregorian ordinal (0001-01-01 = 1) + 1721425.
long long Ordinal(int y, int m, int d)
{
    static const int cum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const long long p = y - 1;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return 365 * p + p / 4 - p / 100 + p / 400 + cum[m - 1] + (leap && m > 2 ? 1 : 0) + d;
}

TEST(DayNumberFromDate, MatchesGregorianOrdinalFromYear1To3000)
{
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int failures = 0;
    for (int y = 1; y <= 3000 && failures < 5; ++y) {
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        for (int m = 1; m <= 12; ++m) {
            const int days = len[m - 1] + (m == 2 && leap ? 1 : 0);
            for (int d = 1; d <= days; ++d) {
                const double expected = static_cast<double>(Ordinal(y, m, d) + 1721425);
                if (Dn(y, m, d) != expected) {
                    ADD_FAILURE() << y << "-" << m << "-" << d;
                    ++failures;
                }
            }
        }
    }
}

TEST(DayNumberFromDate, ExtremeFieldsStayDefinedAndWhole)
{
    const int extremes[] = {INT_MIN, INT_MIN + 1, -5000, -1, 0, 1, 99999, INT_MAX - 1, INT_MAX};
    for (int y : extremes) {
        for (int m : extremes) {
            for (int d : extremes) {
                const double v = Dn(y, m, d);
                EXPECT_EQ(v, static_cast<double>(static_cast<long long>(v))) << y << " " << m << " " << d;
            }
        }
    }
    // Beyond 32 bits the calendar keeps counting instead of wrapping around.
    EXPECT_EQ(Dn(2000000, 1, 1) - Dn(1999999, 1, 1), 365.0);
    EXPECT_GT(Dn(INT_MAX, 12, 31), Dn(INT_MAX - 1, 12, 31));
}

}  // namespace
