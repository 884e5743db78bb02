// The decay chart as painted: before and after a calculation, the legend,
// hidden series, curve paths and point marks, drawing objects released, and
// absurd data painted quickly.
#include <gtest/gtest.h>

#include "chart_fixture.h"

namespace chart_test {
namespace {

TEST_F(ChartTest, BeforeAnyCalculation)
{
    const Bitmap b = Paint();
    // Frame, white inside, both axes at the layout's pixels.
    for (int x = 0; x < kW; ++x) {
        EXPECT_EQ(b.Pixel(x, 0), kBlack);
        EXPECT_EQ(b.Pixel(x, kH - 1), kBlack);
    }
    for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(b.Pixel(0, y), kBlack);
        EXPECT_EQ(b.Pixel(kW - 1, y), kBlack);
    }
    for (int y = 32; y < 390; ++y) EXPECT_EQ(b.Pixel(50, y), kBlack) << y;
    for (int x = 50; x < 630; ++x) EXPECT_EQ(b.Pixel(x, 390), kBlack) << x;
    EXPECT_EQ(b.Pixel(630, 390), kWhite);  // the axis leaves out its end point
    EXPECT_EQ(b.Pixel(300, 200), kWhite);
    // Titles only: no grid, label, curve, legend or marker.
    ASSERT_EQ(m_texts.size(), 2u);
    EXPECT_EQ(m_texts[0].text, "[Cs比率]");
    EXPECT_EQ(m_texts[0].cell.left, 3);
    EXPECT_EQ(m_texts[0].cell.top, 3);
    EXPECT_EQ(m_texts[1].text, "[放出日からの経過年]");
    EXPECT_EQ(m_texts[1].cell.right, kW - 3);
    EXPECT_EQ(m_texts[1].cell.bottom, kH - 3);
    // (Title glyphs are antialiased, so look inside the plot area only.)
    EXPECT_EQ(Count(b, kGrey, {51, 33, 629, 389}), 0);
    EXPECT_EQ(Count(b, kBlue), 0);
    EXPECT_EQ(Count(b, kRed), 0);
}

TEST_F(ChartTest, WorkedExample)
{
    Feed(0, 1096);
    const Bitmap b = Paint();
    const auto g = m_view.Read();
    const int X0 = g.origin.x, Y0 = g.origin.y, XR = g.xAxisEnd.x, YT = g.yAxisEnd.y;
    EXPECT_EQ(X0, 50);
    EXPECT_EQ(Y0, 390);

    // Horizontal grid: the lowest line one y step above the axis, none at the top.
    const int firstRow = m_view.DataToPixel(0, g.yStep).y;
    EXPECT_LT(firstRow, Y0);
    EXPECT_EQ(b.Pixel(X0 + 100, firstRow), kGrey);
    for (int y = firstRow + 1; y < Y0; ++y) EXPECT_NE(b.Pixel(X0 + 100, y), kGrey) << y;
    std::vector<int> gridRows, gridCols;
    for (int y = YT; y < Y0; ++y)
        if (b.Pixel(XR - 5, y) == kGrey) gridRows.push_back(y);
    for (int x = X0 + 1; x < XR; ++x)
        if (b.Pixel(x, Y0 - 3) == kGrey) gridCols.push_back(x);
    const int expectedRows = static_cast<int>(std::ceil(g.yMax / g.yStep - 1e-9)) - 1;
    EXPECT_EQ(static_cast<int>(gridRows.size()), expectedRows);
    ASSERT_GE(gridCols.size(), 4u);
    EXPECT_EQ(gridCols[0], m_view.DataToPixel(g.xStep, 0).x);
    EXPECT_EQ(gridCols[1], m_view.DataToPixel(2 * g.xStep, 0).x);

    // Labels only beside the 2nd, 4th, ... line of each axis.
    std::vector<const DrawnText*> yLabels, xLabels;
    for (const DrawnText& t : m_texts) {
        if (t.box.left == 4) yLabels.push_back(&t);
        else if (t.text.find('.') != std::string::npos && t.text.find('[') == std::string::npos) xLabels.push_back(&t);
    }
    ASSERT_FALSE(yLabels.empty());
    for (size_t i = 0; i < yLabels.size(); ++i) {
        const double v = (2.0 * (i + 1)) * g.yStep;
        EXPECT_EQ(yLabels[i]->text, FormatValue("%4.2f", v));
        const int py = m_view.DataToPixel(0, v).y;
        EXPECT_EQ((yLabels[i]->box.top + yLabels[i]->box.bottom) / 2, py);
        // A 12-pixel cell, 2 pixels above and below.
        EXPECT_EQ(yLabels[i]->box.bottom - yLabels[i]->box.top, 12 + 4);
        EXPECT_EQ(yLabels[i]->cell.right, yLabels[i]->box.right);
    }
    ASSERT_FALSE(xLabels.empty());
    for (size_t i = 0; i < xLabels.size(); ++i) {
        const double v = (2.0 * (i + 1)) * g.xStep;
        EXPECT_EQ(xLabels[i]->text, FormatValue("%4.2f", v));
        EXPECT_LE(xLabels[i]->cell.bottom, kH - 2);
        EXPECT_EQ(xLabels[i]->box.bottom, std::min(kH - 2, Y0 + 12 + 2));
        EXPECT_EQ(xLabels[i]->box.bottom - xLabels[i]->box.top, 12);
        EXPECT_EQ((xLabels[i]->box.left + xLabels[i]->box.right) / 2, m_view.DataToPixel(v, 0).x);
    }

    // Curves: blue Cs-137 and red total through their sample points.
    for (int k : {200, 600, 1000}) {
        for (int s = 0; s < 2; ++s) {
            const POINT p = m_view.DataToPixel(g.x[k], g.y[s][k]);
            EXPECT_EQ(b.Pixel(p.x, p.y), s == 0 ? kBlue : kRed) << "point " << k;
        }
    }
    const double xEnd = 2190 / 365.25;
    const POINT lastRed = m_view.DataToPixel(xEnd, g.y[1][g.pointCount - 1]);
    EXPECT_EQ(lastRed.x, XR);

    // Legend rows at 10 and 10 + H + 4, text in the series colours.
    const DrawnText* s1 = FindText("137Cs");
    const DrawnText* s2 = FindText("137Cs + 134Cs");
    ASSERT_TRUE(s1 && s2);
    const int H = s2->box.bottom - s2->box.top;
    EXPECT_EQ(H, 12);  // the heading font's cell
    EXPECT_EQ(s1->box.top, 10);
    EXPECT_EQ(s2->box.top, 10 + H + 4);
    EXPECT_EQ(s2->box.right, kW - 10);
    EXPECT_EQ(s1->colour, 0xFF0000u);
    EXPECT_EQ(s2->colour, 0x0000FFu);
    EXPECT_EQ(b.Pixel(s2->box.left - 45 + 20, 10 + H + 4 + H / 2), kRed);
    // Whole-pixel advances, 6 pixels per half-width character: W = 13 * 6,
    // so the legend starts at R - W - 55, its lines run 40 pixels from
    // there, and its texts centre in (x0 + 45, x0 + 45 + W).
    const int W = 13 * 6, x0 = kW - W - 55;
    EXPECT_EQ(s2->cell.left, x0 + 45);
    EXPECT_EQ(s2->cell.right, kW - 10);
    EXPECT_EQ(s1->box.left, x0 + 45);
    EXPECT_EQ(s1->cell.left, x0 + 45 + (W - 5 * 6) / 2);
    EXPECT_EQ(s1->cell.right - s1->cell.left, 5 * 6);
    for (const auto& [row, colour] : {std::pair{10 + H / 2, kBlue}, std::pair{10 + H + 4 + H / 2, kRed}}) {
        EXPECT_NE(b.Pixel(x0 - 1, row), colour);
        for (int x = x0; x < x0 + 40; ++x) EXPECT_EQ(b.Pixel(x, row), colour) << x;
        EXPECT_NE(b.Pixel(x0 + 40, row), colour);
    }

    // Markers: dotted black lines, labels at the top.
    const DrawnText* m2 = FindText("計算日");
    ASSERT_TRUE(m2 && FindText("測定日"));
    EXPECT_EQ(m2->box.top, YT);
    EXPECT_EQ(m2->box.bottom, YT + 12 + 5);
    const int mx = m_view.DataToPixel(1096 / 365.25, 0).x;
    int on = 0, off = 0;
    for (int y = Y0 - 1; y > YT + 30; --y) {
        const uint32_t p = b.Pixel(mx, y);
        if (p == kBlack) ++on;
        else ++off;
    }
    EXPECT_GT(on, 20);
    EXPECT_GT(off, 20);
    EXPECT_EQ(b.Pixel(mx, Y0 - 1), kBlack);
    EXPECT_EQ(m2->colour, 0u);
    // Marker 1 stands on the y axis: its gaps are painted white over the axis.
    for (int y = Y0 - 1; y > YT + 30; --y) EXPECT_EQ(b.Pixel(X0, y), (Y0 - y) % 6 < 3 ? kBlack : kWhite) << y;
}

TEST_F(ChartTest, LegendWithoutASeries1Row)
{
    m_view.SetSeriesName1("");
    Feed(0, 1096);
    Paint();
    EXPECT_EQ(FindText("137Cs"), nullptr);
    const DrawnText* s2 = FindText("137Cs + 134Cs");
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->box.top, 12 + 14);
}

