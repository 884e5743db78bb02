// The chart in words, for a screen reader: what the paint draws, read from
// the same data and ranges.
#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/calculation.h"
#include "graph/graph_model.h"

namespace {

// The curve's value at x along the straight pieces the chart draws between
// samples; NaN outside the sampled range. The x values rise with the index.
double ValueAt(const double* xs, const double* ys, int n, double x)
{
    if (n <= 0 || !(x >= xs[0] && x <= xs[n - 1])) return std::numeric_limits<double>::quiet_NaN();
    const double* hi = std::lower_bound(xs, xs + n, x);
    const auto i = static_cast<int>(hi - xs);
    if (xs[i] == x || i == 0) return ys[i];
    const double t = (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return ys[i - 1] + t * (ys[i] - ys[i - 1]);
}

void AppendValue(std::string* out, double v)
{
    if (std::isnan(v)) *out += "範囲外";
    else AppendFixed(out, v, 4);
}

}  // namespace

std::string CGraphModel::Describe() const
{
    const bool marked[2] = {!m_markerLabel[0].empty(), !m_markerLabel[1].empty()};
    if (m_pointCount <= 0 && !marked[0] && !marked[1]) return "グラフは空です。";

    std::string out = "横軸 ";
    out += m_xTitle;
    out += " ";
    AppendFixed(&out, m_xMin, 2);
    out += " から ";
    AppendFixed(&out, m_xMax, 2);
    out += "、縦軸 ";
    out += m_yTitle;
    out += " ";
    AppendFixed(&out, m_yMin, 2);
    out += " から ";
    AppendFixed(&out, m_yMax, 2);
    out += "。";

    const int n = m_pointCount;
    bool anyCurve = false;
    for (int s = 0; s < kSeriesCount; ++s) {
        if (!m_seriesVisible[s] || n <= 0 || !m_x || !m_y[s]) continue;
        anyCurve = true;
        const double* ys = m_y[s].get();
        out += "\n";
        out += m_seriesName[s].empty() ? "曲線" : m_seriesName[s];
        out += "：始め ";
        AppendValue(&out, ys[0]);
        for (int m = 0; m < 2; ++m) {
            if (!marked[m]) continue;
            out += "、" + m_markerLabel[m] + " ";
            AppendValue(&out, ValueAt(m_x.get(), ys, n, m_markerX[m]));
        }
        out += "、終わり ";
        AppendValue(&out, ys[n - 1]);
        out += "。";
    }
    if (!anyCurve) out += "\n曲線はありません。";

    if (marked[0] || marked[1]) {
        out += "\n縦線：";
        bool first = true;
        for (int m = 0; m < 2; ++m) {
            if (!marked[m]) continue;
            if (!first) out += "、";
            first = false;
            out += m_markerLabel[m] + " ";
            AppendFixed(&out, m_markerX[m], 2);
        }
        out += "。";
    }
    return out;
}
