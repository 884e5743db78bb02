/*
 * Holds the chart's data in owned, zero-filled buffers and turns it into axis ranges, grid steps
 * and pixel curves. Each setter that actually changes a buffer or the point count bumps
 * m_dataVersion. ScanRanges and MappedCurves rebuild their caches only when that version, the
 * shown series or the pixel mapping differ from what they last used. The expected order is
 * SetPointCount, the value setters, Rescale or SetYRange, then UpdateLayout, and then CurvePixels
 * or CurvePath. Visibility is not counted in the version, so both caches compare the shown-series
 * flags directly.
 */
#include "graph/graph_model.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "calc/saturate.h"

namespace {

// The trailing () value-initialises every element to 0.0, and the nothrow form yields null instead
// of throwing.
std::unique_ptr<double[]> AllocateZeroed(int n)
{
    // A failed allocation leaves the buffer absent: the chart then shows less,
    // but nothing indexes memory that is not there.
    return std::unique_ptr<double[]>(new (std::nothrow) double[static_cast<size_t>(n)]());
}

// Copies at most 63 bytes, so the terminator always fits: a 100-byte text keeps its first 63
// bytes, with dst[63] = '\0'. A null text becomes an empty title.
void CopyTitle(char (&dst)[64], const char* text)
{
    if (text == nullptr) text = "";
    const size_t len = strnlen(text, 63);
    std::memcpy(dst, text, len);
    dst[len] = '\0';
}

// Bit for bit: a NaN equals itself, -0.0 differs from 0.0.
bool Same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Of an earlier value a and a later value b, the one the scan keeps: the
// later one on ties (so -0.0 and 0.0 come out as a plain scan leaves them),
// never a NaN while the other is a number.
inline double KeepMin(double a, double b) { return (b <= a || a != a) ? b : a; }
// KeepMax(NaN, 3) and KeepMax(3, NaN) both give 3, because a NaN compares false either way.
inline double KeepMax(double a, double b) { return (b >= a || a != a) ? b : a; }

// Widens the range already in *min and *max, so several buffers can fold into one range. A count
// of 0 leaves both values unchanged.
void FoldRange(const double* values, int count, double* min, double* max)
{
    // Exactly the element-by-element scan, four values at a time: the pairs
    // are folded first, which keeps the chain of dependent compares short.
    double lo = *min, hi = *max;
    int i = 0;
    // Whole blocks of four first: with a count of 10, indices 0 to 7 go here and 8 and 9 go to the
    // tail loop.
    for (; i + 4 <= count; i += 4) {
        const double* v = values + i;
        lo = KeepMin(lo, KeepMin(KeepMin(v[0], v[1]), KeepMin(v[2], v[3])));
        hi = KeepMax(hi, KeepMax(KeepMax(v[0], v[1]), KeepMax(v[2], v[3])));
    }
    for (; i < count; ++i) {
        lo = KeepMin(lo, values[i]);
        hi = KeepMax(hi, values[i]);
    }
    *min = lo;
    *max = hi;
}

}  // namespace

// All ranges start at 0.0, so dx is 0, UpdateTickSteps returns at once and the steps keep their
// initial 10.0.
CGraphModel::CGraphModel() { UpdateTickSteps(); }

CGraphModel::~CGraphModel() = default;

void CGraphModel::SetPointCount(int n)
{
    if (n < 0) n = 0;
    if (n > m_pointCount) FreeData();
    // On the first call with n = 100, FreeData has already run, so both buffers are allocated at
    // 100 values. Series 1 to 3 are allocated later, on their first SetY.
    if (n > 0 && (!m_x || !m_y[0])) {
        ++m_dataVersion;
        if (!m_x) m_x = AllocateZeroed(n);
        if (!m_y[0]) m_y[0] = AllocateZeroed(n);
        // If either allocation fails, the other buffer is dropped too, and the point count stays
        // 0.
        if (!m_x || !m_y[0]) {
            FreeData();
            return;
        }
    }
    // The ranges and curves read m_pointCount values, so a shrink alone must also invalidate them.
    if (n != m_pointCount) ++m_dataVersion;
    m_pointCount = n;
}