TEST_F(ChartTest, HiddenOrUnbufferedSeriesDrawNothing)
{
    Feed(0, 1096);
    m_view.ShowSeries(FALSE, TRUE, FALSE, FALSE, FALSE);
    Bitmap b = Paint();
    EXPECT_EQ(Count(b, kBlue), 0);
    EXPECT_GT(Count(b, kRed), 100);
    EXPECT_EQ(FindText("137Cs"), nullptr);

    // Growing the count drops series 2's buffer: shown, but nothing to draw.
    m_view.ShowSeries(TRUE, TRUE, FALSE, FALSE, FALSE);
    m_view.SetPointCount(1200);
    for (int i = 0; i < 1200; ++i) m_view.SetX(i, i / 100.0);
    for (int i = 0; i < 1200; ++i) m_view.SetY1(i, 1.0);
    FinishRanges();
    b = Paint();
    EXPECT_GT(Count(b, kBlue), 100);
    EXPECT_EQ(Count(b, kRed, {51, 60, 629, 389}), 0);  // below the legend
    EXPECT_NE(FindText("137Cs + 134Cs"), nullptr);     // named and visible: still a row
}

// A curve goes out as its path, without the points that repeat the one
// before (most of a long span's 2046 do): drawn so, it leaves the pixels
// that a line to every mapped point leaves, at whole and fractional ratios.
TEST_F(ChartTest, CurvePathsDrawWhatEveryPointDraws)
{
    Feed(0, 1023);
    (void)Render(1.0);
    for (int s = 0; s < 2; ++s) {
        const std::vector<POINT>& every = m_view.CurvePixels(s);
        const std::vector<POINT>& path = m_view.CurvePath(s);
        ASSERT_FALSE(path.empty());
        EXPECT_LT(path.size(), every.size() / 2) << "series " << s;
        for (const double ratio : {1.0, 1.75, 2.0, 2.5}) {
            auto draw = [&](const std::vector<POINT>& points, bool asPolyline) {
                Bitmap out(raster::DeviceSize(kW, ratio), raster::DeviceSize(kH, ratio), 0xFFFFFF);
                out.SetRatio(ratio);
                CDC dc(&out);
                CRgn clip;
                const RECT all{0, 0, kW, kH};
                clip.CreateRectRgnIndirect(&all);
                dc.SelectClipRgn(&clip);
                CPen pen;
                pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
                dc.SelectObject(&pen);
                dc.MoveTo(points[0]);
                if (asPolyline) dc.PolylineTo(points.data() + 1, static_cast<int>(points.size()) - 1);
                else
                    for (size_t k = 1; k < points.size(); ++k) dc.LineTo(points[k]);
                dc.SelectClipRgn(nullptr);
                return std::vector<uint32_t>(out.Bits(), out.Bits() + out.Width() * out.Height());
            };
            EXPECT_TRUE(draw(path, true) == draw(every, false)) << "series " << s << ", ratio " << ratio;
        }
    }
}

