// Drawing rules of the chart that a plausible slip would break: where grid
// lines stop, when the zero lines appear, where a marker ends and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "graph/graph_view.h"
#include "platform/ui/widgets.h"
#include "support/chart_paint.h"

namespace {

class ChartRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.resize(kW, kH);
        m_view.SubclassWindow(&m_host);
        m_view.SetPointMarks(FALSE);
    }

    // An x range from two points and a y range set as the calculation sets
    // it, with every series hidden: only axes, grid and markers are drawn.
    void Ranges(double xMin, double xMax, double yMin, double yMax)
    {
        m_view.SetPointCount(2);
        m_view.SetX(0, xMin);
        m_view.SetX(1, xMax);
        m_view.ShowSeries(FALSE, FALSE, FALSE, FALSE, FALSE);
        m_view.Rescale(TRUE);
        m_view.SetYRange(yMin, yMax);
        m_view.Rescale(FALSE);
    }

    Bitmap Paint()
    {
        Bitmap out = PaintRecordingTexts(m_view, kW, kH, &m_texts);
        m_g = m_view.Read();
        return out;
    }

    HostWidget m_host{nullptr, true};
    CGraphView m_view;
    std::vector<DrawnText> m_texts;
    CGraphView::Readout m_g{};
};

// Grid lines lie strictly between the ends of each range: none on the axis
// at the minimum, none at the maximum even when it is a whole multiple of
// the step (steps chosen exact in binary, so the walk reaches it exactly).
TEST_F(ChartRulesTest, GridLinesStopShortOfBothEnds)
{
    struct Row {
        const char* what;
        double xMin, xMax, yMin, yMax;
        double xStep, yStep;
        int columns, rows;  // grid lines expected
    } rows[] = {
        {"x 0..10 by 1, y 0..5 by 0.5", 0, 10, 0, 5, 1.0, 0.5, 9, 9},
        {"x 2..12 by 1, y 1..6 by 0.5", 2, 12, 1, 6, 1.0, 0.5, 9, 9},
        {"x 0..20 by 2, y 0..25 by 2.5", 0, 20, 0, 25, 2.0, 2.5, 9, 9},
        {"maximum not a multiple: x 0..10.5 by 1", 0, 10.5, 0, 5, 1.0, 0.5, 10, 9},
    };
    for (const Row& r : rows) {
        Ranges(r.xMin, r.xMax, r.yMin, r.yMax);
        const Bitmap b = Paint();
        ASSERT_EQ(m_g.xStep, r.xStep) << r.what;
        ASSERT_EQ(m_g.yStep, r.yStep) << r.what;
        const int X0 = m_g.origin.x, Y0 = m_g.origin.y, XR = m_g.xAxisEnd.x, YT = m_g.yAxisEnd.y;
        // Along a row and a column clear of labels and legend, ends included.
        int columns = 0, gridRows = 0;
        for (int x = X0; x <= XR; ++x) columns += b.Pixel(x, Y0 - 3) == kGrey;
        for (int y = YT; y <= Y0; ++y) gridRows += b.Pixel(X0 + 7, y) == kGrey;
        EXPECT_EQ(columns, r.columns) << r.what;
        EXPECT_EQ(gridRows, r.rows) << r.what;
        EXPECT_EQ(b.Pixel(X0, Y0 - 3), kBlack) << r.what << ": the y axis, not a grid line";
        EXPECT_EQ(b.Pixel(X0 + 7, Y0), kBlack) << r.what << ": the x axis, not a grid line";
        EXPECT_NE(b.Pixel(XR, Y0 - 3), kGrey) << r.what;
        EXPECT_NE(b.Pixel(X0 + 7, YT), kGrey) << r.what;
    }
}

