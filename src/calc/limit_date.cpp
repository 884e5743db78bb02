#include "calc/limit_date.h"

#include <cmath>

#include "calc/decay_model.h"

namespace {

// First day in [lo, hi] that is below the limit, on a piece where the total is
// monotone (so "below" changes at most once); -1 when there is none.
int64_t FirstBelowOnPiece(double a137, double a134, double limit, int64_t lo, int64_t hi)
{
    const auto below = [&](int64_t d) { return ForecastTotal(a137, a134, static_cast<double>(d)) < limit; };
    if (below(lo)) return lo;
    // Gallop to a day below the limit, then bisect between the last day above
    // it and that one.
    int64_t last = lo;
    int64_t step = 1;
    int64_t hit = -1;
    while (last < hi) {
        const int64_t probe = hi - last > step ? last + step : hi;
        if (below(probe)) {
            hit = probe;
            break;
        }
        last = probe;
        step *= 2;
    }
    if (hit < 0) return -1;
    while (hit - last > 1) {
        const int64_t mid = last + (hit - last) / 2;
        if (below(mid)) hit = mid;
        else last = mid;
    }
    return hit;
}

} // namespace

LimitSearch FirstDayBelow(double release137Bq, double release134Bq, int64_t fromDay, double limit)
{
    if (!std::isfinite(release137Bq) || !std::isfinite(release134Bq) || !std::isfinite(limit)) {
        return {LimitOutcome::Undefined, 0};
    }
    const int64_t last = fromDay + kLimitHorizonDays;
    int64_t pieceEnd = last;
    // Terms of opposite sign: the slope is zero where
    // A137 l137 f137(t) = -A134 l134 f134(t).
    if (release137Bq * release134Bq < 0) {
        const double l137 = std::log(2.0) / HalfLifeCs137Days;
        const double l134 = std::log(2.0) / HalfLifeCs134Days;
        const double turn = std::log(-release134Bq * l134 / (release137Bq * l137)) / (l134 - l137);
        if (std::isfinite(turn) && turn > static_cast<double>(fromDay) && turn < static_cast<double>(last)) {
            pieceEnd = static_cast<int64_t>(std::floor(turn));
        }
    }
    int64_t day = FirstBelowOnPiece(release137Bq, release134Bq, limit, fromDay, pieceEnd);
    if (day < 0 && pieceEnd < last) {
        day = FirstBelowOnPiece(release137Bq, release134Bq, limit, pieceEnd + 1, last);
    }
    if (day < 0) return {LimitOutcome::Never, 0};
    return {LimitOutcome::Found, day};
}
