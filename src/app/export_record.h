#pragma once
// What one calculation of the main window made, kept so that its results can
// leave the window later exactly as they were shown and drawn, whatever has
// been typed into the fields since.

#include <string>

#include "calc/calculation.h"
#include "calc/day_number.h"

struct CalculationRecord {
    // The inputs the calculation read (the dialog's members at that moment).
    DateFields releaseDate;
    DateFields measureDate;
    DateFields calcDate;
    double totalBq;
    double ratio137;
    double ratio134;

    double releaseDay;  // day number of the release date
    double tmDays;      // release to measurement
    double tcDays;      // release to calculation date
    SamplingPlan plan;  // point i lies i * plan.stepDays days after the release
    DecayResult result;
    ResultTexts texts;  // as set into 1025, 1026 and 1029

    // The curves the calculation computed and handed to the chart,
    // plan.pointCount values each.
    DecayCurves curves;
};