// A zero line (2 pixels, black) appears only when 0 lies strictly inside
// its range; at an end of the range there is none.
TEST_F(ChartRulesTest, ZeroLinesOnlyWhenZeroIsInside)
{
    // clang-format off
    struct Row {
        const char* what;
        double xMin, xMax, yMin, yMax;
        bool vertical, horizontal;
    } rows[] = {
        {"both ranges across 0", -4, 6, -2, 3, true, true},
        {"x across 0, y from 0", -4, 6, 0, 3, true, false},
        {"x from 0, y across 0", 0, 10, -2, 3, false, true},
        {"both end at 0", -10, 0, -3, 0, false, false},
        {"both wholly negative", -10, -2, -5, -1, false, false},
    };
    // clang-format on
    for (const Row& r : rows) {
        Ranges(r.xMin, r.xMax, r.yMin, r.yMax);
        const Bitmap b = Paint();
        const int X0 = m_g.origin.x, Y0 = m_g.origin.y, XR = m_g.xAxisEnd.x, YT = m_g.yAxisEnd.y;
        const POINT zero = m_view.DataToPixel(0, 0);
        // Black through the whole plot along the zero row (the vertical grid,
        // drawn later, crosses it) or column.
        auto blackRow = [&](int y) {
            if (y <= YT || y >= Y0) return false;
            int black = 0;
            for (int x = X0 + 1; x < XR; ++x) {
                const uint32_t p = b.Pixel(x, y);
                if (p != kBlack && p != kGrey) return false;
                black += p == kBlack;
            }
            return black > (XR - X0) * 9 / 10;
        };
        auto blackColumn = [&](int x) {
            if (x <= X0 || x >= XR) return false;
            for (int y = YT + 1; y < Y0; ++y)
                if (b.Pixel(x, y) != kBlack) return false;
            return true;
        };
        // Two pixels wide: the pen's extra pixel goes up and left.
        EXPECT_EQ(blackRow(zero.y), r.horizontal) << r.what;
        EXPECT_EQ(blackRow(zero.y - 1), r.horizontal) << r.what;
        EXPECT_FALSE(blackRow(zero.y - 2)) << r.what;
        EXPECT_FALSE(blackRow(zero.y + 1)) << r.what;
        EXPECT_EQ(blackColumn(zero.x), r.vertical) << r.what;
        EXPECT_EQ(blackColumn(zero.x - 1), r.vertical) << r.what;
        EXPECT_FALSE(blackColumn(zero.x - 2)) << r.what;
        EXPECT_FALSE(blackColumn(zero.x + 1)) << r.what;
        // Nothing black anywhere in the plot beside the axes otherwise.
        int stray = 0;
        for (int y = YT + 1; y < Y0; ++y)
            for (int x = X0 + 1; x < XR; ++x) stray += b.Pixel(x, y) == kBlack;
        const int lines = (r.horizontal ? 2 * (XR - X0 - 1) : 0) + (r.vertical ? 2 * (Y0 - YT - 1) : 0);
        EXPECT_LE(stray, lines) << r.what;
        if (!r.horizontal && !r.vertical) {
            EXPECT_EQ(stray, 0) << r.what;
        }
    }
}

// A marker's dotted line runs from the x axis up to YT + cy (its end left
// out); its label goes into (x - cx + 5, YT, x + cx + 5, YT + cy + 5),
// centred. A marker with an empty label draws neither line nor text.
TEST_F(ChartRulesTest, MarkerLineEndAndLabel)
{
    struct Row {
        const char* what;
        const char* label;
        double x;
    } rows[] = {
        {"one narrow character beside the line", "1", 2.5},
        {"the usual label", "計算日", 6.0},
        {"empty label", "", 4.0},
        {"empty label outside the range", "", -3.0},
    };
    auto same = [](const Bitmap& a, const Bitmap& b) {
        return std::equal(a.Bits(), a.Bits() + a.Width() * a.Height(), b.Bits());
    };
    for (const Row& r : rows) {
        Ranges(0, 10, 0, 5);
        m_view.SetMarker1(r.label, r.x);
        m_view.SetMarker2(nullptr, 8.0);
        const Bitmap b = Paint();
        if (r.label[0] == '\0') {
            // The picture does not depend on where an unlabelled marker is.
            const size_t texts = m_texts.size();
            m_view.SetMarker1(r.label, 7.0);
            EXPECT_TRUE(same(b, Paint())) << r.what;
            EXPECT_EQ(m_texts.size(), texts) << r.what;
            for (const DrawnText& d : m_texts) EXPECT_FALSE(d.text.empty()) << r.what;
            m_view.SetMarker1(nullptr, -1.7e308);
            EXPECT_TRUE(same(b, Paint())) << r.what;
            continue;
        }
        const int Y0 = m_g.origin.y, YT = m_g.yAxisEnd.y;
        const int x = m_view.DataToPixel(r.x, 0).x;
        int black = 0;
        for (int y = YT + 1; y < Y0; ++y) black += b.Pixel(x, y) == kBlack;
        const DrawnText* t = nullptr;
        for (const DrawnText& d : m_texts)
            if (d.text == r.label) t = &d;
        ASSERT_NE(t, nullptr) << r.what;
        const int cx = t->cell.right - t->cell.left, cy = t->cell.bottom - t->cell.top;
        EXPECT_EQ(t->box.left, x - cx + 5) << r.what;
        EXPECT_EQ(t->box.right, x + cx + 5) << r.what;
        EXPECT_EQ(t->box.top, YT) << r.what;
        EXPECT_EQ(t->box.bottom, YT + cy + 5) << r.what;
        EXPECT_NEAR((t->cell.left + t->cell.right) / 2.0, x + 5, 1.0) << r.what;  // centred
        EXPECT_EQ(t->colour, 0u) << r.what;
        EXPECT_GT(black, 20) << r.what;
        EXPECT_EQ(b.Pixel(x, Y0 - 1), kBlack) << r.what << ": the line starts at the axis";
        if (t->cell.left > x) {
            // The label leaves the line's column free: its end shows.
            for (int y = 1; y < YT + cy; ++y) EXPECT_NE(b.Pixel(x, y), kBlack) << r.what << " row " << y;
            int nearEnd = 0;
            for (int y = YT + cy; y <= YT + cy + 7; ++y) nearEnd += b.Pixel(x, y) == kBlack;
            EXPECT_GT(nearEnd, 0) << r.what << ": the line reaches YT + cy";
        }
    }
}

}  // namespace