// Drops all five buffers and bumps the version, so both caches rebuild, with no data, on their
// next read.
void CGraphModel::FreeData()
{
    ++m_dataVersion;
    m_x.reset();
    for (auto& y : m_y) y.reset();
    m_pointCount = 0;
}

void CGraphModel::SetX(int index, double value)
{
    if (index < 0 || index >= m_pointCount || !m_x) return;
    // The same value again (a calculation that moved only the markers)
    // leaves the mapped curves valid.
    if (Same(m_x[index], value)) return;
    m_x[index] = value;
    ++m_dataVersion;
}

void CGraphModel::SetY(int series, int index, double value)
{
    if (index < 0 || index >= m_pointCount) return;
    // A missing series buffer is created zero-filled at the current point count. A failed
    // allocation gives null, and the write is dropped.
    double* const buffer = m_y[series] ? m_y[series].get() : AllocateY(series);
    if (!buffer || Same(buffer[index], value)) return;
    buffer[index] = value;
    ++m_dataVersion;
}

// Out of SetY's way: it runs for every value of every curve, this once.
double* CGraphModel::AllocateY(int series)
{
    // A series buffer that appears changes the ranges and curves even while its values are still
    // zero.
    ++m_dataVersion;
    m_y[series] = AllocateZeroed(m_pointCount);
    return m_y[series].get();
}

void CGraphModel::SetY1(int index, double value) { SetY(0, index, value); }
void CGraphModel::SetY2(int index, double value) { SetY(1, index, value); }

void CGraphModel::ShowSeries1(BOOL shown) { m_seriesVisible[0] = shown; }
void CGraphModel::ShowSeries2(BOOL shown) { m_seriesVisible[1] = shown; }

// Only this setter can ask for a repaint; ShowSeries1 and ShowSeries2 never do.
void CGraphModel::ShowSeries(BOOL s1, BOOL s2, BOOL s3, BOOL s4, BOOL redraw)
{
    m_seriesVisible[0] = s1;
    m_seriesVisible[1] = s2;
    m_seriesVisible[2] = s3;
    m_seriesVisible[3] = s4;
    if (redraw) RequestRepaint();
}

// The version is not bumped here. The curve cache still remaps after the next UpdateLayout,
// because it compares yMin and yScale. The grid steps stay as they were until UpdateTickSteps
// runs.
void CGraphModel::SetYRange(double lower, double upper)
{
    m_yMin = lower;
    m_yMax = upper;
}

void CGraphModel::GetYRange(double* lower, double* upper) const
{
    *lower = m_yMin;
    *upper = m_yMax;
}

// A null label becomes empty, and DrawMarkers skips a marker whose label is empty.
void CGraphModel::SetMarker1(const char* label, double x)
{
    m_markerLabel[0] = label ? label : "";
    m_markerX[0] = x;
}

void CGraphModel::SetMarker2(const char* label, double x)
{
    m_markerLabel[1] = label ? label : "";
    m_markerX[1] = x;
}

void CGraphModel::SetXTitle(const char* text) { CopyTitle(m_xTitle, text); }
void CGraphModel::SetYTitle(const char* text) { CopyTitle(m_yTitle, text); }
void CGraphModel::SetSeriesName1(const char* text) { m_seriesName[0] = text ? text : ""; }
void CGraphModel::SetSeriesName2(const char* text) { m_seriesName[1] = text ? text : ""; }
void CGraphModel::SetSeriesColor1(COLORREF colour) { m_seriesColor[0] = colour; }
void CGraphModel::SetSeriesColor2(COLORREF colour) { m_seriesColor[1] = colour; }
void CGraphModel::SetSeriesPenStyle1(int style) { m_seriesPenStyle[0] = style; }
void CGraphModel::SetSeriesPenStyle2(int style) { m_seriesPenStyle[1] = style; }
void CGraphModel::SetPointMarks(BOOL on) { m_showPointMarks = on; }

