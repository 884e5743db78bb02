#pragma once
// When a forecast total first falls below a limit (for example a food limit
// in Bq/kg), found to the whole day.

#include <cstdint>

enum class LimitOutcome {
    Found,      // `day` holds the first day below the limit
    Never,      // not below the limit on any day up to the search horizon
    Undefined,  // an activity or the limit is NaN or infinite
};

struct LimitSearch {
    LimitOutcome outcome;
    int64_t day;  // days after the release, when Found
};

// Days searched after `fromDay`: far enough for any finite activity to fall
// below any positive limit (about 2100 half-lives of Cs-137).
inline constexpr int64_t kLimitHorizonDays = 40'000'000;

// First whole day d >= fromDay (days after the release) on which
// ForecastTotal(release137Bq, release134Bq, d) < limit. The total is a sum of
// two decaying terms and has at most one turning point, so the search splits
// the days there and bisects each monotone piece: exact also when one
// activity is negative (a net measurement below background).
LimitSearch FirstDayBelow(double release137Bq, double release134Bq, int64_t fromDay, double limit);
