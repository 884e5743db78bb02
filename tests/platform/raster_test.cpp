#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"

// The rasterizer alone, without the toolkit: which pixels a line, a
// rectangle and a fill cover, at whole and fractional ratios. The device
// context on top of it has its own tests (gdi_test.cpp).
namespace {

constexpr uint32_t kBlack = 0x000000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
constexpr raster::Pen kSolid{PS_SOLID, 1, kBlack}, kDotted{PS_DOT, 1, kBlack}, kWide{PS_SOLID, 2, kBlack};

// '#' pen (black), 'o' brush (green), '.' untouched (white).
std::vector<std::string> Picture(const Bitmap& b)
{
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) {
            const uint32_t p = b.Pixel(x, y);
            row += p == kBlack ? '#' : p == kGreen ? 'o' : p == kWhite ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

RECT Whole(const Bitmap& b) { return {0, 0, b.LogicalWidth(), b.LogicalHeight()}; }

// Lines from point to point with one pen and one dot pattern, as a device
// context draws MoveTo then LineTo.
void Lines(Bitmap& b, const RECT& clip, const raster::Pen& pen, std::vector<POINT> points,
           const uint32_t* gap = nullptr)
{
    int phase = 0;
    for (size_t k = 1; k < points.size(); ++k) raster::Line(b, clip, pen, points[k - 1], points[k], &phase, gap);
}

TEST(Raster, PrimitivesMatchReferencePictures)
{
    // clang-format off
    const struct {
        const char* what;
        void (*draw)(Bitmap& b);
        std::vector<std::string> expected;
    } cases[] = {
        {"a line leaves out its end point",
         [](Bitmap& b) { Lines(b, Whole(b), kSolid, {{1, 1}, {5, 1}}); Lines(b, Whole(b), kSolid, {{1, 3}, {1, 5}}); },
         {"........", ".####...", "........", ".#......", ".#......", "........"}},
        {"a diagonal leaves out its end point too",
         [](Bitmap& b) { Lines(b, Whole(b), kSolid, {{0, 0}, {4, 4}}); },
         {"#.......", ".#......", "..#.....", "...#....", "........", "........"}},
        {"a line to where it starts draws nothing, also after one-pixel steps",
         [](Bitmap& b) {
             Lines(b, Whole(b), kSolid, {{6, 4}, {6, 4}});
             Lines(b, Whole(b), kSolid, {{1, 1}, {2, 2}, {3, 2}, {3, 2}});
         },
         {"........", ".#......", "..#.....", "........", "........", "........"}},
        {"rectangle outline on columns L..R-1 and rows T..B-1, inside filled",
         [](Bitmap& b) { raster::Rectangle(b, Whole(b), &kSolid, &kGreen, {1, 1, 6, 5}); },
         {"........", ".#####..", ".#ooo#..", ".#ooo#..", ".#####..", "........"}},
        {"a rectangle without a pen fills only the inside of its outline",
         [](Bitmap& b) { raster::Rectangle(b, Whole(b), nullptr, &kGreen, {1, 1, 6, 5}); },
         {"........", "........", "..ooo...", "..ooo...", "........", "........"}},
        {"the clip cuts lines, rectangles and fills",
         [](Bitmap& b) {
             const RECT clip{2, 0, 4, 6};
             raster::Rectangle(b, clip, &kSolid, &kGreen, {0, 0, 8, 6});
             Lines(b, clip, kSolid, {{0, 3}, {8, 3}});
             raster::FillRect(b, clip, {3, 4, 8, 5}, kBlack);
         },
         {"..##....", "..oo....", "..oo....", "..##....", "..o#....", "..##...."}},
        {"far-away end points are clipped, not walked",
         [](Bitmap& b) { Lines(b, Whole(b), kSolid, {{-2000000000, 2}, {2000000000, 2}}); },
         {"........", "........", "########", "........", "........", "........"}},
        {"a wide pen covers two rows, the extra one above",
         [](Bitmap& b) { Lines(b, Whole(b), kWide, {{1, 2}, {4, 2}}); },
         {"........", "####....", "####....", "........", "........", "........"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        Bitmap target(8, 6, kWhite);
        c.draw(target);
        EXPECT_EQ(Picture(target), c.expected) << c.what;
    }
}

TEST(Raster, DottedPenThreeOnThreeOffAcrossSegments)
{
    Bitmap target(14, 2, kWhite);
    Lines(target, Whole(target), kDotted, {{0, 0}, {14, 0}});
    // The pattern goes on from one segment to the next.
    Lines(target, Whole(target), kDotted, {{0, 1}, {2, 1}, {7, 1}, {14, 1}});
    EXPECT_EQ(Picture(target), (std::vector<std::string>{"###...###...##", "###...###...##"}));
}

// A dotted line over a solid one (a marker on the y axis) and over a green
// background: a gap colour paints the gaps, none leaves what was there.
TEST(Raster, DottedPenGapsTakeTheGapColourWhenGiven)
{
    const struct {
        const uint32_t* gap;
        std::vector<std::string> expected;
    } rows[] = {
        {&kWhite, {"o#oooooo", "o#oooooo", "o#oooooo", "o.oooooo", "o.oooooo", "o.oooooo", "o#oooooo", "o####..."}},
        {nullptr, {"o#oooooo", "o#oooooo", "o#oooooo", "o#oooooo", "o#oooooo", "o#oooooo", "o#oooooo", "o####ooo"}},
    };
    for (const auto& r : rows) {
        Bitmap target(8, 8, kGreen);
        Lines(target, Whole(target), kSolid, {{1, 0}, {1, 8}});
        int phase = 0;
        raster::Line(target, Whole(target), kDotted, {1, 0}, {1, 8}, &phase, r.gap);
        phase = 0;
        raster::Line(target, Whole(target), kDotted, {2, 7}, {8, 7}, &phase, r.gap);
        EXPECT_EQ(Picture(target), r.expected) << (r.gap ? "gaps painted" : "gaps left");
    }
}

// At a fractional ratio a pen pixel is round(ratio) device pixels square and
// a dotted pen walks device pixels: the dots, the painted gaps, and a wide
// pen's steps, as pictures (at 1.75: 13 x 13 device pixels).
TEST(Raster, DottedAndWidePensAtAFractionalRatio)
{
    // clang-format off
    const struct {
        const uint32_t* gap;
        std::vector<std::string> expected;
    } rows[] = {
        {&kWhite, {"oo#########oo",
                   "oo#########oo",
                   "oo#########oo",
                   "oo##oo#####oo",
                   "oo##ooooooooo",
                   "oo..ooooooooo",
                   "oo..oooooo..o",
                   "oo..oooo....o",
                   "oo..oo##...oo",
                   "oo..#####oooo",
                   "oo#####oooooo",
                   "oo###oooooooo",
                   "ooooooooooooo"}},
        {nullptr, {"oo#########oo",
                   "oo#########oo",
                   "oo#########oo",
                   "oo##oo#####oo",
                   "oo##ooooooooo",
                   "oo##ooooooooo",
                   "ooooooooooooo",
                   "ooooooooooooo",
                   "oooooo###oooo",
                   "oooo#####oooo",
                   "oo#####oooooo",
                   "oo###oooooooo",
                   "ooooooooooooo"}},
    };
    // clang-format on
    for (const auto& r : rows) {
        Bitmap target(13, 13, kGreen);
        target.SetRatio(1.75);
        int phase = 0;
        raster::Line(target, Whole(target), kDotted, {1, 0}, {1, 7}, &phase, r.gap);
        phase = 0;
        raster::Line(target, Whole(target), kDotted, {2, 6}, {7, 3}, &phase, r.gap);
        Lines(target, Whole(target), kWide, {{3, 0}, {6, 2}});
        EXPECT_EQ(Picture(target), r.expected) << (r.gap ? "gaps painted" : "gaps left");
    }
}

// A curve goes out as one Polyline: the same pixels and dot pattern as a Line
// to each point, for repeated points, one-pixel steps, jumps and points
// outside the clip, at whole and fractional ratios.
TEST(Raster, PolylineDrawsWhatLinesDraw)
{
    const std::vector<POINT> curve = {{2, 2},  {2, 2},  {3, 2},  {4, 3},  {4, 3},  {5, 3},  {9, 8},  {10, 8},
                                      {11, 9}, {12, 9}, {13, 4}, {12, 5}, {11, 6}, {-3, 0}, {0, 1},  {1, 1},
                                      {1, 2},  {4, 9},  {5, 9},  {6, 8},  {11, 6}, {12, 6}, {13, 6}, {13, 5}};
    // clang-format off
    const struct {
        raster::Pen pen;
        double ratio;
    } pens[] = {{kSolid, 1.0}, {kDotted, 1.0}, {kWide, 1.0}, {kSolid, 2.0}, {kDotted, 1.5},
                {kSolid, 1.25}, {kSolid, 1.5}, {kSolid, 1.75}, {kSolid, 2.6}};
    // clang-format on
    for (const auto& p : pens) {
        auto draw = [&](bool asPolyline) {
            Bitmap target(static_cast<int>(12 * p.ratio) + 1, static_cast<int>(10 * p.ratio) + 1, kWhite);
            target.SetRatio(p.ratio);
            const RECT clip{1, 1, 13, 9};
            int phase = 0;
            if (asPolyline) {
                raster::Polyline(target, clip, p.pen, curve[0], curve.data() + 1, static_cast<int>(curve.size()) - 1,
                                 &phase);
            } else {
                for (size_t k = 1; k < curve.size(); ++k)
                    if (curve[k].x != curve[k - 1].x || curve[k].y != curve[k - 1].y)
                        raster::Line(target, clip, p.pen, curve[k - 1], curve[k], &phase);
            }
            // How far the pattern got shows in a dotted line that goes on.
            raster::Line(target, clip, kDotted, curve.back(), {8, 1}, &phase);
            return Picture(target);
        };
        EXPECT_EQ(draw(true), draw(false))
            << "style " << p.pen.style << ", width " << p.pen.width << ", ratio " << p.ratio;
    }
}

// Every way a line is walked, pinned: one scene of a curve (one-pixel steps,
// spans, diagonals, repeated points, points outside the clip), lines along
// both axes and at shallow and steep slopes, one far beyond the bitmap, and
// a dotted line that shows where the pattern got, drawn with each pen at
// whole and fractional ratios. The checksum covers every device pixel; when
// one changes on purpose, the message gives the new one.
TEST(Raster, EveryWalkKeepsItsPixelsAtEveryRatio)
{
    const raster::Pen wideDotted{PS_DOT, 3, kBlack}, wider{PS_SOLID, 3, kBlack};
    const struct {
        double ratio;
        raster::Pen pen;
        const uint32_t* gap;
        uint64_t checksum;
    } rows[] = {
        {1.0, kSolid, nullptr, 0xc997e828c3145b19},     {1.0, kDotted, &kGreen, 0x55411c0cc857ce34},
        {1.0, kWide, nullptr, 0x2fd38f194fa419fc},      {1.0, wideDotted, &kGreen, 0x1ed5ddd6d4615fec},
        {2.0, kSolid, nullptr, 0x6e7602669ef77c80},     {2.0, kDotted, &kGreen, 0x59fbed1a1b8844d5},
        {2.0, wider, nullptr, 0x53856a6cc6baa2e0},      {3.0, kDotted, nullptr, 0xbbd2ed69ec316775},
        {1.25, kSolid, nullptr, 0xdb83a41953de31af},    {1.5, kSolid, nullptr, 0xa3d871d205447976},
        {1.75, kSolid, nullptr, 0x06502221de6ca438},    {1.75, kDotted, &kGreen, 0x27bb48437f0a1578},
        {1.75, kWide, nullptr, 0x40a4c3592e5e1098},     {2.6, kSolid, nullptr, 0xbffa8911d6b68608},
        {2.6, wideDotted, &kGreen, 0x85134d7bdc94c637},
    };
    const std::vector<POINT> curve = {{2, 2},   {2, 2},   {3, 2},   {4, 3},   {4, 4},  {5, 4},   {5, 5},   {6, 5},
                                      {9, 8},   {10, 8},  {10, 8},  {11, 9},  {12, 9}, {12, 14}, {18, 14}, {19, 13},
                                      {20, 12}, {-3, 10}, {0, 11},  {1, 11},  {1, 12}, {4, 17},  {5, 17},  {6, 16},
                                      {25, 16}, {26, 16}, {27, 15}, {27, 14}, {26, 14}};
    for (const auto& r : rows) {
        Bitmap target(raster::DeviceSize(28, r.ratio), raster::DeviceSize(20, r.ratio), kWhite);
        target.SetRatio(r.ratio);
        const RECT clip{1, 1, 27, 19};
        int phase = 0;
        raster::Polyline(target, clip, r.pen, curve[0], curve.data() + 1, static_cast<int>(curve.size()) - 1, &phase);
        Lines(target, clip, r.pen, {{3, 6}, {22, 6}, {22, 18}, {3, 6}, {8, 18}, {8, 1}}, r.gap);
        Lines(target, Whole(target), r.pen, {{-2000000000, 3}, {2000000000, 5}, {14, 19}}, r.gap);
        raster::Line(target, clip, kDotted, {26, 14}, {26, 1}, &phase, r.gap);
        uint64_t sum = 14695981039346656037u;  // FNV-1a over the pixels and the pattern's phase
        auto add = [&sum](uint32_t v) {
            for (int b = 0; b < 4; ++b) sum = (sum ^ ((v >> (8 * b)) & 0xFF)) * 1099511628211u;
        };
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x) add(target.Pixel(x, y));
        add(static_cast<uint32_t>(phase));
        EXPECT_EQ(sum, r.checksum) << "ratio " << r.ratio << ", style " << r.pen.style << ", width " << r.pen.width
                                   << (r.gap ? ", gaps painted" : "") << ": 0x" << std::hex << sum;
    }
}

TEST(Raster, LogicalAndDeviceSizesAtARatio)
{
    const struct {
        int device;
        double ratio;
        int logical;
    } rows[] = {{100, 1.0, 100}, {200, 2.0, 100}, {175, 1.75, 100}, {13, 1.75, 7}, {100, 0.0, 100}, {100, -1.0, 100}};
    for (const auto& r : rows) {
        EXPECT_EQ(raster::LogicalSize(r.device, r.ratio), r.logical) << r.device << " at " << r.ratio;
        Bitmap b(r.device, 1, kWhite);
        b.SetRatio(r.ratio);
        EXPECT_EQ(b.LogicalWidth(), r.logical) << r.device << " at " << r.ratio;
    }
    EXPECT_EQ(raster::DeviceSize(100, 1.75), 175);
    EXPECT_EQ(raster::DeviceSize(7, 1.75), 12);
}

}  // namespace
