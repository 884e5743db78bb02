// The chart's layout: where the plot sits, how values map to pixels, and
// the mapped curves and ranges kept from one paint to the next.
#include <gtest/gtest.h>

#include "graph_probe.h"

namespace graph_model_test {
namespace {

TEST(GraphLayout, PlacesThePlotAndMapsPixels)
{
    Probe g;
    Fill(g, 3, 0.0, 5.0, 2.0);  // x 0..10, flat y
    g.Rescale(TRUE);
    g.UpdateLayout({0, 0, 640, 422});
    const auto r = g.Read();
    EXPECT_EQ(r.origin.x, 50);
    EXPECT_EQ(r.origin.y, 390);
    EXPECT_EQ(r.xAxisEnd.x, 630);
    EXPECT_EQ(r.yAxisEnd.y, 32);
    const POINT o = g.DataToPixel(r.xMin, r.yMin);
    EXPECT_EQ(o.x, 50);
    EXPECT_EQ(o.y, 390);
    EXPECT_EQ(g.DataToPixel(10, 3).x, 630);    // 580 px over 10 units
    EXPECT_EQ(g.DataToPixel(10, 3).y, 32);     // y range 2..3
    EXPECT_EQ(g.DataToPixel(-0.01, 2).x, 50);  // toward zero, not floor

    // A zero y range gives the y scale 1.0; a zero x range keeps the x scale.
    g.SetYRange(5, 5);
    g.UpdateLayout({0, 0, 640, 422});
    EXPECT_EQ(g.DataToPixel(0, 6).y, 389);
    Probe flat;
    Fill(flat, 2, 4.0, 0.0, 1.0);
    flat.Rescale(TRUE);
    flat.UpdateLayout({0, 0, 640, 422});
    EXPECT_EQ(flat.DataToPixel(5, 1).x, 51);  // constructor's scale 1.0

    // Far-away values saturate instead of overflowing.
    EXPECT_EQ(g.DataToPixel(1e300, 0).x, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(g.DataToPixel(-1e300, 0).x, std::numeric_limits<int32_t>::min() + 50);
    EXPECT_EQ(g.DataToPixel(std::numeric_limits<double>::quiet_NaN(), 0).x, 50);
    EXPECT_EQ(g.DataToPixel(0, -std::numeric_limits<double>::infinity()).y, std::numeric_limits<int32_t>::max());
}

// y pixels truncate toward zero like x ones: a value a fraction of a pixel
// below the y minimum stays on the x axis; nothing rounds to nearest.
TEST(GraphLayout, YPixelsTruncateTowardZero)
{
    Probe g;
    Fill(g, 2, 0.0, 10.0, 0.0);
    g.Rescale(TRUE);
    g.SetYRange(0.0, 10.0);
    g.UpdateLayout({0, 0, 640, 422});  // 358 px over 10: 35.8 px per unit
    struct Row {
        double y;
        int py;
    } rows[] = {
        {0.0, 390},   {-0.01, 390},  // -0.358 px: toward zero, not down to 391
        {0.02, 390},                 // 0.716 px: not rounded up to 389
        {0.05, 389},                 // 1.79 px
        {-0.05, 391},                // -1.79 px: 392 if floored
        {9.99, 33},                  // 357.642 px
        {10.0, 32},   {10.01, 32},   // 358.358 px
    };
    for (const Row& r : rows) EXPECT_EQ(g.DataToPixel(5.0, r.y).y, r.py) << r.y;
}

// Far-off points: the conversion to a pixel truncates toward zero up to the
// ends of the int32 range and stops there; NaN gives 0.
TEST(GraphLayout, PixelOffsetsSaturateAtTheInt32Ends)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    const struct {
        double v;
        int32_t expected;
    } rows[] = {
        {0.0, 0},           {-0.0, 0},          {0.99, 0},          {-0.99, 0},
        {2147483646.5, kMax - 1}, {2147483647.0, kMax}, {2147483647.99, kMax}, {2147483648.0, kMax},
        {1e300, kMax},      {inf, kMax},        {-2147483647.5, kMin + 1}, {-2147483648.0, kMin},
        {-2147483648.99, kMin}, {-2147483649.0, kMin}, {-1e300, kMin}, {-inf, kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // clang-format on
    for (const auto& r : rows) EXPECT_EQ(tovela::SaturatingTrunc(r.v), r.expected) << r.v;
}

// The mapped curves and the data ranges are kept from one paint to the next:
// after any change a model that saw the earlier state answers as a fresh one
// given only the final state.
TEST(GraphLayout, KeptCurvesAndRangesFollowEveryChange)
{
    struct Case {
        const char* what;
        void (*edit)(Probe&);
    };
    // clang-format off
    const Case cases[] = {
        {"a y value", [](Probe& g) { g.SetY2(3, 0.25); }},
        {"an x value", [](Probe& g) { g.SetX(7, 3.5); }},
        {"an x value out of the x range", [](Probe& g) { g.SetX(0, -20.0); }},
        {"0.0 replaced by -0.0", [](Probe& g) { g.SetY1(0, -0.0); }},
        {"a NaN", [](Probe& g) { g.SetY1(5, std::nan("")); }},
        {"a shorter count", [](Probe& g) { g.SetPointCount(6); }},
        {"a longer count and new data", [](Probe& g) { Fill(g, 16, 0.0, 0.5, 0.75); }},
        {"a hidden series", [](Probe& g) { g.ShowSeries2(FALSE); }},
        {"another client rectangle", [](Probe& g) { g.UpdateLayout(RECT{0, 0, 300, 200}); }},
        {"another y range", [](Probe& g) { g.SetYRange(-1.0, 3.0); g.Rescale(FALSE); g.UpdateLayout(RECT{0, 0, 400, 300}); }},
        {"the same values again", [](Probe& g) { Fill(g, 12, 0.0, 1.0, 0.5); }},
        {"more points than pixel columns", [](Probe& g) { Fill(g, 900, 0.0, 0.0125, 0.5); g.SetY1(450, 0.9); }},
    };
    // clang-format on
    auto build = [](Probe& g) {
        Fill(g, 12, 0.0, 1.0, 0.5);
        for (int i = 0; i < 12; ++i) g.SetY2(i, 0.5 + 0.1 * i);
        g.SetY1(0, 0.0);
        g.Rescale(TRUE);
        g.UpdateLayout(RECT{0, 0, 400, 300});
    };
    for (const Case& c : cases) {
        Probe kept, fresh;
        build(kept);
        for (int s = 0; s < 2; ++s) (void)kept.CurvePath(s);
        double lo, hi;
        kept.GetYDataRange(&lo, &hi);
        build(fresh);
        c.edit(kept);
        c.edit(fresh);
        kept.Rescale(TRUE);
        fresh.Rescale(TRUE);
        kept.UpdateLayout(RECT{0, 0, 400, 300});
        fresh.UpdateLayout(RECT{0, 0, 400, 300});
        for (int s = 0; s < CGraphModel::kSeriesCount; ++s) {
            for (const bool path : {false, true}) {
                const std::vector<POINT>& a = path ? kept.CurvePath(s) : kept.CurvePixels(s);
                const std::vector<POINT>& b = path ? fresh.CurvePath(s) : fresh.CurvePixels(s);
                ASSERT_EQ(a.size(), b.size()) << c.what << ", series " << s << ", path " << path;
                for (size_t k = 0; k < a.size(); ++k) {
                    EXPECT_EQ(a[k].x, b[k].x) << c.what << ", series " << s << ", path " << path << ", point " << k;
                    EXPECT_EQ(a[k].y, b[k].y) << c.what << ", series " << s << ", path " << path << ", point " << k;
                }
            }
        }
        double keptRange[4], freshRange[4];
        kept.GetXDataRange(&keptRange[0], &keptRange[1]);
        kept.GetYDataRange(&keptRange[2], &keptRange[3]);
        fresh.GetXDataRange(&freshRange[0], &freshRange[1]);
        fresh.GetYDataRange(&freshRange[2], &freshRange[3]);
        EXPECT_EQ(std::memcmp(keptRange, freshRange, sizeof keptRange), 0) << c.what;
        EXPECT_EQ(std::signbit(kept.m_y[0][0]), std::signbit(fresh.m_y[0][0])) << c.what;
    }
}

}  // namespace
}  // namespace graph_model_test
