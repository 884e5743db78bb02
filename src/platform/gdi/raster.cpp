#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/bitmap.h"

namespace {
// Every paint makes and drops one large off-screen bitmap; handing the last
// pixel buffer on saves fresh pages (and their faults) on each paint. The
// program draws on one thread only.
std::vector<uint32_t> g_spare;
} // namespace

Bitmap::Bitmap(int width, int height, uint32_t fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    const size_t n = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (g_spare.capacity() >= n && n > 0) m_pixels.swap(g_spare);
    m_pixels.assign(n, 0xFF000000u | fill);
}

Bitmap::Bitmap(int width, int height, AnyContent)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    const size_t n = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (g_spare.capacity() >= n && n > 0) m_pixels.swap(g_spare);
    if (m_pixels.size() != n) m_pixels.assign(n, 0xFF000000u);
}

Bitmap::~Bitmap()
{
    if (m_pixels.capacity() > g_spare.capacity()) g_spare.swap(m_pixels);
}

uint32_t Bitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] & 0xFFFFFF;
}

void Bitmap::SetPixel(int x, int y, uint32_t rgb)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = 0xFF000000u | rgb;
}

void Bitmap::Fill(uint32_t rgb)
{
    std::fill(m_pixels.begin(), m_pixels.end(), 0xFF000000u | rgb);
}

namespace raster {

namespace {

// Clip rectangle intersected with the bitmap.
RECT Effective(const Bitmap& bmp, const RECT& clip)
{
    return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, bmp.Width()),
            std::min(clip.bottom, bmp.Height())};
}

void Plot(Bitmap& bmp, const RECT& c, int64_t x, int64_t y, uint32_t rgb)
{
    if (x < c.left || y < c.top || x >= c.right || y >= c.bottom) return;
    bmp.Bits()[static_cast<size_t>(y) * static_cast<size_t>(bmp.Width()) + static_cast<size_t>(x)] =
        0xFF000000u | rgb;
}

// A width-w pen covers w x w pixels per step, the extra pixel of an even
// width going up and left.
void Stamp(Bitmap& bmp, const RECT& c, int64_t x, int64_t y, int width, uint32_t rgb)
{
    if (width <= 1) {
        Plot(bmp, c, x, y, rgb);
        return;
    }
    const int lo = -(width / 2);
    for (int dy = lo; dy < lo + width; ++dy)
        for (int dx = lo; dx < lo + width; ++dx) Plot(bmp, c, x + dx, y + dy, rgb);
}

// Cuts the segment to a box a little larger than the clip so that Bresenham
// never walks billions of invisible pixels. Returns false when nothing shows.
bool ClipSegment(const RECT& c, int margin, double& x0, double& y0, double& x1, double& y1)
{
    const double xmin = c.left - margin, xmax = c.right + margin;
    const double ymin = c.top - margin, ymax = c.bottom + margin;
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    const double nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0; y0 = ny0; x1 = nx1; y1 = ny1;
    return true;
}

} // namespace

void Line(Bitmap& bmp, const RECT& clip, const Pen& pen, POINT from, POINT to, int* dotPhase,
          const uint32_t* gapRgb)
{
    const RECT c = Effective(bmp, clip);
    if (c.left >= c.right || c.top >= c.bottom) return;
    int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    bool excludeEnd = true;
    constexpr int64_t kFar = 1 << 16;
    const int margin = pen.width + 2;
    if (std::llabs(x0) > kFar || std::llabs(y0) > kFar || std::llabs(x1) > kFar || std::llabs(y1) > kFar) {
        double fx0 = static_cast<double>(x0), fy0 = static_cast<double>(y0);
        double fx1 = static_cast<double>(x1), fy1 = static_cast<double>(y1);
        if (!ClipSegment(c, margin, fx0, fy0, fx1, fy1)) return;
        const int64_t nx1 = std::llround(fx1), ny1 = std::llround(fy1);
        // The far end was cut away, so the end point to leave out is gone too.
        excludeEnd = nx1 == x1 && ny1 == y1;
        x0 = std::llround(fx0); y0 = std::llround(fy0); x1 = nx1; y1 = ny1;
    }
    // Solid thin axis-parallel lines (grid, axes, frame) as plain spans.
    if (pen.style != PS_DOT && pen.width <= 1 && (y0 == y1 || x0 == x1)) {
        if (y0 == y1) {
            int64_t from = x0, to = excludeEnd ? x1 + (x1 > x0 ? -1 : 1) : x1;
            if (x0 == x1 && excludeEnd) return;
            if (from > to) std::swap(from, to);
            if (y0 < c.top || y0 >= c.bottom) return;
            from = std::max<int64_t>(from, c.left);
            to = std::min<int64_t>(to, c.right - 1);
            uint32_t* row = bmp.Bits() + static_cast<size_t>(y0) * static_cast<size_t>(bmp.Width());
            if (from <= to) std::fill(row + from, row + to + 1, 0xFF000000u | pen.rgb);
        } else {
            int64_t from = y0, to = excludeEnd ? y1 + (y1 > y0 ? -1 : 1) : y1;
            if (from > to) std::swap(from, to);
            if (x0 < c.left || x0 >= c.right) return;
            from = std::max<int64_t>(from, c.top);
            to = std::min<int64_t>(to, c.bottom - 1);
            for (int64_t y = from; y <= to; ++y)
                bmp.Bits()[static_cast<size_t>(y) * static_cast<size_t>(bmp.Width()) + static_cast<size_t>(x0)] =
                    0xFF000000u | pen.rgb;
        }
        return;
    }
    const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    int phase = dotPhase ? *dotPhase : 0;
    for (;;) {
        const bool atEnd = x0 == x1 && y0 == y1;
        if (atEnd && excludeEnd) break;
        // A dotted pen: 3 pixels on, 3 off.
        if (pen.style != PS_DOT || phase % 6 < 3) Stamp(bmp, c, x0, y0, pen.width, pen.rgb);
        else if (gapRgb) Stamp(bmp, c, x0, y0, pen.width, *gapRgb);
        phase = (phase + 1) % 6;
        if (atEnd) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
    if (dotPhase) *dotPhase = phase;
}

void FillRect(Bitmap& bmp, const RECT& clip, RECT r, uint32_t rgb)
{
    const RECT c = Effective(bmp, clip);
    const int left = std::max(r.left, c.left), right = std::min(r.right, c.right);
    const int top = std::max(r.top, c.top), bottom = std::min(r.bottom, c.bottom);
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = bmp.Bits() + static_cast<size_t>(y) * static_cast<size_t>(bmp.Width());
        std::fill(row + left, row + std::max(left, right), 0xFF000000u | rgb);
    }
}

void Rectangle(Bitmap& bmp, const RECT& clip, const Pen* pen, const uint32_t* fill, RECT r)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (fill) FillRect(bmp, clip, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, *fill);
    if (!pen) return;
    const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    int phase = 0;
    Line(bmp, clip, *pen, {l, t}, {rr, t}, &phase);
    Line(bmp, clip, *pen, {rr, t}, {rr, b}, &phase);
    Line(bmp, clip, *pen, {rr, b}, {l, b}, &phase);
    Line(bmp, clip, *pen, {l, b}, {l, t}, &phase);
}

} // namespace raster
