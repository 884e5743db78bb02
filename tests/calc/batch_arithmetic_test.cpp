// Arithmetic that command-line tables need beyond the window: dates from day
// numbers, fast fixed formatting, limit dates, uncertainties, ratio checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/day_number.h"
#include "calc/decay_model.h"
#include "calc/limit_date.h"
#include "calc/text_rules.h"
#include "calc/uncertainty.h"

namespace {

bool IsCalendarDate(const DateFields& d)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1) return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.day <= kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

TEST(DateFromDayNumber, InvertsEveryDayFromYear1To9999)
{
    const auto first = static_cast<int64_t>(DayNumberFromDate(1, 1, 1));
    const auto last = static_cast<int64_t>(DayNumberFromDate(9999, 12, 31));
    DateFields previous = DateFromDayNumber(first - 1);
    EXPECT_EQ(previous.year, 0);
    EXPECT_EQ(previous.month, 12);
    EXPECT_EQ(previous.day, 31);
    for (int64_t j = first; j <= last; ++j) {
        const DateFields d = DateFromDayNumber(j);
        ASSERT_TRUE(IsCalendarDate(d)) << j;
        ASSERT_EQ(DayNumberFromDate(d.year, d.month, d.day), static_cast<double>(j)) << j;
        // Consecutive: the next day of the month, or the first of the next one.
        const bool next = (d.year == previous.year && d.month == previous.month && d.day == previous.day + 1) ||
                          (d.day == 1 && ((d.year == previous.year && d.month == previous.month + 1) ||
                                          (d.year == previous.year + 1 && d.month == 1 && previous.month == 12)));
        ASSERT_TRUE(next) << j;
        previous = d;
    }
    const DateFields y2k = DateFromDayNumber(2451545);
    EXPECT_EQ(y2k.year * 10000 + y2k.month * 100 + y2k.day, 20000101);
}

std::string Printf(const char* format, double v)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

TEST(IsoDateText, SameTextAsPrintf)
{
    // Written by hand for real dates, by printf beyond them: both read alike.
    std::vector<DateFields> dates = {{1, 1, 1, 0, 0, 0},  {9999, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0},
                                     {-1, 1, 1, 0, 0, 0}, {2011, 3, 11, 14, 46, 0}, {34264, 1, 10, 0, 0, 0}};
    const auto first = static_cast<int64_t>(DayNumberFromDate(1, 1, 1));
    const auto last = static_cast<int64_t>(DayNumberFromDate(9999, 12, 31));
    for (int64_t day = first; day <= last; day += 97) {
        dates.push_back(DateFromDayNumber(day));
    }
    for (const DateFields& d : dates) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", d.year, d.month, d.day);
        ASSERT_EQ(tovela::IsoDateText(d), expected) << expected;
    }
}

TEST(AppendFixed, SameTextAsPrintf)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.03125,
                                  0.00005,
                                  -0.00004,
                                  0.005,
                                  0.015,
                                  0.125,
                                  2.675,
                                  1e-300,
                                  5e-324,
                                  1e22,
                                  1.7976931348623157e308,
                                  -123456.78905,
                                  46.66883069648707,
                                  18.259805284556,
                                  99999.99995,
                                  1096.0,
                                  -3.0};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 20);
    for (int i = 0; i < 20000; ++i) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    // Doubles next to the halfway points between 4-decimal numbers, and
    // around the switch to the general conversion at 1e14.
    std::uniform_int_distribution<int64_t> tenThousandths(-2000000000, 2000000000);
    for (int i = 0; i < 20000; ++i) {
        const double half = (static_cast<double>(tenThousandths(rng)) + 0.5) / 10000.0;
        values.push_back(half);
        values.push_back(std::nextafter(half, 1e300));
        values.push_back(std::nextafter(half, -1e300));
    }
    for (double v : {1e14, std::nextafter(1e14, 0.0), 99999999999999.99, 1e14 + 0.5, 4503599627370495.5,
                     9007199254740993.0, 0.00004999999999999999, 0.00005000000000000001}) {
        values.push_back(v);
        values.push_back(-v);
    }
    // Exact ties at 4 and 2 decimals: odd multiples of 1/32 and 1/8.
    for (int k = -41; k <= 41; k += 2) {
        values.push_back(k / 32.0);
        values.push_back(k / 8.0);
    }
    for (double v : values) {
        std::string four, two;
        AppendFixed(&four, v, 4);
        AppendFixed(&two, v, 2);
        ASSERT_EQ(four, Printf("%4.4f", v)) << v;
        ASSERT_EQ(two, Printf("%4.2f", v)) << v;
        ASSERT_EQ(four, FormatValue("%4.4f", v)) << v;
    }
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        std::string fixed, shortest;
        AppendFixed(&fixed, v, 4);
        AppendShortest(&shortest, v);
        EXPECT_EQ(fixed, kUndefinedValueText);
        EXPECT_EQ(shortest, kUndefinedValueText);
    }
}

