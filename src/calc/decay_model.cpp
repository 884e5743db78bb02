#include "calc/decay_model.h"

#include <cmath>

double DecayFactor(double tDays, double halfLifeDays)
{
    return std::pow(0.5, tDays / halfLifeDays);
}

double RelativeCs137(double ratio137, double tDays)
{
    return ratio137 * DecayFactor(tDays, HalfLifeCs137Days);
}

double RelativeCs134(double ratio134, double tDays)
{
    return ratio134 * DecayFactor(tDays, HalfLifeCs134Days);
}

DecayResult EvaluateDecayModel(double ratio137, double ratio134, double totalBq,
                               double tmDays, double tcDays)
{
    DecayResult r{};
    const double am = RelativeCs137(ratio137, tmDays);
    const double bm = RelativeCs134(ratio134, tmDays);
    r.relativeTotal = am + bm;
    r.measured137 = totalBq * am / r.relativeTotal;
    r.measured134 = totalBq * bm / r.relativeTotal;
    // Dividing by the decay factor instead of by a(tm)/R137 keeps a part of 0
    // at 0 Bq (pure Cs-137 years after an event) instead of 0/0.
    r.release137 = r.measured137 / DecayFactor(tmDays, HalfLifeCs137Days);
    r.release134 = r.measured134 / DecayFactor(tmDays, HalfLifeCs134Days);
    r.ratioMeasure = bm / am;
    r.releaseTotal = r.release137 + r.release134;
    r.forecast137 = r.release137 * DecayFactor(tcDays, HalfLifeCs137Days);
    r.forecast134 = r.release134 * DecayFactor(tcDays, HalfLifeCs134Days);
    r.ratioForecast = RelativeCs134(ratio134, tcDays) / RelativeCs137(ratio137, tcDays);
    r.forecastTotal = r.forecast137 + r.forecast134;
    return r;
}
