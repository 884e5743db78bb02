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

} // namespace

void Polyline(Bitmap& bmp, const RECT& clip, const Pen& pen, POINT from, const POINT* to, int count, int* dotPhase)
{
    const Grid g = GridOf(bmp);
    const RECT c = Effective(bmp, clip);
    if (g.whole || pen.style == PS_DOT || pen.width != 1 || c.left >= c.right || c.top >= c.bottom) {
        for (int k = 0; k < count; ++k) {
            if (to[k].x != from.x || to[k].y != from.y) Line(bmp, clip, pen, from, to[k], dotPhase);
            from = to[k];
        }
        return;
    }
    const RECT d = DeviceClip(bmp, g, c);
    const int64_t size = g.pixel;
    const PenCorners& corners = PenCornersOf(g, c);
    const std::vector<int64_t>& penX = corners.x;
    const std::vector<int64_t>& penY = corners.y;
    // The columns (rows) whose pen pixels lie inside the device clip: one
    // run, as pen corners only grow. A segment between two points of that
    // box needs no test per pixel; any other goes to Line.
    struct Range {
        int64_t first, end;
        bool Holds(int64_t v) const { return static_cast<uint64_t>(v - first) < static_cast<uint64_t>(end - first); }
    };
    auto safe = [size](const std::vector<int64_t>& corner, int32_t origin, int64_t lo, int64_t hi) {
        size_t a = 0, b = corner.size();
        while (a < b && corner[a] < lo) ++a;
        while (b > a && corner[b - 1] + size > hi) --b;
        return Range{origin + static_cast<int64_t>(a), origin + static_cast<int64_t>(b)};
    };
    const Range columns = safe(penX, c.left, d.left, d.right), rows = safe(penY, c.top, d.top, d.bottom);
    const int period = static_cast<int>(2 * std::max<int64_t>(1, std::llround(3 * g.ratio)));
    int phase = dotPhase ? *dotPhase : 0;
    uint32_t* const bits = bmp.Bits();
    const int64_t stride = bmp.Stride();
    const uint32_t value = 0xFF000000u | pen.rgb;
    auto fill = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        FillRows(bits + y0 * stride + x0, static_cast<size_t>(stride), y1 - y0, x1 - x0, value);
    };
    // Most of a curve is steps of one logical pixel along an axis inside the
    // box: each is the pen pixel it leaves alone and leaves the pattern, as
    // the span below draws it. Taken in a tight loop from point k on; returns
    // the first point that is no such step, `from` the last one reached.
    auto axisSteps = [&](int k, auto&& stamp) {
        int64_t x = from.x, y = from.y;
        for (; k < count; ++k) {
            const int64_t nx = to[k].x, ny = to[k].y, sx = nx - x, sy = ny - y;
            // Each step -1, 0 or 1, and just one of them odd.
            if (!(static_cast<uint64_t>(sx + 1) <= 2 && static_cast<uint64_t>(sy + 1) <= 2 && ((sx + sy) & 1) != 0 &&
                  columns.Holds(nx) && rows.Holds(ny)))
                break;
            stamp(penX[static_cast<size_t>(x - c.left)], penY[static_cast<size_t>(y - c.top)]);
            x = nx;
            y = ny;
        }
        from = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        return k;
    };
    // Pen pixels two device pixels wide (ratios from 1.5 up to 2.5) as two
    // stores each.
    auto stampTwo = [&](int64_t X, int64_t Y) {
        uint32_t* first = bits + Y * stride + X;
        first[0] = first[1] = value;
        first[stride] = first[stride + 1] = value;
    };
    auto stampAny = [&](int64_t X, int64_t Y) { fill(X, Y, X + size, Y + size); };
    bool fromHeld = columns.Holds(from.x) && rows.Holds(from.y);
    for (int k = 0; k < count; ++k) {
        if (fromHeld) {
            k = size == 2 ? axisSteps(k, stampTwo) : axisSteps(k, stampAny);
            if (k == count) break;
        }
        // Points that repeat the last one draw nothing: a short loop passes
        // over them.
        while (k < count && to[k].x == from.x && to[k].y == from.y) ++k;
        if (k == count) break;
        const POINT p = to[k];
        const bool held = columns.Holds(p.x) && rows.Holds(p.y);
        if (!held || !fromHeld) {
            Line(bmp, clip, pen, from, p, &phase);
            from = p;
            fromHeld = held;
            continue;
        }
        int64_t X0 = penX[static_cast<size_t>(from.x - c.left)], Y0 = penY[static_cast<size_t>(from.y - c.top)];
        if (from.y == p.y || from.x == p.x) {
            // As Line spans it: between the pen pixels of the first and the
            // last logical pixel drawn; the pattern stays where it was.
            const bool across = from.y == p.y;
            int64_t a = across ? from.x : from.y, b = across ? p.x : p.y;
            b += b > a ? -1 : 1;
            if (a > b) std::swap(a, b);
            if (across) fill(penX[static_cast<size_t>(a - c.left)], Y0, penX[static_cast<size_t>(b - c.left)] + size, Y0 + size);
            else fill(X0, penY[static_cast<size_t>(a - c.top)], X0 + size, penY[static_cast<size_t>(b - c.top)] + size);
            from = p;
            continue;
        }
        // Bresenham on device pixels, the end left out, as Line walks it.
        const int64_t X1 = penX[static_cast<size_t>(p.x - c.left)], Y1 = penY[static_cast<size_t>(p.y - c.top)];
        const int64_t dx = std::llabs(X1 - X0), dy = -std::llabs(Y1 - Y0);
        const int sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
        int64_t err = dx + dy, n = 0;
        while (X0 != X1 || Y0 != Y1) {
            stampAny(X0, Y0);
            ++n;
            const int64_t e2 = 2 * err;
            if (e2 >= dy) { err += dy; X0 += sx; }
            if (e2 <= dx) { err += dx; Y0 += sy; }
        }
        phase = static_cast<int>((phase + n) % period);
        from = p;
    }
    if (dotPhase) *dotPhase = phase;
}

} // namespace raster