TEST_F(ChartTest, PointMarksAndPointsOutsideTheXRange)
{
    m_view.SetPointMarks(TRUE);
    m_view.ShowSeries(TRUE, FALSE, FALSE, FALSE, FALSE);
    m_view.SetPointCount(3);
    const double xs[] = {0, 5, 10};
    for (int i = 0; i < 3; ++i) {
        m_view.SetX(i, xs[i]);
        m_view.SetY1(i, 1.0);
    }
    FinishRanges();
    Bitmap b = Paint();
    const POINT mid = m_view.DataToPixel(5, 1.0);
    // A 5 x 5 X on the middle point.
    for (int d = -2; d <= 2; ++d) {
        EXPECT_EQ(b.Pixel(mid.x + d, mid.y + d), kBlue) << d;
        EXPECT_EQ(b.Pixel(mid.x + d, mid.y - d), kBlue) << d;
    }
    EXPECT_EQ(b.Pixel(mid.x + 3, mid.y + 3), kWhite);
    EXPECT_EQ(b.Pixel(mid.x - 1, mid.y + 1 - 3), kWhite);

    // The middle point moved beyond the range: skipped, neighbours joined.
    m_view.SetPointMarks(FALSE);
    m_view.SetY1(2, 1.0);
    m_view.SetX(1, 50);
    b = Paint();
    const POINT a = m_view.DataToPixel(0, 1.0), c = m_view.DataToPixel(10, 1.0);
    for (int x = a.x; x < c.x; ++x) EXPECT_EQ(b.Pixel(x, a.y), kBlue) << x;
}

