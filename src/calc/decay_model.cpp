/*
 * Computes the two-nuclide caesium decay model: each nuclide decays as 0.5 to the power of days
 * over its half-life, and measured activity is taken back to the release and forward to a
 * calculation date. PrepareDecayModel, or CombineDecayFactors on two DecayOnDay results, computes
 * the date-dependent powers and ratios once. ApplyMeasuredTotal then splits one measured total by
 * those factors, and ApplyMeasuredNuclides takes the two nuclides as measured. Both finish in
 * DecayFromMeasuredSplit. EvaluateDecayModel and ForecastTotal run the same arithmetic in the same
 * order, so their results match the prepared path exactly.
 */
#include "calc/decay_model.h"

#include <cmath>

// A day count equal to the half-life gives 0.5, twice it gives 0.25, and 0 gives 1.
double DecayFactor(double tDays, double halfLifeDays) { return std::pow(0.5, tDays / halfLifeDays); }

double RelativeCs137(double ratio137, double tDays) { return ratio137 * DecayFactor(tDays, HalfLifeCs137Days); }

double RelativeCs134(double ratio134, double tDays) { return ratio134 * DecayFactor(tDays, HalfLifeCs134Days); }

namespace {

// Release activities from the measured split, then the forecast: the steps
// shared by a measured total and separately measured nuclides.
void DecayFromMeasuredSplit(const DecayFactors& f, DecayResult* r)
{
    // Dividing by the decay factor instead of by a(tm)/R137 keeps a part of 0
    // at 0 Bq (pure Cs-137 years after an event) instead of 0/0.
    r->release137 = r->measured137 / f.decay137Measure;
    r->release134 = r->measured134 / f.decay134Measure;
    // The ratios are copied from the factors, not taken from the measured parts, so for separately
    // measured nuclides they still describe the release assumption.
    r->ratioMeasure = f.ratioMeasure;
    r->releaseTotal = r->release137 + r->release134;
    r->forecast137 = r->release137 * f.decay137Calc;
    r->forecast134 = r->release134 * f.decay134Calc;
    r->ratioForecast = f.ratioForecast;
    r->forecastTotal = r->forecast137 + r->forecast134;
}

}  // namespace

DayDecay DecayOnDay(double tDays)
{
    return {DecayFactor(tDays, HalfLifeCs137Days), DecayFactor(tDays, HalfLifeCs134Days)};
}

DecayFactors CombineDecayFactors(double ratio137, double ratio134, const DayDecay& measure, const DayDecay& calc)
{
    // The same products and quotients as RelativeCs137/134 of each day.
    DecayFactors f{};
    f.relative137 = ratio137 * measure.f137;
    f.relative134 = ratio134 * measure.f134;
    f.decay137Measure = measure.f137;
    f.decay134Measure = measure.f134;
    f.decay137Calc = calc.f137;
    f.decay134Calc = calc.f134;
    // With equal release ratios and tm of one Cs-134 half-life (754.1682 days), f134 = 0.5 and
    // f137 is about 0.9537, so rho m is about 0.524.
    f.ratioMeasure = f.relative134 / f.relative137;
    // This is built from the raw ratios rather than from the relative fields, so it does not
    // depend on the measurement date.
    f.ratioForecast = (ratio134 * calc.f134) / (ratio137 * calc.f137);
    return f;
}

DecayFactors PrepareDecayModel(double ratio137, double ratio134, double tmDays, double tcDays)
{
    return CombineDecayFactors(ratio137, ratio134, DecayOnDay(tmDays), DecayOnDay(tcDays));
}

DecayResult ApplyMeasuredTotal(const DecayFactors& f, double totalBq)
{
    DecayResult r{};
    r.relativeTotal = f.relative137 + f.relative134;
    // In the example above, 100 Bq gives S of about 1.4537, M137 of about 65.6 and M134 of about
    // 34.4, and both release activities then come to about 68.8 Bq.
    r.measured137 = totalBq * f.relative137 / r.relativeTotal;
    r.measured134 = totalBq * f.relative134 / r.relativeTotal;
    DecayFromMeasuredSplit(f, &r);
    return r;
}

DecayResult ApplyMeasuredNuclides(const DecayFactors& f, double measured137Bq, double measured134Bq)
{
    DecayResult r{};
    // Here the sum is in Bq, not in the scale of the release ratio.
    r.relativeTotal = measured137Bq + measured134Bq;
    r.measured137 = measured137Bq;
    r.measured134 = measured134Bq;
    DecayFromMeasuredSplit(f, &r);
    return r;
}

DecayResult EvaluateDecayModel(double ratio137, double ratio134, double totalBq, double tmDays, double tcDays)
{
    return ApplyMeasuredTotal(PrepareDecayModel(ratio137, ratio134, tmDays, tcDays), totalBq);
}

double ForecastTotal(double release137Bq, double release134Bq, double tDays)
{
    return release137Bq * DecayFactor(tDays, HalfLifeCs137Days) + release134Bq * DecayFactor(tDays, HalfLifeCs134Days);
}
