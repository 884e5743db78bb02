/*
 * Carries standard uncertainties through the same linear decay model and tests a measured
 * Cs-134/Cs-137 ratio against the release assumption. Propagation reuses ApplyMeasuredTotal and
 * ApplyMeasuredNuclides, feeding them uncertainties in place of measured values, because every
 * activity is linear in the measured input.
 */
#include "calc/uncertainty.h"

#include <cmath>

namespace {

ActivityUncertainties FromResult(const DecayResult& r)
{
    // Magnitudes are taken because a linear map can carry a positive uncertainty into a negative
    // number.
    return {std::fabs(r.measured137),  std::fabs(r.measured134), std::fabs(r.release137),  std::fabs(r.release134),
            std::fabs(r.releaseTotal), std::fabs(r.forecast137), std::fabs(r.forecast134), std::fabs(r.forecastTotal)};
}

}  // namespace

ActivityUncertainties PropagateTotalUncertainty(const DecayFactors& f, double uTotalBq)
{
    return FromResult(ApplyMeasuredTotal(f, uTotalBq));
}

ActivityUncertainties PropagateNuclideUncertainties(const DecayFactors& f, double u137Bq, double u134Bq)
{
    ActivityUncertainties u = FromResult(ApplyMeasuredNuclides(f, u137Bq, u134Bq));
    // ApplyMeasuredNuclides adds the two parts linearly; independent parts add in quadrature
    // instead, so parts of 3 and 4 give 5, not 7.
    u.releaseTotal = std::hypot(u.release137, u.release134);
    u.forecastTotal = std::hypot(u.forecast137, u.forecast134);
    return u;
}

double RatioUncertainty(double measured137Bq, double measured134Bq, double u137Bq, double u134Bq)
{
    // d(y/x) = dy/x - y dx/x^2; this form stays right when y is 0.
    return std::hypot(u134Bq / measured137Bq, measured134Bq * u137Bq / (measured137Bq * measured137Bq));
}

RatioCheck CheckMeasuredRatio(const DecayResult& r, double tolerancePercent, double uObserved)
{
    RatioCheck c{};
    c.observed = r.measured134 / r.measured137;
    c.predicted = r.ratioMeasure;
    c.differencePercent = (c.observed - c.predicted) / c.predicted * 100.0;
    // This divides release activities that are decayed separately, so it reflects the measurement
    // rather than the assumed ratio.
    c.impliedRelease134 = r.release134 / r.release137;
    // Either test flags the row: a warning too many costs a look, one too few
    // a wrong correction.
    const bool withUncertainty = !std::isnan(uObserved);
    const double relative = std::fabs(c.differencePercent);
    const double absolute = std::fabs(c.observed - c.predicted);
    // Any comparison with NaN is false, so a NaN difference skips this branch and is caught as
    // Undefined below.
    if (relative > tolerancePercent || (withUncertainty && absolute > 2.0 * uObserved)) {
        c.verdict = RatioVerdict::Disagree;
    } else if (std::isnan(relative) || (withUncertainty && std::isnan(absolute))) {
        c.verdict = RatioVerdict::Undefined;
    } else {
        c.verdict = RatioVerdict::Agree;
    }
    return c;
}
