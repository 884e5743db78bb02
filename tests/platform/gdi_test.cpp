#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRawFont>

#include <cmath>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

// The device context over the rasterizer: its clip region, background mode,
// curves, drawing objects and text (the rasterizer's own rules:
// raster_test.cpp).
namespace {

// '#' pen (black), 'o' brush (green), '.' untouched (white).
std::vector<std::string> Picture(const Bitmap& b)
{
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) {
            const uint32_t p = b.Pixel(x, y);
            row += p == 0x000000 ? '#' : p == 0x00FF00 ? 'o' : p == 0xFFFFFF ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Gdi, ClipRegionCutsLinesAndRectangles)
{
    Bitmap target(8, 6, 0xFFFFFF);
    CDC dc(&target);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush brush;
    brush.CreateSolidBrush(RGB(0, 255, 0));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    CRgn clip;
    const RECT r{2, 0, 4, 6};
    clip.CreateRectRgnIndirect(&r);
    dc.SelectClipRgn(&clip);
    dc.Rectangle(0, 0, 8, 6);
    dc.MoveTo(0, 3);
    dc.LineTo(8, 3);
    dc.SelectClipRgn(nullptr);
    dc.Rectangle(5, 1, 8, 3);
    EXPECT_EQ(Picture(target),
              (std::vector<std::string>{"..##....", "..oo.###", "..oo.###", "..##....", "..oo....", "..##...."}));
}

// A block of a bitmap taken to draw on in place of a picture: its pixels are
// the bitmap's own under the block, and drawing on it stays inside it. A
// clipped context, or a block off the bitmap, gives none.
TEST(Gdi, DirectBlockIsTheTargetsOwnPixels)
{
    Bitmap target(8, 6, 0xFFFFFF);
    CDC dc(&target);
    Bitmap block = dc.DirectBlock(2, 1, 4, 3);
    ASSERT_EQ(block.Width(), 4);
    ASSERT_EQ(block.Height(), 3);
    EXPECT_EQ(block.Stride(), 8);
    block.Fill(RGB(0, 255, 0));
    CDC onto(&block);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    onto.SelectObject(&pen);
    onto.MoveTo(-3, 1);
    onto.LineTo(9, 1);
    EXPECT_EQ(Picture(target),
              (std::vector<std::string>{"........", "..oooo..", "..####..", "..oooo..", "........", "........"}));
    EXPECT_EQ(dc.DirectBlock(6, 0, 4, 3).Width(), 0);
    CRgn clip;
    const RECT r{0, 0, 8, 6};
    clip.CreateRectRgnIndirect(&r);
    dc.SelectClipRgn(&clip);
    EXPECT_EQ(dc.DirectBlock(2, 1, 4, 3).Width(), 0);
}

// A dotted line over a solid one (a marker on the y axis) and over a green
// background: OPAQUE paints the gaps white, TRANSPARENT leaves what was there.
TEST(Gdi, DottedPenGapsFollowTheBackgroundMode)
{
    const struct {
        int mode;
        std::vector<std::string> expected;
    } rows[] = {
        {OPAQUE, {"o#oooooo", "o#oooooo", "o#oooooo", "o.oooooo", "o.oooooo", "o.oooooo", "o#oooooo", "o####..."}},
        {TRANSPARENT, {"o#oooooo", "o#oooooo", "o#oooooo", "o#oooooo", "o#oooooo", "o#oooooo", "o#oooooo", "o####ooo"}},
    };
    for (const auto& r : rows) {
        Bitmap target(8, 8, 0x00FF00);
        CDC dc(&target);
        CPen solid, dotted;
        solid.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        dotted.CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        dc.SetBkMode(r.mode);
        dc.SelectObject(&solid);
        dc.MoveTo(1, 0);
        dc.LineTo(1, 8);
        dc.SelectObject(&dotted);
        dc.MoveTo(1, 0);
        dc.LineTo(1, 8);
        dc.MoveTo(2, 7);
        dc.LineTo(8, 7);
        EXPECT_EQ(Picture(target), r.expected) << (r.mode == OPAQUE ? "OPAQUE" : "TRANSPARENT");
    }
}

// A curve goes out as one PolylineTo: it must leave the pixels, the current
// position and a dotted pen's pattern exactly as a LineTo to each point does,
// for repeated points, one-pixel steps, jumps, points outside the clip, at
// whole and fractional ratios, and under clips that change between curves.
TEST(Gdi, PolylineToDrawsWhatLineToDraws)
{
    const std::vector<POINT> curve = {{2, 2},  {2, 2},  {3, 2},  {4, 3},  {4, 3},  {5, 3},  {9, 8},
                                      {10, 8}, {11, 9}, {12, 9}, {13, 4}, {12, 5}, {11, 6}, {-3, 0},
                                      {0, 1},  {1, 1},  {1, 2},  {4, 9},  {5, 9},  {6, 8},  {11, 6},
                                      {12, 6}, {13, 6}, {13, 5}, {12, 5}, {8, 5},  {9, 6},  {9, 6}};
    // clang-format off
    const struct {
        int style, width;
        double ratio;
    } pens[] = {{PS_SOLID, 1, 1.0},  {PS_DOT, 1, 1.0},   {PS_SOLID, 2, 1.0},  {PS_SOLID, 1, 2.0},
                {PS_DOT, 1, 1.5},    {PS_SOLID, 1, 1.25}, {PS_SOLID, 1, 1.5}, {PS_SOLID, 1, 1.75},
                {PS_SOLID, 1, 2.25}, {PS_SOLID, 1, 2.6}};
    // clang-format on
    for (const auto& pen : pens) {
        auto draw = [&](bool asPolyline) {
            // An odd device size: the last logical column and row are cut short.
            Bitmap target(static_cast<int>(12 * pen.ratio) + 1, static_cast<int>(10 * pen.ratio) + 1, 0xFFFFFF);
            target.SetRatio(pen.ratio);
            CDC dc(&target);
            CPen p;
            p.CreatePen(pen.style, pen.width, RGB(0, 0, 0));
            dc.SelectObject(&p);
            std::vector<std::string> pictures;
            // The same curve under a clip, then afresh under a smaller one.
            CRgn clip;
            for (const RECT& r : {RECT{1, 1, 13, 9}, RECT{3, 2, 12, 9}}) {
                target.Fill(0xFFFFFF);
                clip.DeleteObject();
                clip.CreateRectRgnIndirect(&r);
                dc.SelectClipRgn(&clip);
                dc.MoveTo(curve[0]);
                if (asPolyline) {
                    dc.PolylineTo(curve.data() + 1, static_cast<int>(curve.size()) - 1);
                } else {
                    for (size_t k = 1; k < curve.size(); ++k) dc.LineTo(curve[k]);
                }
                for (std::string& row : Picture(target)) pictures.push_back(std::move(row));
            }
            // Where the curve ends and how far a dotted pattern got show in
            // a dotted line that goes on from there.
            CPen dotted;
            dotted.CreatePen(PS_DOT, 1, RGB(0, 0, 0));
            dc.SelectObject(&dotted);
            dc.LineTo(8, 1);
            for (std::string& row : Picture(target)) pictures.push_back(std::move(row));
            dc.SelectClipRgn(nullptr);
            return pictures;
        };
        EXPECT_EQ(draw(true), draw(false))
            << "style " << pen.style << ", width " << pen.width << ", ratio " << pen.ratio;
    }
}

TEST(Gdi, LiveObjectCountFollowsCreateAndDelete)
{
    const int before = GdiLiveObjectCount();
    {
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, 0);
        CBrush brush;
        brush.CreateSolidBrush(0);
        EXPECT_EQ(GdiLiveObjectCount(), before + 2);
        pen.DeleteObject();
        pen.DeleteObject();  // twice releases once
        EXPECT_EQ(GdiLiveObjectCount(), before + 1);
    }
    EXPECT_EQ(GdiLiveObjectCount(), before);
    CBitmap none;
    EXPECT_FALSE(none.CreateCompatibleBitmap(nullptr, 0, 10));
    EXPECT_FALSE(none.CreateCompatibleBitmap(nullptr, 100000, 100000));
    EXPECT_EQ(GdiLiveObjectCount(), before);
}

