// Polylines at a fractional ratio: a whole curve walked in device pixels with one table of pen-pixel corners.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gdi/pixels.h"

namespace raster {

using detail::DeviceClip;
using detail::Effective;
using detail::FillRows;
using detail::Walk;

namespace {

// Pen-pixel corners of a clip's columns and rows at a fractional ratio. A
// chart draws its curves with one clip and ratio paint after paint, so the
// last tables are kept (one drawing thread, as for the spare pixels).
struct PenCorners {
    double ratio = 0.0;
    RECT clip{};
    std::vector<int64_t> x, y;
};

const PenCorners& PenCornersOf(const Grid& g, const RECT& c)
{
    static PenCorners kept;
    if (kept.ratio == g.ratio && kept.clip.left == c.left && kept.clip.top == c.top && kept.clip.right == c.right &&
        kept.clip.bottom == c.bottom)
        return kept;
    // The key last: tables that failed to grow are never taken for this clip.
    kept.ratio = 0.0;
    kept.x.resize(static_cast<size_t>(c.right - c.left));
    kept.y.resize(static_cast<size_t>(c.bottom - c.top));
    for (size_t i = 0; i < kept.x.size(); ++i) kept.x[i] = g.Pen(c.left + static_cast<int64_t>(i));
    for (size_t i = 0; i < kept.y.size(); ++i) kept.y[i] = g.Pen(c.top + static_cast<int64_t>(i));
    kept.ratio = g.ratio;
    kept.clip = c;
    return kept;
}

// The columns (rows) whose pen pixels lie inside the device clip: one run,
// as pen corners only grow.
struct Range {
    int64_t first, end;
    bool Holds(int64_t v) const { return static_cast<uint64_t>(v - first) < static_cast<uint64_t>(end - first); }
};

Range InsideRange(const std::vector<int64_t>& corner, int64_t size, int32_t origin, int64_t lo, int64_t hi)
{
    size_t a = 0, b = corner.size();
    while (a < b && corner[a] < lo) ++a;
    while (b > a && corner[b - 1] + size > hi) --b;
    return Range{origin + static_cast<int64_t>(a), origin + static_cast<int64_t>(b)};
}

// A solid 1-pixel curve at a fractional ratio, drawn in device pixels from
// the pen corners. A segment between two points of the box of columns and
// rows inside the device clip needs no test per pixel; any other goes to
// Line.
class CurveWalk {
public:
    CurveWalk(Bitmap& bmp, const Grid& g, const RECT& c, uint32_t rgb)
        : m_corners(PenCornersOf(g, c)), m_c(c), m_size(g.pixel), m_bits(bmp.Bits()), m_stride(bmp.Stride()),
          m_value(0xFF000000u | rgb)
    {
        const RECT d = DeviceClip(bmp, g, c);
        m_columns = InsideRange(m_corners.x, m_size, c.left, d.left, d.right);
        m_rows = InsideRange(m_corners.y, m_size, c.top, d.top, d.bottom);
    }
    bool Holds(POINT p) const { return m_columns.Holds(p.x) && m_rows.Holds(p.y); }

    // Most of a curve is steps of one logical pixel along an axis inside the
    // box: each is the pen pixel it leaves, drawn as Span would. Taken in a
    // tight loop from point k on; returns the first point that is no such
    // step, `from` the last one reached.
    int AxisSteps(POINT& from, const POINT* to, int k, int count) const
    {
        // Pen pixels two device pixels wide (ratios from 1.5 up to 2.5) as
        // two stores each.
        if (m_size == 2) return AxisSteps(from, to, k, count, [this](int64_t X, int64_t Y) { StampTwo(X, Y); });
        return AxisSteps(from, to, k, count, [this](int64_t X, int64_t Y) { Stamp(X, Y); });
    }

    // As Line spans it: between the pen pixels of the first and the last
    // logical pixel drawn; the pattern stays where it was.
    void Span(POINT from, POINT p) const
    {
        const int64_t X0 = PenX(from.x), Y0 = PenY(from.y);
        const bool across = from.y == p.y;
        int64_t a = across ? from.x : from.y, b = across ? p.x : p.y;
        b += b > a ? -1 : 1;
        if (a > b) std::swap(a, b);
        if (across) Fill(PenX(a), Y0, PenX(b) + m_size, Y0 + m_size);
        else Fill(X0, PenY(a), X0 + m_size, PenY(b) + m_size);
    }