TEST(AppendShortest, ReadsBackExactly)
{
    for (double v : {0.1, 1.0 / 3.0, 46.66883069648707, 1e-300, 5e-324, 1.7976931348623157e308, -2.5}) {
        std::string s;
        AppendShortest(&s, v);
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
    }
    std::string s;
    AppendShortest(&s, 0.1);
    EXPECT_EQ(s, "0.1");
}

TEST(FirstDayBelow, CasesWorkedByHand)
{
    // Pure Cs-137, 200 Bq at release, limit 100: below once more than one
    // half-life (11018.533275 d) has passed, so on day 11019.
    LimitSearch s = FirstDayBelow(200, 0, 0, 100);
    EXPECT_EQ(s.outcome, LimitOutcome::Found);
    EXPECT_EQ(s.day, 11019);
    // Searching from a later day that is already below gives that day.
    s = FirstDayBelow(200, 0, 12000, 100);
    EXPECT_EQ(s.day, 12000);
    // 100 Bq of each at release, limit 100: f137(d) + f134(d) < 1 first on
    // day 2218 (1.000162 on day 2217, 0.999987 on day 2218).
    s = FirstDayBelow(100, 100, 0, 100);
    EXPECT_EQ(s.outcome, LimitOutcome::Found);
    EXPECT_EQ(s.day, 2218);
    // Decaying activities never fall below a limit of 0.
    EXPECT_EQ(FirstDayBelow(100, 100, 0, 0).outcome, LimitOutcome::Never);
    EXPECT_EQ(FirstDayBelow(std::nan(""), 1, 0, 100).outcome, LimitOutcome::Undefined);
    EXPECT_EQ(FirstDayBelow(1, std::numeric_limits<double>::infinity(), 0, 100).outcome, LimitOutcome::Undefined);
    // The largest activity still falls below the smallest positive limit.
    EXPECT_EQ(FirstDayBelow(1.7e308, 1.7e308, 0, 5e-324).outcome, LimitOutcome::Found);
}

TEST(FirstDayBelow, TermsOfOppositeSignMatchADayByDayScan)
{
    struct Row {
        double a137, a134, limit;
    } rows[] = {
        {100, -300, -50},  // below at once
        {-100, 300, -20},  // falls through the limit before its lowest point
        {-100, 300, -99},  // lowest point above the limit: never
        {100, -10, 45},    // rises first, then falls through the limit
        {100, -10, 89.5},  // just under the start: the fall after the rise decides
    };
    for (const auto& r : rows) {
        int64_t expected = -1;
        for (int64_t d = 0; d < 400000; ++d) {
            if (ForecastTotal(r.a137, r.a134, static_cast<double>(d)) < r.limit) {
                expected = d;
                break;
            }
        }
        const LimitSearch s = FirstDayBelow(r.a137, r.a134, 0, r.limit);
        if (expected < 0) {
            EXPECT_NE(s.outcome, LimitOutcome::Found) << r.a137 << " " << r.a134 << " " << r.limit;
        } else {
            EXPECT_EQ(s.outcome, LimitOutcome::Found) << r.a137 << " " << r.a134 << " " << r.limit;
            EXPECT_EQ(s.day, expected) << r.a137 << " " << r.a134 << " " << r.limit;
        }
    }
}

TEST(FirstDayBelow, DecayingActivitiesMatchADayByDayScan)
{
    // The search jumps close to the answer and probes around it: every row
    // must land on the first day of a plain scan, not a day beside it.
    // clang-format off
    struct Row {
        double a137, a134, limit;
        int64_t from;
    } rows[] = {
        {200, 0, 100, 0},           // pure Cs-137: one half-life
        {0, 500, 100, 0},           // pure Cs-134
        {100, 90, 100, 0},          // the usual release ratio, near the start
        {1e4, 9e3, 1, 30},          // far out, Cs-134 long gone
        {3.7e6, 3.3e6, 0.5, 700},   // a long way from a later measurement
        {1, 1e5, 2, 0},             // Cs-134 dominant for years
        {123.456, 98.7, 100, 1000}, // already below on the first day searched
        {1e-3, 1e-3, 1e-9, 0},      // small numbers all round
    };
    // clang-format on
    for (const auto& r : rows) {
        int64_t expected = -1;
        for (int64_t d = r.from; d < 600000; ++d) {
            if (ForecastTotal(r.a137, r.a134, static_cast<double>(d)) < r.limit) {
                expected = d;
                break;
            }
        }
        ASSERT_GE(expected, 0) << r.a137 << " " << r.a134 << " " << r.limit;
        const LimitSearch s = FirstDayBelow(r.a137, r.a134, r.from, r.limit);
        EXPECT_EQ(s.outcome, LimitOutcome::Found) << r.a137 << " " << r.a134 << " " << r.limit;
        EXPECT_EQ(s.day, expected) << r.a137 << " " << r.a134 << " " << r.limit;
    }
}