// With no x buffer this returns kScanStartMin and kScanStartMax, a minimum above the maximum.
void CGraphModel::GetXDataRange(double* min, double* max) const
{
    ScanRanges();
    *min = m_ranges.xMin;
    *max = m_ranges.xMax;
}

void CGraphModel::GetYDataRange(double* min, double* max) const
{
    ScanRanges();
    *min = m_ranges.yMin;
    *max = m_ranges.yMax;
}

// Const because the cache is mutable. The x range covers every x value, while the y range merges
// the visible series that have buffers into one minimum and maximum.
void CGraphModel::ScanRanges() const
{
    RangeCache& r = m_ranges;
    bool same = r.valid && r.dataVersion == m_dataVersion;
    for (int k = 0; k < kSeriesCount; ++k) same = same && r.visible[k] == m_seriesVisible[k];
    if (same) return;
    r.valid = true;
    r.dataVersion = m_dataVersion;
    r.xMin = r.yMin = kScanStartMin;
    r.xMax = r.yMax = kScanStartMax;
    if (m_x) FoldRange(m_x.get(), m_pointCount, &r.xMin, &r.xMax);
    for (int k = 0; k < kSeriesCount; ++k) {
        r.visible[k] = m_seriesVisible[k];
        if (!m_y[k] || !m_seriesVisible[k]) continue;
        FoldRange(m_y[k].get(), m_pointCount, &r.yMin, &r.yMax);
    }
}

// With autoRange, the y range gains 10% on each side: data from 2 to 12 gives d = 1 and a range of
// 1 to 13. A flat 5 to 5 becomes 5 to 6. The x range is used as scanned. Without autoRange, only
// the steps are recomputed.
void CGraphModel::Rescale(BOOL autoRange)
{
    if (autoRange) {
        GetXDataRange(&m_xMin, &m_xMax);
        GetYDataRange(&m_yMin, &m_yMax);
        if (m_yMin != m_yMax) {
            // With no data this overflows to an infinite, inverted range.
            const double d = (m_yMax - m_yMin) * 0.1;
            m_yMax = m_yMax + d;
            m_yMin = m_yMin - d;
        } else {
            m_yMax = m_yMax + 1.0;
        }
    }
    UpdateTickSteps();
}

bool FindTickStep(double range, int divisions, double* step)
{
    double h = 1.0;
    for (int i = 0; i < 8; ++i, h *= 10.0) {
        const double product = h * range;
        // A product beyond 32 bits counts as too small, like the rest.
        if (!tovela::FitsInt32(product)) continue;
        const int32_t o = static_cast<int32_t>(product);
        if (o >= 10) {
            *step = static_cast<double>(5 * (o / 5)) / h / divisions;
            return true;
        }
    }
    return false;
}

// A flat y range counts as 1. An x range that is not positive, NaN included, leaves both steps
// unchanged. The results of FindTickStep are ignored, so a failed search keeps the previous step.
void CGraphModel::UpdateTickSteps()
{
    const double dx = m_xMax - m_xMin;
    double dy = m_yMax - m_yMin;
    if (dy == 0) dy = 1;
    if (!(dx > 0)) return;
    FindTickStep(dx, m_divisions, &m_xStep);
    FindTickStep(dy, m_divisions, &m_yStep);
}

// With the margins of 50 left, 32 top, 10 right and 32 bottom, a client rectangle of 0,0,400,300
// gives origin (50,268), x axis end (390,268) and y axis end (50,32). An x range of 0 to 10 then
// gives xScale 34.
void CGraphModel::UpdateLayout(const RECT& client)
{
    m_clientRect = client;
    m_origin = {client.left + m_margin.left, client.bottom - m_margin.bottom};
    m_xAxisEnd = {client.right - m_margin.right, client.bottom - m_margin.bottom};
    m_yAxisEnd = {client.left + m_margin.left, client.top + m_margin.top};
    const double w = static_cast<double>(m_xAxisEnd.x) - m_origin.x;
    const double h = static_cast<double>(m_origin.y) - m_yAxisEnd.y;
    if (m_xMax - m_xMin != 0) m_xScale = w / (m_xMax - m_xMin);
    if (m_yMax - m_yMin != 0) m_yScale = h / (m_yMax - m_yMin);
    else m_yScale = 1.0;
}

