#pragma once
// Standard uncertainties carried through the decay model, and the check of a
// measured Cs-134/Cs-137 ratio against the release assumption.

#include "calc/decay_model.h"

// Standard uncertainties (same unit as the measured values) of the
// activities that scale with the measured value(s).
struct ActivityUncertainties {
    double measured137;
    double measured134;
    double release137;
    double release134;
    double releaseTotal;
    double forecast137;
    double forecast134;
    double forecastTotal;
};

// Every activity is proportional to a measured total, so each uncertainty is
// that activity for a total of uTotalBq (fully correlated: totals add up).
ActivityUncertainties PropagateTotalUncertainty(const DecayFactors& f, double uTotalBq);
// Cs-137 and Cs-134 measured separately, their uncertainties independent:
// each scales with its own decay factor, totals add in quadrature.
ActivityUncertainties PropagateNuclideUncertainties(const DecayFactors& f, double u137Bq, double u134Bq);

// Standard uncertainty of measured134 / measured137 (first order, independent
// inputs).
double RatioUncertainty(double measured137Bq, double measured134Bq, double u137Bq, double u134Bq);

enum class RatioVerdict { Agree, Disagree, Undefined };

struct RatioCheck {
    double observed;           // measured Cs-134 per unit of Cs-137
    double predicted;          // rho m of the release assumption
    double differencePercent;  // (observed - predicted) / predicted, in %
    double impliedRelease134;  // Cs-134 per unit of Cs-137 at release, from the measurement
    RatioVerdict verdict;
};

// `r` from ApplyMeasuredNuclides. The ratios disagree when they differ by
// more than tolerancePercent of the prediction, or, when the standard
// uncertainty of the observed ratio is known (uObserved not NaN), by more
// than two of it.
RatioCheck CheckMeasuredRatio(const DecayResult& r, double tolerancePercent, double uObserved);
