// Lines at any ratio: single segments walked pixel by pixel, with pens of any width, solid or dotted.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/pixels.h"

namespace raster {

using detail::DeviceClip;
using detail::Effective;
using detail::FillDevice;

namespace {

// Pen pixels stamped one after another, drawn as one fill per run of them in
// a row or a column with no gap: the same pixels as a fill per stamp, since
// a run ends before a stamp of another colour and is drawn before it.
class StampRuns {
public:
    StampRuns(Bitmap& bmp, const RECT& deviceClip, int64_t size) : m_bmp(bmp), m_clip(deviceClip), m_size(size) {}
    ~StampRuns() { Flush(); }
    StampRuns(const StampRuns&) = delete;
    StampRuns& operator=(const StampRuns&) = delete;

    // The pen pixel whose top-left device pixel is (x, y).
    void Add(int64_t x, int64_t y, uint32_t rgb)
    {
        if (m_open && rgb == m_rgb) {
            if (y == m_y0 && y == m_y1 && x >= m_x0 - m_size && x <= m_x1 + m_size) {
                m_x0 = std::min(m_x0, x);
                m_x1 = std::max(m_x1, x);
                return;
            }
            if (x == m_x0 && x == m_x1 && y >= m_y0 - m_size && y <= m_y1 + m_size) {
                m_y0 = std::min(m_y0, y);
                m_y1 = std::max(m_y1, y);
                return;
            }
        }
        Flush();
        m_open = true;
        m_rgb = rgb;
        m_x0 = m_x1 = x;
        m_y0 = m_y1 = y;
    }
    void Flush()
    {
        if (m_open) FillDevice(m_bmp, m_clip, m_x0, m_y0, m_x1 + m_size, m_y1 + m_size, m_rgb);
        m_open = false;
    }

private:
    Bitmap& m_bmp;
    const RECT m_clip;
    const int64_t m_size;
    bool m_open = false;
    uint32_t m_rgb = 0;
    int64_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;  // the stamps' top-left corners span these
};

void Plot(Bitmap& bmp, const RECT& c, int64_t x, int64_t y, uint32_t rgb)
{
    if (x < c.left || y < c.top || x >= c.right || y >= c.bottom) return;
    bmp.Bits()[static_cast<size_t>(y) * static_cast<size_t>(bmp.Stride()) + static_cast<size_t>(x)] = 0xFF000000u | rgb;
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

namespace {

// A dotted pen along one axis as the walks below stamp it: `count` pen
// pixels at positions from `at` on, `step` apart, each `size` device pixels
// square with its corner at corner(position) along the axis and `across`
// across it; dots of `run` pen pixels and gaps as long. A fill per dot or
// gap, in the walk's order, so a gap still paints over a dot's last rows.
// Returns the pattern's phase after the last pen pixel.
template <class Corner>
int DottedAlongAxis(Bitmap& bmp, const RECT& d, bool vertical, int64_t across, int64_t at, int64_t step, int64_t count,
                    Corner corner, int64_t size, int64_t run, int phase, uint32_t rgb, const uint32_t* gapRgb)
{
    const int64_t period = 2 * run;
    while (count > 0) {
        const int64_t into = phase % period;
        const bool on = into < run;
        const int64_t n = std::min(count, on ? run - into : period - into);
        if (on || gapRgb) {
            const int64_t last = at + step * (n - 1);
            const int64_t a = corner(std::min(at, last)), b = corner(std::max(at, last)) + size;
            const uint32_t colour = on ? rgb : *gapRgb;
            if (vertical) FillDevice(bmp, d, across, a, across + size, b, colour);
            else FillDevice(bmp, d, a, across, b, across + size, colour);
        }
        at += step * n;
        count -= n;
        phase = static_cast<int>((phase + n) % period);
    }
    return phase;
}

// Every line at a ratio other than 1. A whole ratio walks the logical pixels
// and enlarges each, so the picture is the 1x one with every pixel enlarged;
// a fractional one walks device pixels between the snapped end points, with
// pen pixels of one fixed size.
void ScaledLine(Bitmap& bmp, const Grid& g, const RECT& c, const Pen& pen, int64_t x0, int64_t y0, int64_t x1,
                int64_t y1, bool excludeEnd, int* dotPhase, const uint32_t* gapRgb)
{
    const RECT d = DeviceClip(bmp, g, c);
    if (d.left >= d.right || d.top >= d.bottom) return;
    const int64_t size = int64_t{g.pixel} * pen.width;
    const int64_t lo = pen.width / 2;
    int phase = dotPhase ? *dotPhase : 0;
    const bool dotted = pen.style == PS_DOT;
    StampRuns runs(bmp, d, size);
    auto stamp = [&](int64_t x, int64_t y, uint32_t rgb) { runs.Add(x, y, rgb); };
    if (!dotted && (y0 == y1 || x0 == x1)) {
        // Axis-parallel: one span, its ends widened to whole pen pixels.
        if (x0 == x1 && y0 == y1 && excludeEnd) return;
        if (y0 == y1) {
            int64_t a = x0, b = excludeEnd ? x1 + (x1 > x0 ? -1 : 1) : x1;
            if (a > b) std::swap(a, b);
            FillDevice(bmp, d, g.Pen(a - lo), g.Pen(y0 - lo), g.Pen(b - lo) + size, g.Pen(y0 - lo) + size, pen.rgb);
        } else {
            int64_t a = y0, b = excludeEnd ? y1 + (y1 > y0 ? -1 : 1) : y1;
            if (a > b) std::swap(a, b);
            FillDevice(bmp, d, g.Pen(x0 - lo), g.Pen(a - lo), g.Pen(x0 - lo) + size, g.Pen(b - lo) + size, pen.rgb);
        }
        return;
    }
    if (g.whole && dotted && (x0 == x1 || y0 == y1)) {
        // A date marker: runs of logical pixels, each enlarged.
        const bool vertical = x0 == x1;
        const int64_t at = vertical ? y0 : x0, end = vertical ? y1 : x1;
        phase = DottedAlongAxis(bmp, d, vertical, g.Pen((vertical ? x0 : y0) - lo), at, end < at ? -1 : 1,
                                std::llabs(end - at) + (excludeEnd ? 0 : 1), [&](int64_t v) { return g.Pen(v - lo); },
                                size, 3, phase, pen.rgb, gapRgb);
    } else if (g.whole) {
        // Bresenham on logical pixels, as at 1x.
        const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int64_t err = dx + dy;
        for (;;) {
            const bool atEnd = x0 == x1 && y0 == y1;
            if (atEnd && excludeEnd) break;
            if (!dotted || phase % 6 < 3) stamp(g.Pen(x0 - lo), g.Pen(y0 - lo), pen.rgb);
            else if (gapRgb) stamp(g.Pen(x0 - lo), g.Pen(y0 - lo), *gapRgb);
            phase = (phase + 1) % 6;
            if (atEnd) break;
            const int64_t e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
    } else {
        // Bresenham on device pixels; a dot and a gap of round(3 * ratio).
        const int64_t run = std::max<int64_t>(1, std::llround(3 * g.ratio));
        int64_t X0 = g.Pen(x0), Y0 = g.Pen(y0);
        const int64_t X1 = g.Pen(x1), Y1 = g.Pen(y1);
        const int64_t shift = g.Pen(x0 - lo) - X0;  // the pen's offset for wide pens
        if (dotted && (X0 == X1 || Y0 == Y1)) {
            // Along one axis (a date marker): runs of device pixels.
            const bool vertical = X0 == X1;
            const int64_t at = vertical ? Y0 : X0, end = vertical ? Y1 : X1;
            phase = DottedAlongAxis(bmp, d, vertical, (vertical ? X0 : Y0) + shift, at, end < at ? -1 : 1,
                                    std::llabs(end - at) + (excludeEnd ? 0 : 1),
                                    [shift](int64_t v) { return v + shift; }, size, run, phase, pen.rgb, gapRgb);
        } else {
            const int64_t dx = std::llabs(X1 - X0), dy = -std::llabs(Y1 - Y0);
            const int sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
            int64_t err = dx + dy;
            for (;;) {
                const bool atEnd = X0 == X1 && Y0 == Y1;
                if (atEnd && excludeEnd) break;
                if (!dotted || phase % (2 * run) < run) stamp(X0 + shift, Y0 + shift, pen.rgb);
                else if (gapRgb) stamp(X0 + shift, Y0 + shift, *gapRgb);
                phase = static_cast<int>((phase + 1) % (2 * run));
                if (atEnd) break;
                const int64_t e2 = 2 * err;
                if (e2 >= dy) { err += dy; X0 += sx; }
                if (e2 <= dx) { err += dx; Y0 += sy; }
            }
        }
    }
    if (dotPhase) *dotPhase = phase;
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
    if (bmp.Ratio() != 1.0) {
        const Grid g = GridOf(bmp);
        ScaledLine(bmp, g, c, pen, x0, y0, x1, y1, excludeEnd, dotPhase, gapRgb);
        return;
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
            uint32_t* row = bmp.Bits() + static_cast<size_t>(y0) * static_cast<size_t>(bmp.Stride());
            if (from <= to) std::fill(row + from, row + to + 1, 0xFF000000u | pen.rgb);
        } else {
            int64_t from = y0, to = excludeEnd ? y1 + (y1 > y0 ? -1 : 1) : y1;
            if (from > to) std::swap(from, to);
            if (x0 < c.left || x0 >= c.right) return;
            from = std::max<int64_t>(from, c.top);
            to = std::min<int64_t>(to, c.bottom - 1);
            for (int64_t y = from; y <= to; ++y)
                bmp.Bits()[static_cast<size_t>(y) * static_cast<size_t>(bmp.Stride()) + static_cast<size_t>(x0)] =
                    0xFF000000u | pen.rgb;
        }
        return;
    }
    const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    int phase = dotPhase ? *dotPhase : 0;
    if (pen.style != PS_DOT && pen.width <= 1 && excludeEnd && std::min(x0, x1) >= c.left &&
        std::max(x0, x1) < c.right && std::min(y0, y1) >= c.top && std::max(y0, y1) < c.bottom) {
        // The curves' many short segments: inside the clip, no pixel needs
        // its own test.
        uint32_t* const bits = bmp.Bits();
        const size_t stride = static_cast<size_t>(bmp.Stride());
        const uint32_t value = 0xFF000000u | pen.rgb;
        int64_t n = 0;
        while (x0 != x1 || y0 != y1) {
            bits[static_cast<size_t>(y0) * stride + static_cast<size_t>(x0)] = value;
            ++n;
            const int64_t e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
        if (dotPhase) *dotPhase = static_cast<int>((phase + n) % 6);
        return;
    }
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

} // namespace raster
