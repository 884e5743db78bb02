// The chart's data model: its buffers, ranges, tick steps, titles and
// repaints.
#include <gtest/gtest.h>

#include "graph_probe.h"

namespace graph_model_test {
namespace {

// A fresh model has no points, no x buffer and both tick steps at 10.
TEST(GraphModel, ConstructedEmpty)
{
    Probe g;
    EXPECT_EQ(g.m_pointCount, 0);
    EXPECT_EQ(g.m_x, nullptr);
    EXPECT_EQ(g.m_xStep, 10.0);
    EXPECT_EQ(g.m_yStep, 10.0);
    uint64_t bits;
    // The first marker's start value is compared bit for bit, so it must keep exactly this
    // pattern.
    std::memcpy(&bits, &g.m_markerX[0], sizeof bits);
    EXPECT_EQ(bits, 0xFFEE42D130773B76ull);
}

TEST(GraphModel, BuffersOnlyGrow)
{
    Probe g;
    g.SetPointCount(5);
    for (int i = 0; i < 5; ++i) {
        g.SetX(i, i + 1.0);
        g.SetY1(i, 10.0 * i);
        g.SetY2(i, 20.0 * i);
    }
    // Shrinking the count keeps the same x buffer and the values within the new count.
    const double* x = g.m_x.get();
    g.SetPointCount(3);
    EXPECT_EQ(g.m_pointCount, 3);
    EXPECT_EQ(g.m_x.get(), x);
    EXPECT_EQ(g.m_x[2], 3.0);
    EXPECT_EQ(g.m_y[0][2], 20.0);
    EXPECT_EQ(g.m_y[1][2], 40.0);

    // Growing releases everything: zeros again, series 2 without a buffer.
    g.SetPointCount(7);
    ASSERT_NE(g.m_x, nullptr);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(g.m_x[i], 0.0);
        EXPECT_EQ(g.m_y[0][i], 0.0);
    }
    EXPECT_EQ(g.m_y[1], nullptr);
    for (int i = 0; i < 7; ++i) g.SetY1(i, -1.0 - i);
    double lo, hi;
    g.GetYDataRange(&lo, &hi);  // series 2 is shown but has no buffer
    // With series 2 lacking a buffer, the y range comes from series 1 alone: values -1 to -7 give
    // lo -7 and hi -1.
    EXPECT_EQ(lo, -7.0);
    EXPECT_EQ(hi, 0.0 - 1.0);
    g.SetY2(0, 5.0);
    // The first SetY2 allocates a whole buffer, so the other indices read 0.
    ASSERT_NE(g.m_y[1], nullptr);
    EXPECT_EQ(g.m_y[1][1], 0.0);

