#pragma once
// The chart's data: buffers, series settings, axis ranges and grid steps.
// No toolkit header here; the widget derives from this class and its paint
// reads these members directly.

#include <memory>
#include <string>
#include <vector>

#include "calc/saturate.h"
#include "platform/gdi/gdi_types.h"

class CGraphModel {
public:
    static constexpr int kSeriesCount = 4;
    // Range-scan start values: an empty scan yields min > max.
    static constexpr double kScanStartMin = 1.7e308;
    static constexpr double kScanStartMax = -1.7e308;

    CGraphModel();
    virtual ~CGraphModel();
    CGraphModel(const CGraphModel&) = delete;
    CGraphModel& operator=(const CGraphModel&) = delete;

    // Buffers only grow: a larger count drops every buffer (and all values),
    // a smaller or equal one keeps them.
    void SetPointCount(int n);
    void FreeData();
    // Indices outside 0 .. m_pointCount-1 are ignored.
    void SetX(int index, double value);
    void SetY1(int index, double value);
    void SetY2(int index, double value);

    void ShowSeries1(BOOL shown);
    void ShowSeries2(BOOL shown);
    void ShowSeries(BOOL s1, BOOL s2, BOOL s3, BOOL s4, BOOL redraw);

    void SetYRange(double lower, double upper);
    void GetYRange(double* lower, double* upper) const;
    void SetMarker1(const char* label, double x);
    void SetMarker2(const char* label, double x);
    // Keeps at most 63 bytes; the cut may fall inside a multi-byte character.
    void SetXTitle(const char* text);
    void SetYTitle(const char* text);
    void SetSeriesName1(const char* text);
    void SetSeriesName2(const char* text);
    void SetSeriesColor1(COLORREF colour);
    void SetSeriesColor2(COLORREF colour);
    void SetSeriesPenStyle1(int style);
    void SetSeriesPenStyle2(int style);
    void SetPointMarks(BOOL on);

    void GetXDataRange(double* min, double* max) const;
    void GetYDataRange(double* min, double* max) const;
    void Rescale(BOOL autoRange);
    void UpdateTickSteps();

    // Places the plot area in a client rectangle and sets the pixel scales.
    // A zero x range keeps the previous x scale; a zero y range gives 1.0.
    void UpdateLayout(const RECT& client);
    // Client pixels of data under the last layout; saturate far away. A copy
    // for a loop over many points: the compiler keeps it in registers.
    struct PixelMap {
        int originX, originY;
        double xMin, yMin, xScale, yScale;
        int X(double x) const
        {
            return tovela::ClampToInt32(int64_t{originX} + tovela::SaturatingTrunc((x - xMin) * xScale));
        }
        int Y(double y) const
        {
            return tovela::ClampToInt32(int64_t{originY} - tovela::SaturatingTrunc((y - yMin) * yScale));
        }
    };
    PixelMap Mapping() const { return {m_origin.x, m_origin.y, m_xMin, m_yMin, m_xScale, m_yScale}; }
    // Each shown series' points inside the x range in client pixels under the
    // last layout (empty for a hidden or absent series). Mapped again only
    // when the data, the ranges, the layout or the shown series changed.
    const std::vector<POINT>& CurvePixels(int series);
    // The same curve as a line to draw: a point that repeats the one before
    // it draws nothing, so it is left out (most do, with more points than
    // pixel columns).
    const std::vector<POINT>& CurvePath(int series);
    POINT DataToPixel(double x, double y) const
    {
        const PixelMap map = Mapping();
        return {map.X(x), map.Y(y)};
    }

    // A read-only look at the data and ranges, for whoever checks the chart.
    struct Readout {
        int pointCount;
        const double* x;
        const double* y[kSeriesCount];
        BOOL visible[kSeriesCount];
        double xMin, xMax, yMin, yMax, xStep, yStep;
        std::string markerLabel[2];
        double markerX[2];
        POINT origin, xAxisEnd, yAxisEnd;
    };
    Readout Read() const;

    // What the chart shows, in Japanese sentences: both axis ranges; each
    // shown curve's value at its start, at each marker and at its end; the
    // marker positions. Numbers as the chart and the results print them.
    std::string Describe() const;

protected:
    // Asks the window for a repaint; the model alone has no window.
    virtual void RequestRepaint() {}

    RECT m_margin{50, 32, 10, 32};
    int m_pointCount = 0;
    COLORREF m_seriesColor[kSeriesCount] = {0x000000, 0x000000, 0x0000FF, 0x0000FF};
    int m_seriesPenStyle[kSeriesCount] = {PS_SOLID, PS_DOT, PS_SOLID, PS_DOT};
    std::string m_seriesName[kSeriesCount];
    std::string m_markerLabel[2];
    double m_markerX[2] = {kScanStartMax, kScanStartMax};
    COLORREF m_backColor = 0xFFFFFF;
    COLORREF m_foreColor = 0x000000;
    int m_backMode = OPAQUE;
    char m_xTitle[64] = {};
    char m_yTitle[64] = {};
    // Owned, zero-filled at allocation; null when absent. Each holds at least
    // m_pointCount values.
    std::unique_ptr<double[]> m_x;
    std::unique_ptr<double[]> m_y[kSeriesCount];
    double m_xMin = 0.0, m_xMax = 0.0;
    double m_yMin = 0.0, m_yMax = 0.0;
    double m_xStep = 10.0, m_yStep = 10.0;
    BOOL m_showPointMarks = TRUE;
    int m_labelFontHeight = 12;
    int m_divisions = 10;
    double m_xScale = 1.0, m_yScale = 1.0;
    RECT m_clientRect{0, 0, 0, 0};
    POINT m_xAxisEnd{0, 0};
    POINT m_origin{0, 0};
    POINT m_yAxisEnd{0, 0};
    BOOL m_seriesVisible[kSeriesCount] = {TRUE, TRUE, TRUE, TRUE};

private:
    void SetY(int series, int index, double value);
    [[gnu::cold]] double* AllocateY(int series);
    // Brings m_ranges up to date with the data and the shown series.
    void ScanRanges() const;

    // Counts every change to the buffers or the point count.
    uint64_t m_dataVersion = 0;
    // The data ranges of the last scan and what they were scanned from.
    struct RangeCache {
        bool valid = false;
        uint64_t dataVersion = 0;
        BOOL visible[kSeriesCount] = {};
        double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    };
    mutable RangeCache m_ranges;
    // CurvePixels' and CurvePath's points and what they were mapped from.
    struct CurveCache {
        bool valid = false;
        uint64_t dataVersion = 0;
        PixelMap map{};
        double xMax = 0.0;
        BOOL visible[kSeriesCount] = {};
        std::vector<POINT> points[kSeriesCount];
        std::vector<POINT> path[kSeriesCount];
        std::vector<int> inRange, columns;  // kept for their room
    } m_curves;
    // Brings m_curves up to date with the data, the ranges, the layout and
    // the shown series.
    const CurveCache& MappedCurves();
};

// Grid step for a range: the first h in 1, 10, ..., 10^7 with trunc(h * range)
// >= 10 gives (o rounded down to a multiple of 5) / h / divisions. Returns
// false when no h fits (a range of 2^31 and more, or about 1e-6 and less).
bool FindTickStep(double range, int divisions, double* step);