TEST_F(ChartTest, EveryDrawingObjectIsReleased)
{
    Feed(0, 1096);
    const int before = GdiLiveObjectCount();
    Paint();
    EXPECT_EQ(GdiLiveObjectCount(), before);
    Bitmap out(kW, kH);
    CDC dc(&out);
    for (int i = 0; i < 1000; ++i) m_view.Paint(dc);
    EXPECT_EQ(GdiLiveObjectCount(), before);
}

TEST_F(ChartTest, AbsurdDataPaintsQuickly)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        double x[4];
        double y[4];
    } rows[] = {
        {"ratio of 1e300: y range with no step", {0, 1, 2, 3}, {0, 1e300, 2e300, 3e300}},
        {"y range of billions, step kept at 10", {0, 1, 2, 3}, {0, 1e9, 2e9, 3e9}},
        {"first tick beyond 32 bits", {1e12, 1e12 + 2, 1e12 + 4, 1e12 + 6}, {0, 1, 2, 3}},
        {"tiny range, step far too big", {0, 1e-9, 2e-9, 3e-9}, {1, 1, 1, 1}},
        {"infinite values", {0, 1, 2, inf}, {-inf, 0, 1, inf}},
        {"NaN values", {nan, 1, 2, 3}, {nan, nan, 1, 2}},
        {"values far outside 32-bit pixels", {0, 1, 2, 3}, {1e15, -1e15, 1e15, -1e15}},
    };
    for (const Row& r : rows) {
        m_view.SetPointCount(4);
        for (int i = 0; i < 4; ++i) m_view.SetX(i, r.x[i]);
        for (int i = 0; i < 4; ++i) {
            m_view.SetY1(i, r.y[i]);
            m_view.SetY2(i, r.y[i] * 2);
        }
        m_view.SetMarker1("測定日", 1e308);
        m_view.SetMarker2("計算日", -inf);
        FinishRanges();
        Paint();
        // Bounded grid walks: titles, legend, markers and at most one label
        // every second grid line.
        EXPECT_LE(m_texts.size(), 6u + kMaxGridLines) << r.what;
    }
    // Found by fuzzing: a point mark on a pixel at the end of the int range.
    m_view.SetPointMarks(TRUE);
    m_view.SetPointCount(2);
    m_view.SetX(0, 0);
    m_view.SetX(1, 1);
    m_view.SetY1(0, 0);
    m_view.SetY1(1, 1e300);
    m_view.Rescale(TRUE);
    m_view.SetYRange(0, 1);
    m_view.Rescale(FALSE);
    Paint();
    EXPECT_LT(m_view.DataToPixel(1, 1e300).y, -2147483000);

    // An empty chart after Rescale: titles only.
    m_view.FreeData();
    m_view.Rescale(TRUE);
    Paint();
    EXPECT_EQ(m_texts.size(), 2u);
}

}  // namespace
}  // namespace chart_test
