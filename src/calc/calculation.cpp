#include "calc/calculation.h"
#include "calc/saturate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

SamplingPlan PlanSampling(double spanDays)
{
    // 64-bit steps: identical to 32-bit ones for every real span, and a span
    // of millions of years cannot overflow into a negative count.
    // Capped so that 2 * days cannot overflow.
    const int64_t days = std::clamp<int64_t>(tovela::SaturatingTrunc64(spanDays), 0, INT64_C(1000000000000000));
    int64_t n = 2 * days;
    int64_t step = 1;
    const int64_t k = n / 1024;
    if (k >= 1) {
        step = k;
        n = n / k;
    }
    return {static_cast<int32_t>(n), step};
}

std::string FormatValue(const char* format, double value)
{
    if (!std::isfinite(value)) return kUndefinedValueText;
    // One formatting pass for every ordinary value; a longer one (up to 1e308
    // in full) is formatted again into a buffer of its size.
    char local[128];
    const int len = std::snprintf(local, sizeof local, format, value);
    if (len <= 0) return {};
    if (static_cast<size_t>(len) < sizeof local) return std::string(local, static_cast<size_t>(len));
    std::vector<char> buf(static_cast<size_t>(len) + 1);
    std::snprintf(buf.data(), buf.size(), format, value);
    return std::string(buf.data(), static_cast<size_t>(len));
}

namespace {

const std::string kIdeographicSpace = "\u3000";

std::string Indent(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += kIdeographicSpace;
    return s;
}

std::string Bq(const std::string& indent, const char* nuclide, double v)
{
    return indent + nuclide + " = " + FormatValue("%4.4f", v) + " [Bq]";
}

std::string Ratio(const char* lead, double rho)
{
    return std::string(lead) + " 137Cs：134Cs = " + FormatValue("%4.4f", 1.0) + "：" +
           FormatValue("%4.4f", rho);
}

std::string Elapsed(double days)
{
    return "経過日数： " + FormatValue("%4.2f", days) + " 日";
}

} // namespace

ResultTexts FormatResultTexts(const DecayResult& r, double tmDays, double tcDays)
{
    ResultTexts t;
    const std::string one = Indent(1);
    t.measure = Elapsed(tmDays) + "\n" + Ratio("測定日における", r.ratioMeasure) + "\n\n" +
                Bq(one, "137Cs", r.measured137) + "\n" + Bq(one, "134Cs", r.measured134) +
                "\n\n" + "放出時総セシウム計算量：" + FormatValue("%4.4f", r.releaseTotal) +
                " [Bq]\n" + Bq(one, "137Cs", r.release137) + "\n" +
                Bq(one, "134Cs", r.release134);
    const std::string eighteen = Indent(18);
    t.calc = Ratio("計算日における", r.ratioForecast) + "\n\n" + "総セシウム量：" +
             FormatValue("%4.4f", r.forecastTotal) + " [Bq]\n" +
             Bq(eighteen, "137Cs", r.forecast137) + "\n" + Bq(eighteen, "134Cs", r.forecast134);
    t.elapsed = Elapsed(tcDays);
    return t;
}

CurveValues EvaluateCurves(double ratio137, double ratio134, double sDays)
{
    const double a = RelativeCs137(ratio137, sDays);
    return {a, RelativeCs134(ratio134, sDays) + a};
}
