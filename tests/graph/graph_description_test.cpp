// The chart in words: what a screen reader reads as the chart's description.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graph/graph_model.h"

namespace {

// A small chart: x 0, 1, 2, 4 years; series 1 falls 8, 6, 4, 0; series 2
// is twice series 1.
void Fill(CGraphModel& g)
{
    g.SetXTitle("[年]");
    g.SetYTitle("[比]");
    g.SetSeriesName1("A");
    g.SetSeriesName2("B");
    const double x[] = {0, 1, 2, 4}, y[] = {8, 6, 4, 0};
    g.SetPointCount(4);
    for (int i = 0; i < 4; ++i) {
        g.SetX(i, x[i]);
        g.SetY1(i, y[i]);
        g.SetY2(i, 2 * y[i]);
    }
    g.ShowSeries(TRUE, TRUE, FALSE, FALSE, FALSE);
}

TEST(GraphDescription, EmptyChartSaysSo)
{
    CGraphModel g;
    EXPECT_EQ(g.Describe(), "グラフは空です。");
}

TEST(GraphDescription, MarkersReadTheCurveAsItIsDrawn)
{
    struct Row {
        const char* what;
        double marker1, marker2;
        const char* expected;
    } rows[] = {
        // Between samples the value lies on the straight piece drawn there.
        {"on and between samples", 1.0, 3.0,
         "横軸 [年] 0.00 から 4.00、縦軸 [比] 0.00 から 16.00。\n"
         "A：始め 8.0000、測定日 6.0000、計算日 2.0000、終わり 0.0000。\n"
         "B：始め 16.0000、測定日 12.0000、計算日 4.0000、終わり 0.0000。\n"
         "縦線：測定日 1.00、計算日 3.00。"},
        // A calculation date before the release, or past the curve's end.
        {"outside the curve", -0.5, 4.25,
         "横軸 [年] 0.00 から 4.00、縦軸 [比] 0.00 から 16.00。\n"
         "A：始め 8.0000、測定日 範囲外、計算日 範囲外、終わり 0.0000。\n"
         "B：始め 16.0000、測定日 範囲外、計算日 範囲外、終わり 0.0000。\n"
         "縦線：測定日 -0.50、計算日 4.25。"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CGraphModel g;
        Fill(g);
        g.SetMarker1("測定日", r.marker1);
        g.SetMarker2("計算日", r.marker2);
        g.Rescale(TRUE);
        g.SetYRange(0.0, 16.0);
        EXPECT_EQ(g.Describe(), r.expected);
    }
}

TEST(GraphDescription, HiddenCurvesAreNotDescribed)
{
    CGraphModel g;
    Fill(g);
    g.ShowSeries1(FALSE);
    g.Rescale(TRUE);
    const std::string d = g.Describe();
    EXPECT_EQ(d.find("A："), std::string::npos);
    EXPECT_NE(d.find("B：始め 16.0000、終わり 0.0000。"), std::string::npos);
    EXPECT_EQ(d.find("縦線"), std::string::npos);
}

TEST(GraphDescription, MarkersWithoutPointsStillTellWhereTheyAre)
{
    // Release, measurement and calculation on one day: no curve, both
    // markers at 0.
    CGraphModel g;
    g.SetPointCount(0);
    g.SetMarker1("測定日", 0.0);
    g.SetMarker2("計算日", 0.0);
    g.Rescale(TRUE);
    const std::string d = g.Describe();
    EXPECT_NE(d.find("\n曲線はありません。\n縦線：測定日 0.00、計算日 0.00。"), std::string::npos) << d;
}

}  // namespace