    // Bresenham on device pixels, the end left out, as Line walks it.
    // Returns the number of pen pixels drawn.
    int64_t Diagonal(POINT from, POINT p) const
    {
        int64_t n = 0;
        Walk({PenX(from.x), PenY(from.y), PenX(p.x), PenY(p.y), true}, [this, &n](int64_t X, int64_t Y) {
            Stamp(X, Y);
            ++n;
        });
        return n;
    }

private:
    template <class StampOne>
    int AxisSteps(POINT& from, const POINT* to, int k, int count, StampOne&& stamp) const
    {
        int64_t x = from.x, y = from.y;
        for (; k < count; ++k) {
            const int64_t nx = to[k].x, ny = to[k].y, sx = nx - x, sy = ny - y;
            // Each step -1, 0 or 1, and just one of them odd.
            if (!(static_cast<uint64_t>(sx + 1) <= 2 && static_cast<uint64_t>(sy + 1) <= 2 && ((sx + sy) & 1) != 0 &&
                  m_columns.Holds(nx) && m_rows.Holds(ny)))
                break;
            stamp(PenX(x), PenY(y));
            x = nx;
            y = ny;
        }
        from = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        return k;
    }
    int64_t PenX(int64_t x) const { return m_corners.x[static_cast<size_t>(x - m_c.left)]; }
    int64_t PenY(int64_t y) const { return m_corners.y[static_cast<size_t>(y - m_c.top)]; }
    void Fill(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const
    {
        FillRows(m_bits + y0 * m_stride + x0, static_cast<size_t>(m_stride), y1 - y0, x1 - x0, m_value);
    }
    void Stamp(int64_t X, int64_t Y) const { Fill(X, Y, X + m_size, Y + m_size); }
    void StampTwo(int64_t X, int64_t Y) const
    {
        uint32_t* first = m_bits + Y * m_stride + X;
        first[0] = first[1] = m_value;
        first[m_stride] = first[m_stride + 1] = m_value;
    }

    const PenCorners& m_corners;
    const RECT m_c;
    const int64_t m_size;
    uint32_t* const m_bits;
    const int64_t m_stride;
    const uint32_t m_value;
    Range m_columns{}, m_rows{};
};

// Each segment on its own, as Line draws it.
void SegmentBySegment(Bitmap& bmp, const RECT& clip, const Pen& pen, POINT from, const POINT* to, int count,
                      int* dotPhase)
{
    for (int k = 0; k < count; ++k) {
        if (to[k].x != from.x || to[k].y != from.y) Line(bmp, clip, pen, from, to[k], dotPhase);
        from = to[k];
    }
}

}  // namespace

void Polyline(Bitmap& bmp, const RECT& clip, const Pen& pen, POINT from, const POINT* to, int count, int* dotPhase)
{
    const Grid g = GridOf(bmp);
    const RECT c = Effective(bmp, clip);
    if (g.whole || pen.style == PS_DOT || pen.width != 1 || c.left >= c.right || c.top >= c.bottom) {
        SegmentBySegment(bmp, clip, pen, from, to, count, dotPhase);
        return;
    }
    const CurveWalk walk(bmp, g, c, pen.rgb);
    const int period = static_cast<int>(2 * std::max<int64_t>(1, std::llround(3 * g.ratio)));
    int phase = dotPhase ? *dotPhase : 0;
    bool fromHeld = walk.Holds(from);
    for (int k = 0; k < count; ++k) {
        if (fromHeld) {
            k = walk.AxisSteps(from, to, k, count);
            if (k == count) break;
        }
        // Points that repeat the last one draw nothing: a short loop passes
        // over them.
        while (k < count && to[k].x == from.x && to[k].y == from.y) ++k;
        if (k == count) break;
        const POINT p = to[k];
        const bool held = walk.Holds(p);
        if (!held || !fromHeld) Line(bmp, clip, pen, from, p, &phase);
        else if (from.y == p.y || from.x == p.x) walk.Span(from, p);
        else phase = static_cast<int>((phase + walk.Diagonal(from, p)) % period);
        from = p;
        fromHeld = held;
    }
    if (dotPhase) *dotPhase = phase;
}

}  // namespace raster
