#pragma once
// The chart as the main window shows the decay, written once for the window,
// its benchmarks and its tests: how it is set up, how a calculation's curves
// reach it, and how its markers and ranges follow.

#include "calc/calculation.h"
#include "graph/graph_model.h"

// Right after construction: series 1 solid blue "137Cs", series 2 solid red
// "137Cs + 134Cs", the two axis titles, no point marks.
void SetUpDecayChart(CGraphModel& chart);

// Hides every series (asking for a repaint), hands over the curves, x values
// first, and shows series 1 and 2.
void FeedDecayCurves(CGraphModel& chart, const DecayCurves& curves);

// The date markers at the measurement and calculation dates (days since the
// release), then the ranges.
void MarkDatesAndRescale(CGraphModel& chart, double tmDays, double tcDays);

// The x range over the data, the y range from 0 to the top the data gives
// (its margin included), and grid steps for both.
void RescaleFromZero(CGraphModel& chart);