// The reference points into m_curves and stays valid until the next call that remaps.
const std::vector<POINT>& CGraphModel::CurvePixels(int series) { return MappedCurves().points[series]; }

const std::vector<POINT>& CGraphModel::CurvePath(int series) { return MappedCurves().path[series]; }

// xMax is part of the key because it bounds the points kept, while the mapping itself holds only
// xMin. The bitwise compare of Same lets a NaN mapping still match itself.
const CGraphModel::CurveCache& CGraphModel::MappedCurves()
{
    const PixelMap map = Mapping();
    CurveCache& c = m_curves;
    bool same = c.valid && c.dataVersion == m_dataVersion && c.map.originX == map.originX &&
                c.map.originY == map.originY && Same(c.map.xMin, map.xMin) && Same(c.map.yMin, map.yMin) &&
                Same(c.map.xScale, map.xScale) && Same(c.map.yScale, map.yScale) && Same(c.xMax, m_xMax);
    for (int i = 0; i < kSeriesCount; ++i) same = same && c.visible[i] == m_seriesVisible[i];
    if (!same) {
        c.valid = true;
        c.dataVersion = m_dataVersion;
        c.map = map;
        c.xMax = m_xMax;
        // The points inside the x range; their columns serve every series.
        c.inRange.clear();
        c.columns.clear();
        if (m_x) {
            const double* const x = m_x.get();
            const double xMax = m_xMax;
            // The bounds are inclusive, and a NaN x fails both compares, so it is never kept.
            for (int j = 0; j < m_pointCount; ++j)
                if (map.xMin <= x[j] && x[j] <= xMax) c.inRange.push_back(j);
            c.columns.reserve(c.inRange.size());
            for (const int j : c.inRange) c.columns.push_back(map.X(x[j]));
        }
        for (int i = 0; i < kSeriesCount; ++i) {
            c.visible[i] = m_seriesVisible[i];
            std::vector<POINT>& points = c.points[i];
            std::vector<POINT>& path = c.path[i];
            points.clear();
            path.clear();
            // A hidden series, or one with no buffer, keeps empty vectors.
            if (!m_seriesVisible[i] || !m_y[i]) continue;
            points.reserve(c.inRange.size());
            const double* const y = m_y[i].get();
            for (size_t k = 0; k < c.inRange.size(); ++k) {
                const POINT p{c.columns[k], map.Y(y[c.inRange[k]])};
                points.push_back(p);
                // Repeats only of the directly preceding pixel are dropped: pixels (100,50),
                // (100,50), (101,50) give a path of two points.
                if (path.empty() || p.x != path.back().x || p.y != path.back().y) path.push_back(p);
            }
        }
    }
    return c;
}

// The pointers alias the owned buffers and stay valid only until a growth or FreeData drops them.
CGraphModel::Readout CGraphModel::Read() const
{
    Readout r{m_pointCount,
              m_x.get(),
              {m_y[0].get(), m_y[1].get(), m_y[2].get(), m_y[3].get()},
              {m_seriesVisible[0], m_seriesVisible[1], m_seriesVisible[2], m_seriesVisible[3]},
              m_xMin,
              m_xMax,
              m_yMin,
              m_yMax,
              m_xStep,
              m_yStep,
              {m_markerLabel[0], m_markerLabel[1]},
              {m_markerX[0], m_markerX[1]},
              m_origin,
              m_xAxisEnd,
              m_yAxisEnd};
    return r;
}
