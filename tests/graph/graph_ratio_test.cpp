// The decay chart painted for screens of higher pixel ratios: whole ratios
// enlarge every pixel but the glyphs, and grid lines keep one width.
#include <gtest/gtest.h>

#include <QImage>

#include "chart_fixture.h"

namespace chart_test {
namespace {

// At a whole ratio the picture is the 1x one with every pixel enlarged,
// except inside the text cells, where Qt draws the glyphs at the device size.
TEST_F(ChartTest, WholeDevicePixelRatiosEnlargeEveryPixelButTheGlyphs)
{
    m_view.SetPointMarks(TRUE);  // diagonal strokes too
    Feed(400, 1096);
    const Bitmap one = Render(1);
    const std::vector<DrawnText> cells = m_texts;
    ASSERT_GE(cells.size(), 8u);
    auto inCell = [&](int x, int y) {
        for (const DrawnText& t : cells)
            if (x >= t.cell.left && x < t.cell.right && y >= t.cell.top && y < t.cell.bottom) return true;
        return false;
    };
    // Rows of a cell holding anything but white, in device pixels.
    auto inkRows = [](const Bitmap& b, RECT cell, int k) {
        int first = -1, last = -1;
        for (int y = cell.top * k; y < cell.bottom * k; ++y)
            for (int x = cell.left * k; x < cell.right * k; ++x)
                if (b.Pixel(x, y) != kWhite) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    };
    // Glyph heights in device pixels: within one logical pixel at 2x; at 3x
    // the antialiased top and bottom rows may add one more.
    for (const auto& [k, tolerance] : {std::pair{2, 2}, std::pair{3, 4}}) {
        const Bitmap big = Render(k);
        ASSERT_EQ(big.Width(), kW * k);
        ASSERT_EQ(big.Height(), kH * k);
        EXPECT_EQ(big.Ratio(), k);
        ASSERT_EQ(m_texts.size(), cells.size());
        int differing = 0;
        for (int y = 0; y < kH * k; ++y)
            for (int x = 0; x < kW * k; ++x)
                if (!inCell(x / k, y / k) && big.Pixel(x, y) != one.Pixel(x / k, y / k)) ++differing;
        EXPECT_EQ(differing, 0) << "ratio " << k;
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(m_texts[i].cell.left, cells[i].cell.left);  // same cells, in logical pixels
            EXPECT_EQ(m_texts[i].cell.top, cells[i].cell.top);
            const int small = inkRows(one, cells[i].cell, 1), large = inkRows(big, cells[i].cell, k);
            EXPECT_GT(small, 4) << cells[i].text;
            EXPECT_LE(std::abs(large - k * small), tolerance) << cells[i].text << " at ratio " << k;
        }
    }
}

// At any ratio every 1-pixel line of the grid is round(ratio) device pixels
// wide, the same for every line.
TEST_F(ChartTest, EveryGridLineHasOneWidthAtEveryRatio)
{
    Feed(0, 1096);
    m_view.ShowSeries(FALSE, FALSE, FALSE, FALSE, FALSE);  // the plot area holds grid lines only
    m_view.SetMarker1("", 0);
    m_view.SetMarker2("", 0);
    const struct {
        double ratio;
        int width;
    } rows[] = {{1, 1}, {1.25, 1}, {1.5, 2}, {2, 2}, {3, 3}};
    for (const auto& r : rows) {
        const Bitmap b = Render(r.ratio);
        const auto g = m_view.Read();
        auto dev = [&](int v) { return static_cast<int>(std::floor(v * r.ratio)); };
        // Runs of grey along a row between two horizontal lines, and along a
        // column between two vertical ones.
        const int row = dev(m_view.DataToPixel(0, 1.5 * g.yStep).y);
        const int col = dev(m_view.DataToPixel(1.5 * g.xStep, 0).x);
        std::vector<int> runs;
        auto scan = [&](int n, auto pixel) {
            int run = 0;
            for (int i = 0; i < n; ++i) {
                if (pixel(i) == kGrey) {
                    ++run;
                } else if (run > 0) {
                    runs.push_back(run);
                    run = 0;
                }
            }
        };
        scan(dev(g.xAxisEnd.x) - dev(g.origin.x) - 1,
             [&](int i) { return b.Pixel(dev(g.origin.x) + r.width + i, row); });
        const size_t vertical = runs.size();
        scan(dev(g.origin.y) - dev(g.yAxisEnd.y), [&](int i) { return b.Pixel(col, dev(g.yAxisEnd.y) + i); });
        EXPECT_GE(vertical, 4u) << r.ratio;
        EXPECT_GE(runs.size() - vertical, 4u) << r.ratio;
        for (int w : runs) EXPECT_EQ(w, r.width) << "ratio " << r.ratio;
        // The frame too, on all four edges of the bitmap.
        for (int i = 0; i < r.width; ++i) {
            EXPECT_EQ(b.Pixel(i, b.Height() / 2), kBlack) << r.ratio;
            EXPECT_EQ(b.Pixel(b.Width() - 1 - i, b.Height() / 2), kBlack) << r.ratio;
            EXPECT_EQ(b.Pixel(b.Width() / 2, i), kBlack) << r.ratio;
            EXPECT_EQ(b.Pixel(b.Width() / 2, b.Height() - 1 - i), kBlack) << r.ratio;
        }
        EXPECT_EQ(b.Pixel(r.width, b.Height() / 2), kWhite) << r.ratio;
        EXPECT_EQ(b.Pixel(b.Width() - 1 - r.width, b.Height() / 2), kWhite) << r.ratio;
    }
}

// A paint draws straight onto the pixels of the device it is given where it
// can (a block of a wider bitmap, an image under a painter), and those
// pixels are exactly the off-screen picture's, at every ratio, for lines,
// dotted markers, crosses, curves and texts; nothing beside the block moves.
TEST_F(ChartTest, PaintOntoTheDeviceGivesThePicturesPixels)
{
    Feed(400, 1096);
    const auto same = [](const Bitmap& picture, auto pixel) {
        int differing = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) differing += pixel(x, y) != picture.Pixel(x, y);
        return differing;
    };
    for (const bool marks : {false, true}) {
        m_view.SetPointMarks(marks ? TRUE : FALSE);
        for (const double ratio : {1.0, 1.25, 1.75, 2.0, 3.0}) {
            const Bitmap picture = Render(ratio);
            // A bitmap wider and taller than the chart: rows further apart.
            Bitmap wide(picture.Width() + 37, picture.Height() + 11, 0x123456);
            wide.SetRatio(ratio);
            CDC dc(&wide);
            m_view.Paint(dc);
            EXPECT_EQ(same(picture, [&](int x, int y) { return wide.Pixel(x, y); }), 0) << ratio << " " << marks;
            int beside = 0;
            for (int y = 0; y < wide.Height(); ++y)
                for (int x = 0; x < wide.Width(); ++x)
                    beside += (x >= picture.Width() || y >= picture.Height()) && wide.Pixel(x, y) != 0x123456;
            EXPECT_EQ(beside, 0) << ratio << " " << marks;
        }
        // Through the toolkit's paint of the control into an image, placed
        // off its corner (what a window's paint meets; the screen is at 1x).
        const Bitmap picture = Render(1);
        QImage image(kW + 20, kH + 10, QImage::Format_RGB32);
        image.fill(0x123456);
        m_host.render(&image, QPoint(13, 7));
        EXPECT_EQ(same(picture, [&](int x, int y) { return image.pixel(13 + x, 7 + y) & 0xFFFFFFu; }), 0) << marks;
        EXPECT_EQ(image.pixel(12, 7) & 0xFFFFFFu, 0x123456u);
        EXPECT_EQ(image.pixel(13 + kW, 7) & 0xFFFFFFu, 0x123456u);
    }
}

}  // namespace
}  // namespace chart_test