TEST(MeasuredNuclides, SameActivitiesAsTheSplitOfTheirTotal)
{
    // 50 + 50 Bq measured on the release day with ratio 1:1 is what the
    // window derives from 100 Bq.
    const DecayFactors f = PrepareDecayModel(1, 1, 0, 1096);
    const DecayResult total = ApplyMeasuredTotal(f, 100);
    const DecayResult split = ApplyMeasuredNuclides(f, 50, 50);
    EXPECT_EQ(split.release137, total.release137);
    EXPECT_EQ(split.forecast134, total.forecast134);
    EXPECT_EQ(split.forecastTotal, total.forecastTotal);
    EXPECT_EQ(split.ratioForecast, total.ratioForecast);
    // The limit search follows exactly the forecast total the window shows.
    for (double tc : {0.0, 1.0, 1096.0, 40000.0, -300.0}) {
        const DecayResult r = EvaluateDecayModel(1, 0.9, 123.4, 200, tc);
        EXPECT_EQ(ForecastTotal(r.release137, r.release134, tc), r.forecastTotal) << tc;
    }
}

TEST(Uncertainty, CasesWorkedByHand)
{
    // A total of 100 +- 10 Bq, ratio 1:1, measured on the release day: each
    // nuclide 50 +- 5; after 1096 days Cs-137 5 * 0.5^(1096/11018.533275) =
    // 4.66688, Cs-134 5 * 0.5^(1096/754.1682) = 1.82598, the total their sum.
    const DecayFactors f = PrepareDecayModel(1, 1, 0, 1096);
    const ActivityUncertainties t = PropagateTotalUncertainty(f, 10);
    EXPECT_DOUBLE_EQ(t.measured137, 5);
    EXPECT_DOUBLE_EQ(t.release134, 5);
    EXPECT_DOUBLE_EQ(t.releaseTotal, 10);
    EXPECT_NEAR(t.forecast137, 4.666883, 1e-6);
    EXPECT_NEAR(t.forecast134, 1.825981, 1e-6);
    EXPECT_NEAR(t.forecastTotal, 6.492864, 1e-6);

    // Independent 3 and 4 Bq: 5 Bq on the total; after 1096 days 2.80013 and
    // 1.46078, total sqrt(2.80013^2 + 1.46078^2) = 3.15826.
    const ActivityUncertainties n = PropagateNuclideUncertainties(f, 3, 4);
    EXPECT_DOUBLE_EQ(n.release137, 3);
    EXPECT_DOUBLE_EQ(n.releaseTotal, 5);
    EXPECT_NEAR(n.forecast137, 2.800130, 1e-6);
    EXPECT_NEAR(n.forecast134, 1.460784, 1e-6);
    EXPECT_NEAR(n.forecastTotal, 3.158262, 1e-6);

    // 50 +- 4 over 100 +- 3: sqrt((4/100)^2 + (50*3/100^2)^2) = 0.042720.
    EXPECT_NEAR(RatioUncertainty(100, 50, 3, 4), 0.0427200, 1e-7);
    EXPECT_NEAR(RatioUncertainty(100, 0, 3, 4), 0.04, 1e-12);
    // Negative totals (net counts below background) still give a positive uncertainty.
    EXPECT_GT(PropagateTotalUncertainty(PrepareDecayModel(1, -0.5, 0, 0), 10).measured134, 0);
}

TEST(CheckMeasuredRatio, BeyondToleranceOrTwoStandardUncertainties)
{
    // Ratio 1:1 on the release day predicts 1.
    const DecayFactors f = PrepareDecayModel(1, 1, 0, 0);
    struct Row {
        double m137, m134, tolerance, uObserved;
        RatioVerdict verdict;
        double difference;
    } rows[] = {
        {100, 119, 20, std::nan(""), RatioVerdict::Agree, 19},
        {100, 121, 20, std::nan(""), RatioVerdict::Disagree, 21},
        {100, 79, 20, std::nan(""), RatioVerdict::Disagree, -21},
        {100, 115, 20, 0.11, RatioVerdict::Agree, 15},     // within 2 u = 0.22 and 20 %
        {100, 121, 20, 0.11, RatioVerdict::Disagree, 21},  // within 2 u, beyond 20 %
        {100, 105, 20, 0.02, RatioVerdict::Disagree, 5},   // within 20 %, beyond 2 u = 0.04
        {0, 0, 20, std::nan(""), RatioVerdict::Undefined, std::nan("")},
    };
    for (const auto& r : rows) {
        const RatioCheck c = CheckMeasuredRatio(ApplyMeasuredNuclides(f, r.m137, r.m134), r.tolerance, r.uObserved);
        EXPECT_EQ(c.verdict, r.verdict) << r.m137 << " " << r.m134 << " u " << r.uObserved;
        if (!std::isnan(r.difference)) {
            EXPECT_NEAR(c.differencePercent, r.difference, 1e-9) << r.m134;
        }
        EXPECT_DOUBLE_EQ(c.predicted, 1.0);
    }
    // A ratio measured 500 days after the release implies the release ratio
    // that predicts it.
    const DecayFactors later = PrepareDecayModel(1, 0.9, 500, 500);
    const RatioCheck c =
        CheckMeasuredRatio(ApplyMeasuredNuclides(later, 100, 100 * later.ratioMeasure), 20, std::nan(""));
    EXPECT_NEAR(c.impliedRelease134, 0.9, 1e-12);
    EXPECT_NEAR(c.differencePercent, 0, 1e-9);
}

}  // namespace
