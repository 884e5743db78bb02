#include "calc/limit_date.h"

#include <algorithm>
#include <cmath>

#include "calc/decay_model.h"

namespace {

// Whether the forecast total d days after the release is below the limit.
// While both terms and the limit are normal doubles the plain sum decides;
// once a decay factor or a term leaves that range (tiny limits, huge
// activities) its digits run out, so the comparison moves to logarithms,
// where nothing underflows.
bool TotalBelow(double a137, double a134, double limit, int64_t day)
{
    const double d = static_cast<double>(day);
    const double f137 = DecayFactor(d, HalfLifeCs137Days);
    const double f134 = DecayFactor(d, HalfLifeCs134Days);
    // Well above the smallest normal double, so a product keeps its digits.
    constexpr double kSafe = 0x1p-960;
    const auto safe = [&](double a, double f) { return a == 0 || (f >= kSafe && std::fabs(a * f) >= kSafe); };
    // A limit of 0 or below has no logarithm: the plain sum decides it.
    if (!(limit > 0) || (limit >= kSafe && safe(a137, f137) && safe(a134, f134))) {
        return ForecastTotal(a137, a134, d) < limit;
    }
    // log|A f| = log|A| - d ln2 / T; the sign is A's.
    const double log2 = std::log(2.0);
    const double x137 = a137 == 0 ? -INFINITY : std::log(std::fabs(a137)) - d * log2 / HalfLifeCs137Days;
    const double x134 = a134 == 0 ? -INFINITY : std::log(std::fabs(a134)) - d * log2 / HalfLifeCs134Days;
    const bool n137 = a137 < 0, n134 = a134 < 0;
    if (a137 == 0 && a134 == 0) return 0 < limit;
    double logTotal = 0;
    if (n137 == n134 || a137 == 0 || a134 == 0) {
        // One sign: log(e^x + e^y) with the larger term factored out.
        if ((a137 == 0 ? n134 : n137)) return true;  // a negative total is below any positive limit
        const double hi = std::max(x137, x134), lo = std::min(x137, x134);
        logTotal = hi + std::log1p(std::exp(lo - hi));
    } else {
        // Opposite signs: the larger magnitude decides the sign.
        const bool positiveLarger = n134 ? x137 > x134 : x134 > x137;
        if (!positiveLarger) return true;
        const double hi = std::max(x137, x134), lo = std::min(x137, x134);
        logTotal = hi + std::log1p(-std::exp(lo - hi));
    }
    return logTotal < std::log(limit);
}

// First day in [lo, hi] that is below the limit, on a piece where the total is
// monotone (so "below" changes at most once); -1 when there is none.
int64_t FirstBelowOnPiece(double a137, double a134, double limit, int64_t lo, int64_t hi)
{
    const auto below = [&](int64_t d) { return TotalBelow(a137, a134, limit, d); };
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

// The whole day at or after the real crossing of total = limit for
// activities of at least 0, from Newton steps started at `from`, a day
// before the crossing; -1 when the arithmetic gives no usable answer. Only a
// guess: the caller's probes decide.
int64_t NewtonCrossing(double a137, double a134, double limit, int64_t from)
{
    const double k137 = std::log(2.0) / HalfLifeCs137Days;
    const double k134 = std::log(2.0) / HalfLifeCs134Days;
    const double log137 = a137 > 0 ? std::log(a137) : -INFINITY;
    const double log134 = a134 > 0 ? std::log(a134) : -INFINITY;
    const double logLimit = std::log(limit);
    double t = static_cast<double>(from);
    for (int i = 0; i < 8; ++i) {
        // log(A137 e^(-k137 t) + A134 e^(-k134 t)) with the larger term
        // factored out, so that nothing underflows.
        const double x137 = log137 - k137 * t, x134 = log134 - k134 * t;
        const double hi = std::max(x137, x134);
        const double w137 = std::exp(x137 - hi), w134 = std::exp(x134 - hi);
        const double h = hi + std::log(w137 + w134) - logLimit;
        const double slope = -(k137 * w137 + k134 * w134) / (w137 + w134);
        const double step = -h / slope;
        if (!std::isfinite(step)) return -1;
        t += step;
        if (std::fabs(step) < 1e-3) break;
    }
    if (!(t > static_cast<double>(from)) || !(t < 9e15)) return -1;
    return static_cast<int64_t>(std::ceil(t));
}

constexpr int64_t kNever = -2;
constexpr int64_t kNoBracket = -1;

// With both activities at least 0 the total falls on every day from the
// release, and A137 f137(t) <= total <= (A137 + A134) f137(t), f134 being the
// faster decay. Those bounds give the first day below the limit to within
// one Cs-137 half-life times log2(1 + A134/A137), which a bisection closes
// in a few steps instead of galloping over the whole horizon. kNoBracket
// when the bounds do not hold the answer after all (rounding), so the
// general search decides.
int64_t FirstBelowBracketed(double a137, double a134, double limit, int64_t fromDay, int64_t last)
{
    const auto below = [&](int64_t d) { return TotalBelow(a137, a134, limit, d); };
    const auto dayOf = [&](double days, double rounding) {
        // Clamped to the search range before any conversion.
        if (!(days > static_cast<double>(fromDay))) return fromDay;
        if (!(days < static_cast<double>(last))) return last;
        return std::clamp(static_cast<int64_t>(rounding < 0 ? std::floor(days) : std::ceil(days)) +
                              static_cast<int64_t>(rounding),
                          fromDay, last);
    };
    const double logLimit = std::log2(limit);
    const double slowest = a137 > 0 ? HalfLifeCs137Days : HalfLifeCs134Days;
    const double lowerSide = a137 > 0 ? a137 : a134;
    const double sum = a137 + a134;
    if (!(sum > 0)) return kNoBracket;
    int64_t lo = dayOf(slowest * (std::log2(lowerSide) - logLimit), -1);
    const int64_t hi = dayOf(slowest * (std::log2(sum) - logLimit), +1);
    // The bracket spans thousands of days. Newton's method on the logarithm
    // of the total (convex and falling, so from lo it climbs to the crossing
    // without passing it) names the day in a few cheap steps. "Below"
    // changes only once on this piece, so a day below whose day before is
    // not is the one the bisection would find, bracket probes included.
    const int64_t guess = NewtonCrossing(a137, a134, limit, lo);
    if (guess > lo && guess <= hi && below(guess) && !below(guess - 1)) return guess;
    if (below(lo)) return lo == fromDay ? lo : kNoBracket;
    if (!below(hi)) return hi == last ? kNever : kNoBracket;
    int64_t hit = hi;
    while (hit - lo > 1) {
        const int64_t mid = lo + (hit - lo) / 2;
        if (below(mid)) hit = mid;
        else lo = mid;
    }
    return hit;
}

}  // namespace

LimitSearch FirstDayBelow(double release137Bq, double release134Bq, int64_t fromDay, double limit)
{
    if (!std::isfinite(release137Bq) || !std::isfinite(release134Bq) || !std::isfinite(limit)) {
        return {LimitOutcome::Undefined, 0};
    }
    const int64_t last = fromDay + kLimitHorizonDays;
    if (release137Bq >= 0 && release134Bq >= 0 && limit > 0) {
        const int64_t day = FirstBelowBracketed(release137Bq, release134Bq, limit, fromDay, last);
        if (day >= 0) return {LimitOutcome::Found, day};
        if (day == kNever) return {LimitOutcome::Never, 0};
    }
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
