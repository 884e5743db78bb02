#pragma once
// The pure half of the calculation command: how the curves are sampled and
// how the three result texts read. The dialog feeds the chart and controls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/decay_model.h"

// Shown in place of a number that has no value: 0/0 when both ratio parts are
// 0, or an infinite ratio when the Cs-137 part is 0.
inline constexpr const char* kUndefinedValueText = "計算不能";

// Curve sampling for a span of `days` (release to the later date): point i
// lies `i * step` days after the release. Never more than 2047 points.
struct SamplingPlan {
    int32_t pointCount;
    int64_t stepDays;
};
SamplingPlan PlanSampling(double spanDays);

struct ResultTexts {
    std::string measure;  // control 1025
    std::string calc;     // control 1026
    std::string elapsed;  // control 1029
};
ResultTexts FormatResultTexts(const DecayResult& r, double tmDays, double tcDays);

// printf-style formatting of one real, or kUndefinedValueText for NaN and
// infinities, which the C library would print differently on each platform.
std::string FormatValue(const char* format, double value);

// Appends the text FormatValue("%4.2f") or FormatValue("%4.4f") gives, for
// `decimals` 2 or 4 (any of 0 to 4), without going through printf: exact
// decimal rounding (ties to even), a sign on negative values that round to 0.
void AppendFixed(std::string* out, double value, int decimals);
// Room WriteFixed needs: a sign, 14 integer digits, the point, 4 decimals.
inline constexpr size_t kFixedTextMax = 24;
// Writes the text AppendFixed appends at `p` (room for kFixedTextMax bytes)
// and returns its end, for `decimals` 2 or 4 and |value| < 1e14; nullptr for
// anything else (not finite, larger), which only AppendFixed writes.
char* WriteFixed(char* p, double value, int decimals);
// Appends the shortest text that reads back as exactly `value`, or
// kUndefinedValueText for NaN and infinities.
void AppendShortest(std::string* out, double value);

// The two curve values s days after the release, in the scale of the ratio:
// series 1 is Cs-137 alone, series 2 Cs-137 plus Cs-134.
struct CurveValues {
    double cs137;
    double total;
};
CurveValues EvaluateCurves(double ratio137, double ratio134, double sDays);

// The curves of a calculation, one value per sampled point: x in years since
// the release, y1 and y2 the two series of CurveValues.
struct DecayCurves {
    std::vector<double> x;
    std::vector<double> y1;
    std::vector<double> y2;
};
DecayCurves SampleDecayCurves(const SamplingPlan& plan, double ratio137, double ratio134);
