/*
 * Configures and feeds the decay chart the main window shows. Call SetUpDecayChart once, then for
 * each calculation FeedDecayCurves, then MarkDatesAndRescale, which ends in RescaleFromZero. The x
 * axis is in years since the release.
 */
#include "graph/decay_chart.h"

void SetUpDecayChart(CGraphModel& chart)
{
    chart.SetPointMarks(FALSE);
    chart.SetSeriesColor1(0xFF0000);
    chart.SetSeriesPenStyle1(PS_SOLID);
    chart.SetSeriesColor2(0x0000FF);
    chart.SetSeriesPenStyle2(PS_SOLID);
    chart.SetSeriesName1("137Cs");
    chart.SetSeriesName2("137Cs + 134Cs");
    chart.SetXTitle("[放出日からの経過年]");
    chart.SetYTitle("[Cs比率]");
}

void FeedDecayCurves(CGraphModel& chart, const DecayCurves& curves)
{
    const int n = static_cast<int>(curves.x.size());
    chart.ShowSeries(FALSE, FALSE, FALSE, FALSE, TRUE);
    chart.SetPointCount(n);
    // All x values are set before any y; y1 and y2 must hold at least as many values as x.
    for (int i = 0; i < n; ++i) chart.SetX(i, curves.x[static_cast<size_t>(i)]);
    for (int i = 0; i < n; ++i) {
        chart.SetY1(i, curves.y1[static_cast<size_t>(i)]);
        chart.SetY2(i, curves.y2[static_cast<size_t>(i)]);
    }
    chart.ShowSeries1(TRUE);
    chart.ShowSeries2(TRUE);
}

void MarkDatesAndRescale(CGraphModel& chart, double tmDays, double tcDays)
{
    // The markers divide by DaysPerYear to match the x axis in years.
    chart.SetMarker1("測定日", tmDays / DaysPerYear);
    chart.SetMarker2("計算日", tcDays / DaysPerYear);
    RescaleFromZero(chart);
}

void RescaleFromZero(CGraphModel& chart)
{
    chart.Rescale(TRUE);
    double lower, upper;
    chart.GetYRange(&lower, &upper);
    // The upper bound from the automatic rescale is kept, and only the lower bound is pinned to 0
    // before the final Rescale call.
    chart.SetYRange(0.0, upper);
    chart.Rescale(FALSE);
}