// GDI's heights: a positive one is the cell (what GetTextExtent reports as
// cy), a negative one the em; the chart's fonts ask for 12-pixel cells.
TEST(Gdi, FontHeightIsTheCellWhenPositiveAndTheEmWhenNegative)
{
    const struct {
        int height;
        int weight;
        const char* face;
        int cy;  // 0: taller than the em, whatever the face gives
        int em;  // 0: whatever fits the cell
    } rows[] = {
        {12, FW_NORMAL, nullptr, 12, 0},         // tick labels
        {12, FW_HEAVY, "ＭＳ ゴシック", 12, 0},  // titles, legend, marker labels
        {24, FW_NORMAL, "ＭＳ ゴシック", 24, 0},
        {-12, FW_NORMAL, "ＭＳ Ｐゴシック", 0, 12},
    };
    for (const auto& r : rows) {
        CFont font;
        font.CreateFont(r.height, 0, 0, 0, r.weight, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH | FF_ROMAN,
                        r.face);
        Bitmap target(100, 40);
        CDC dc(&target);
        dc.SelectObject(&font);
        const SIZE ext = dc.GetTextExtent("1.00 測定日");
        const QFontMetrics fm(font.Font());
        if (r.cy) {
            EXPECT_EQ(ext.cy, r.cy) << r.height;
            // The glyphs fit their cell, and one pixel more of em would not.
            EXPECT_LE(fm.height(), r.cy) << r.height;
            QFont bigger = font.Font();
            bigger.setPixelSize(font.Font().pixelSize() + 1);
            EXPECT_GT(QFontMetrics(bigger).height(), r.cy) << r.height;
        } else {
            EXPECT_EQ(font.Font().pixelSize(), r.em);
            EXPECT_EQ(ext.cy, fm.height());
            EXPECT_GT(ext.cy, r.em);
        }
    }
}

