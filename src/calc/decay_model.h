#pragma once

// Half-lives in days.
inline constexpr double HalfLifeCs137Days = 11018.533275;
inline constexpr double HalfLifeCs134Days = 754.1682;
inline constexpr double DaysPerYear = 365.25;

// Share of the activity left after t days (t may be negative: above 1).
double DecayFactor(double tDays, double halfLifeDays);

// Activities in the scale of the release ratio, t days after the release.
double RelativeCs137(double ratio137, double tDays);
double RelativeCs134(double ratio134, double tDays);

// Everything the model derives from one measurement. Activities in Bq; the
// ratios are Cs-134 per unit of Cs-137. A release-ratio part of 0 can leave
// values that are NaN or infinite: the caller decides how to show them.
struct DecayResult {
    double relativeTotal;  // S
    double measured137;    // M137
    double measured134;    // M134
    double release137;     // A137
    double release134;     // A134
    double ratioMeasure;   // rho m
    double releaseTotal;   // Atot
    double forecast137;    // C137
    double forecast134;    // C134
    double ratioForecast;  // rho c
    double forecastTotal;  // Ctot
};

// tm, tc: days from the release to the measurement and to the calculation date.
DecayResult EvaluateDecayModel(double ratio137, double ratio134, double totalBq, double tmDays, double tcDays);

// The part of the model that does not depend on the measured value, so that
// many measurements on the same dates pay for the powers once. Applying it
// gives bit for bit what EvaluateDecayModel gives.
struct DecayFactors {
    double relative137;      // a(tm)
    double relative134;      // b(tm)
    double decay137Measure;  // f(tm) of each nuclide
    double decay134Measure;
    double decay137Calc;  // f(tc) of each nuclide
    double decay134Calc;
    double ratioMeasure;   // rho m
    double ratioForecast;  // rho c
};
DecayFactors PrepareDecayModel(double ratio137, double ratio134, double tmDays, double tcDays);
// The two powers of one day (DecayFactor of each nuclide): all that a date
// contributes to the factors, so a table pays for them once per distinct day.
struct DayDecay {
    double f137;
    double f134;
};
DayDecay DecayOnDay(double tDays);
// PrepareDecayModel from the powers of its two days, bit for bit.
DecayFactors CombineDecayFactors(double ratio137, double ratio134, const DayDecay& measure, const DayDecay& calc);
// One measured total, split by the release ratio.
DecayResult ApplyMeasuredTotal(const DecayFactors& f, double totalBq);
// Cs-137 and Cs-134 measured separately: each is decayed on its own and the
// release ratio enters only the ratios rho m and rho c (relativeTotal is the
// measured sum).
DecayResult ApplyMeasuredNuclides(const DecayFactors& f, double measured137Bq, double measured134Bq);

// Total activity t days after the release, from the activities at release:
// the forecast total of the model for a calculation date t days after it.
double ForecastTotal(double release137Bq, double release134Bq, double tDays);