    g.FreeData();
    g.FreeData();  // twice releases nothing twice
    EXPECT_EQ(g.m_pointCount, 0);
}

TEST(GraphModel, IndicesOutsideTheCountAreIgnored)
{
    Probe g;
    g.SetY2(0, 1.0);
    EXPECT_EQ(g.m_y[1], nullptr);  // count 0 allocates nothing
    g.SetPointCount(0);
    g.SetX(0, 1.0);
    EXPECT_EQ(g.m_x, nullptr);
    // A negative count is stored as 0.
    g.SetPointCount(-4);
    EXPECT_EQ(g.m_pointCount, 0);

    g.SetPointCount(3);
    // Indices below 0 or at or past the count are dropped, both int ends included, and a dropped
    // SetY2 still allocates no series 2 buffer.
    for (int bad : {-1, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        g.SetX(bad, 9.0);
        g.SetY1(bad, 9.0);
        g.SetY2(bad, 9.0);
    }
    EXPECT_EQ(g.m_y[1], nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.m_x[i], 0.0);
        EXPECT_EQ(g.m_y[0][i], 0.0);
    }
}

TEST(GraphModel, RangesOfEmptyAndHiddenData)
{
    Probe g;
    g.Rescale(TRUE);  // no points at all
    // With no points the scan keeps its start values 1.7e308 and -1.7e308, minimum above maximum,
    // and the steps stay at 10.
    EXPECT_EQ(g.m_xMin, 1.7e308);
    EXPECT_EQ(g.m_xMax, -1.7e308);
    EXPECT_EQ(g.m_xStep, 10.0);
    EXPECT_EQ(g.m_yStep, 10.0);

    Fill(g, 4, 0.0, 1.0, 2.0);
    g.ShowSeries(FALSE, FALSE, FALSE, FALSE, FALSE);
    g.Rescale(TRUE);  // nothing visible: the widening overflows, nothing fails
    // The y ends become plus and minus infinity, while x still spans the points 0 to 3.
    EXPECT_EQ(g.m_yMin, std::numeric_limits<double>::infinity());
    EXPECT_EQ(g.m_yMax, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(g.m_xMin, 0.0);
    EXPECT_EQ(g.m_xMax, 3.0);
    EXPECT_EQ(g.m_yStep, 10.0);
}

TEST(GraphModel, FlatAndDegenerateRanges)
{
    Probe g;
    Fill(g, 4, 0.0, 1.0, 2.0);
    g.Rescale(TRUE);
    // The y values from Fill give the range 2 to 3, whose step is 0.1.
    EXPECT_EQ(g.m_yMin, 2.0);
    EXPECT_EQ(g.m_yMax, 3.0);
    EXPECT_DOUBLE_EQ(g.m_yStep, 0.1);
    EXPECT_DOUBLE_EQ(g.m_xStep, 0.3);  // range 3: o = 30

    // Equal x values: neither step changes, whatever the y range.
    Probe flat;
    Fill(flat, 3, 5.0, 0.0, 0.0);
    flat.SetY1(1, 1000.0);
    flat.Rescale(TRUE);
    EXPECT_EQ(flat.m_xStep, 10.0);
    EXPECT_EQ(flat.m_yStep, 10.0);

    // A range of 2^31 and more, or below about 1e-6, finds no step.
    Probe big;
    big.SetYRange(0, 0);
    Fill(big, 2, 0.0, 4294967296.0, 0.0);
    big.Rescale(TRUE);
    EXPECT_EQ(big.m_xStep, 10.0);
    // 5e-7 lies below 1e-6, the smallest range the table below accepts, so the x step stays 10.
    Probe tiny;
    Fill(tiny, 2, 0.0, 5e-7, 0.0);
    tiny.Rescale(TRUE);
    EXPECT_EQ(tiny.m_xStep, 10.0);

    // Rescale(FALSE) keeps the ranges and only updates steps.
    g.SetYRange(0.0, 2.17);
    // The range 0 to 2.17 gives the step 0.2, as in the table below, and x keeps its maximum 3.
    g.Rescale(FALSE);
    EXPECT_DOUBLE_EQ(g.m_yStep, 0.2);
    EXPECT_EQ(g.m_xMax, 3.0);
}

TEST(GraphModel, TickStepTable)
{
    // clang-format off
    struct Row {
        double range;
        double step;
    } rows[] = {{37.3, 3.5}, {12.6, 1.0}, {15, 1.5}, {523, 52.0}, {2.17, 0.2}, {1.0, 0.1},
                {0.5, 0.05}, {2147483647.0, 214748364.5}, {1e-6, 1e-7}};
    // clang-format on
    for (const auto& r : rows) {
        double step = -1;
        // Each range is split into 10 parts. The rows give the step found, such as 0.217 per part
        // giving 0.2 and 3.73 giving 3.5.
        ASSERT_TRUE(FindTickStep(r.range, 10, &step)) << r.range;
        EXPECT_DOUBLE_EQ(step, r.step) << r.range;
    }
    // clang-format off
    const double none[] = {2147483648.0, 1e300, 9e-7, 0.0, -5.0,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
    // clang-format on
    for (double range : none) {
        double step = 42;
        // Ranges that are too large, too small, zero, negative, infinite or NaN return false and
        // leave the output untouched.
        EXPECT_FALSE(FindTickStep(range, 10, &step)) << range;
        EXPECT_EQ(step, 42);
    }
}

// The range scan takes each value in turn: a value equal to the current end
// replaces it (-0.0 and 0.0 come out as the later one), a NaN never does.
TEST(GraphModel, RangeScanTakesValuesInTurn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        std::vector<double> x;
        double min, max;
    } rows[] = {
        {"NaN first", {nan, 1, 2, 3, 4}, 1, 4},
        {"NaNs inside a block of four", {1, nan, nan, nan, 0.5}, 0.5, 1},
        {"NaN last", {2, 3, 1, 5, nan}, 1, 5},
        {"only NaNs: start values", {nan, nan, nan, nan, nan}, 1.7e308, -1.7e308},
        {"0.0 then -0.0: the later", {0.0, -0.0}, -0.0, -0.0},
        {"-0.0 then 0.0 in a block", {-0.0, 0.0, -0.0, 0.0, 5}, 0.0, 5},
        {"nine values", {3, 1, 4, 1, 5, 9, 2, 6, 5}, 1, 9},
        {"infinities", {2, -inf, inf, 7}, -inf, inf},
        {"one value", {-3}, -3, -3},
    };
    for (const Row& r : rows) {
        Probe g;
        g.SetPointCount(static_cast<int>(r.x.size()));
        for (size_t i = 0; i < r.x.size(); ++i) g.SetX(static_cast<int>(i), r.x[i]);
        double min = 0, max = 0;
        g.GetXDataRange(&min, &max);
        EXPECT_EQ(min, r.min) << r.what;
        EXPECT_EQ(max, r.max) << r.what;
        // EXPECT_EQ counts -0.0 equal to 0.0, so the signs are compared separately.
        EXPECT_EQ(std::signbit(min), std::signbit(r.min)) << r.what;
        EXPECT_EQ(std::signbit(max), std::signbit(r.max)) << r.what;
    }
}

// A y range of zero counts as 1 when the steps are found (x range above 0).
TEST(GraphModel, ZeroYRangeFindsTheStepOfOne)
{
    struct Row {
        const char* what;
        double y;
        double xSpan;
        double yStep;
    } rows[] = {
        {"flat at 5", 5.0, 10.0, 0.1},
        {"flat at 0", 0.0, 10.0, 0.1},
        {"flat at -1e9", -1e9, 10.0, 0.1},
        {"no x range: nothing changes", 5.0, 0.0, 0.2},
    };
    for (const Row& r : rows) {
        Probe g;
        Fill(g, 2, 0.0, r.xSpan, 0.0);
        g.Rescale(TRUE);
        g.SetYRange(0.0, 2.17);
        g.Rescale(FALSE);
        // Without an x range Rescale(FALSE) finds no steps, so the y step is set by hand to show
        // that it stays 0.2.
        if (r.xSpan > 0) {
            ASSERT_DOUBLE_EQ(g.m_yStep, 0.2);
        } else {
            g.m_yStep = 0.2;
        }
        // A zero y range is counted as 1, so each flat row expects the step 0.1 that a range of 1
        // gets.
        g.SetYRange(r.y, r.y);
        g.Rescale(FALSE);
        EXPECT_DOUBLE_EQ(g.m_yStep, r.yStep) << r.what;
    }
}

TEST(GraphModel, TitlesAndLabels)
{
    Probe g;
    // A 63-character title is kept whole; a 64-character one loses its last character.
    const std::string t63(63, 'a');
    const std::string t64 = std::string(63, 'b') + "c";
    g.SetXTitle(t63.c_str());
    EXPECT_EQ(std::string(g.m_xTitle), t63);
    g.SetYTitle(t64.c_str());
    EXPECT_EQ(std::string(g.m_yTitle), std::string(63, 'b'));
    // A UTF-8 title of many bytes is stored unchanged.
    g.SetXTitle("[放出日からの経過年]");
    EXPECT_STREQ(g.m_xTitle, "[放出日からの経過年]");

    // A null label is stored as an empty string, while the marker position is still set.
    g.SetMarker1(nullptr, 2.5);
    EXPECT_EQ(g.m_markerLabel[0], "");
    EXPECT_EQ(g.m_markerX[0], 2.5);
    g.SetMarker2("計算日", 3.0);
    EXPECT_EQ(g.m_markerLabel[1], "計算日");
}

TEST(GraphModel, OnlyShowSeriesWithRedrawRepaints)
{
    Probe g;
    g.ShowSeries1(TRUE);
    g.ShowSeries2(FALSE);
    g.SetYRange(0, 1);
    // Setters without a redraw argument do not repaint; only ShowSeries with its last argument
    // TRUE counts one repaint.
    EXPECT_EQ(g.repaints, 0);
    g.ShowSeries(FALSE, FALSE, FALSE, FALSE, FALSE);
    EXPECT_EQ(g.repaints, 0);
    g.ShowSeries(FALSE, FALSE, FALSE, FALSE, TRUE);
    EXPECT_EQ(g.repaints, 1);
}

}  // namespace
}  // namespace graph_model_test