// Texts are measured at 1x and drawn at the device size: at any ratio the
// glyphs stay inside the cell the measure gave.
TEST(Gdi, GlyphsAtEveryRatioStayInTheirCell)
{
    for (double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        CFont font;
        font.CreateFont(12, 0, 0, 0, FW_HEAVY, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH | FF_ROMAN,
                        "ＭＳ ゴシック");
        Bitmap target(raster::DeviceSize(200, ratio), raster::DeviceSize(30, ratio), 0x00FF00);
        target.SetRatio(ratio);
        CDC dc(&target);
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        std::vector<DrawnText> log;
        RecordDrawnText(&log);
        RECT box{0, 0, 200, 30};
        dc.DrawText("137Cs + 134Cs", &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        RecordDrawnText(nullptr);
        ASSERT_EQ(log.size(), 1u);
        const RECT cell = log[0].cell;
        const raster::Grid g = raster::GridOf(target);
        int inside = 0, outside = 0;
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x) {
                if (target.Pixel(x, y) == 0x00FF00) continue;
                const bool in = x >= g.Edge(cell.left) && x < g.Edge(cell.right) && y >= g.Edge(cell.top) &&
                                y < g.Edge(cell.bottom);
                (in ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 50) << ratio;
        EXPECT_EQ(outside, 0) << ratio;
    }
}

TEST(Gdi, DrawTextAlignsItsCellAndFillsItWhite)
{
    Bitmap target(200, 40, 0x00FF00);
    CDC dc(&target);
    CFont font;
    font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, "ＭＳ ゴシック");
    dc.SelectObject(&font);
    std::vector<DrawnText> log;
    RecordDrawnText(&log);
    RECT box{10, 5, 190, 35};
    dc.DrawText("1.00", &box, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    dc.DrawText("1.00", &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    RecordDrawnText(nullptr);
    ASSERT_EQ(log.size(), 2u);
    const SIZE ext = dc.GetTextExtent("1.00");
    EXPECT_GT(ext.cx, 0);
    EXPECT_EQ(log[0].cell.right, 190);
    EXPECT_EQ(log[0].cell.bottom, 35);
    EXPECT_EQ(log[0].cell.left, 190 - ext.cx);
    EXPECT_EQ(log[1].cell.left, 10 + (180 - ext.cx) / 2);
    EXPECT_EQ(log[1].cell.top, 5 + (30 - ext.cy) / 2);
    // Opaque mode: the cell's corner is white, outside it the old green.
    EXPECT_EQ(target.Pixel(log[0].cell.right - 1, log[0].cell.top), 0xFFFFFFu);
    EXPECT_EQ(target.Pixel(log[0].cell.left - 1, log[0].cell.top), 0x00FF00u);
}

// GDI advances every glyph by a whole number of pixels and measures a text
// as the sum of those advances. Worked out here from the faces' own design
// advances: at an em of e pixels a glyph of advance a (in units of the em
// square u) takes round(a * e / u) pixels. Qt's fractional advances give
// 71 for "137Cs + 134Cs" in the 11-pixel em of a 12-pixel cell; GDI 78.
TEST(Gdi, TextExtentIsTheSumOfWholePixelAdvances)
{
    auto byHand = [](const char* family, int em, const char* text, double* fractional) {
        QRawFont raw = QRawFont::fromFont(QFont(QString::fromLatin1(family)));
        EXPECT_EQ(raw.familyName(), QString::fromLatin1(family));
        raw.setPixelSize(raw.unitsPerEm());  // advances in font units
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUtf8(text));
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        long sum = 0;
        *fractional = 0;
        for (const QPointF& a : advances) {
            const double px = a.x() * em / raw.unitsPerEm();
            sum += std::lround(px);
            *fractional += px;
        }
        return static_cast<int>(sum);
    };
    const struct {
        int height;
        int weight;
        const char* face;
        const char* family;
        int em;
        const char* text;
    } rows[] = {
        // A 12-pixel cell holds an 11-pixel em of our faces.
        {12, FW_HEAVY, "ＭＳ ゴシック", "IPAGothic", 11, "137Cs + 134Cs"},
        {12, FW_HEAVY, "ＭＳ ゴシック", "IPAGothic", 11, "[放出日からの経過年]"},
        {12, FW_NORMAL, nullptr, "IPAGothic", 11, "12.25"},
        {-11, FW_NORMAL, "ＭＳ ゴシック", "IPAGothic", 11, "137Cs + 134Cs"},
        // Proportional: rounding each advance is not rounding their sum.
        {-13, FW_NORMAL, "ＭＳ Ｐゴシック", "IPAPGothic", 13, "Tovela wij 1.25 測定日"},
    };
    for (const auto& r : rows) {
        CFont font;
        font.CreateFont(r.height, 0, 0, 0, r.weight, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0,
                        r.face && std::string(r.face) == "ＭＳ Ｐゴシック" ? VARIABLE_PITCH : FIXED_PITCH, r.face);
        Bitmap target(10, 10);
        CDC dc(&target);
        dc.SelectObject(&font);
        double fractional = 0;
        const int expected = byHand(r.family, r.em, r.text, &fractional);
        EXPECT_EQ(dc.GetTextExtent(r.text).cx, expected) << r.text << " in " << r.family;
        if (r.family == std::string("IPAPGothic")) {
            EXPECT_NE(expected, std::lround(fractional)) << "a case where the two roundings differ";
        }
    }
    CFont heading;
    heading.CreateFont(12, 0, 0, 0, FW_HEAVY, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH | FF_ROMAN,
                       "ＭＳ ゴシック");
    Bitmap target(10, 10);
    CDC dc(&target);
    dc.SelectObject(&heading);
    EXPECT_EQ(dc.GetTextExtent("137Cs + 134Cs").cx, 13 * 6);
    EXPECT_EQ(dc.GetTextExtent("測定日").cx, 3 * 11);
}

// The glyphs are drawn where the extent put them: in a row of one glyph,
// copy k starts k whole advances (6 pixels) after the first, scaled to
// device pixels, and looks exactly like the glyph drawn alone.
TEST(Gdi, GlyphsAreDrawnAtTheirWholePixelAdvances)
{
    for (double ratio : {1.0, 1.75, 2.0}) {
        CFont font;
        font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH | FF_ROMAN, nullptr);
        auto draw = [&](const char* text) {
            Bitmap target(raster::DeviceSize(100, ratio), raster::DeviceSize(20, ratio), 0xFFFFFF);
            target.SetRatio(ratio);
            CDC dc(&target);
            dc.SelectObject(&font);
            dc.SetBkMode(TRANSPARENT);
            RECT box{4, 4, 100, 20};
            dc.DrawText(text, &box, DT_SINGLELINE);
            return target;
        };
        const Bitmap one = draw("1"), row = draw("11111111");
        const raster::Grid g = raster::GridOf(one);
        const int left = static_cast<int>(g.Edge(4)), top = static_cast<int>(g.Edge(4));
        const int cellWidth = static_cast<int>(std::ceil(6 * ratio)), height = static_cast<int>(std::ceil(12 * ratio));
        int ink = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + cellWidth; ++x) ink += one.Pixel(x, y) != 0xFFFFFF;
        ASSERT_GT(ink, 3) << ratio;
        for (int k = 0; k < 8; ++k) {
            const int shift = static_cast<int>(std::lround(6 * k * ratio));
            int differing = 0;
            for (int y = top; y < top + height; ++y)
                for (int x = left; x < left + cellWidth; ++x) differing += one.Pixel(x, y) != row.Pixel(x + shift, y);
            EXPECT_EQ(differing, 0) << "glyph " << k << " at ratio " << ratio;
        }
    }
}

}  // namespace
