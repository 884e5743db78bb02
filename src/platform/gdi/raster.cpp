// Lines at any ratio: single segments walked pixel by pixel, with pens of any width, solid or dotted.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/pixels.h"

namespace raster {

using detail::DeviceClip;
using detail::Effective;
using detail::FillDevice;
using detail::Segment;
using detail::Walk;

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
    x0 = nx0;
    y0 = ny0;
    x1 = nx1;
    y1 = ny1;
    return true;
}

// A segment with an end far away is cut to a box a little larger than the
// clip first. Returns false when nothing of it shows.
bool CutFarEnds(const RECT& c, const Pen& pen, Segment& s)
{
    constexpr int64_t kFar = 1 << 16;
    if (std::llabs(s.x0) <= kFar && std::llabs(s.y0) <= kFar && std::llabs(s.x1) <= kFar && std::llabs(s.y1) <= kFar)
        return true;
    double fx0 = static_cast<double>(s.x0), fy0 = static_cast<double>(s.y0);
    double fx1 = static_cast<double>(s.x1), fy1 = static_cast<double>(s.y1);
    if (!ClipSegment(c, pen.width + 2, fx0, fy0, fx1, fy1)) return false;
    const int64_t nx1 = std::llround(fx1), ny1 = std::llround(fy1);
    // The far end was cut away, so the end point to leave out is gone too.
    s.excludeEnd = nx1 == s.x1 && ny1 == s.y1;
    s = {std::llround(fx0), std::llround(fy0), nx1, ny1, s.excludeEnd};
    return true;
}

// A dotted pen along one axis of the walk `w`: pen pixels `size` device
// pixels square with their corner at corner(v) for a walk coordinate v;
// dots of `run` pen pixels and gaps as long. A fill per dot or gap, in the
// walk's order, so a gap still paints over a dot's last rows. Returns the
// pattern's phase after the last pen pixel.
template <class Corner>
int DottedAlongAxis(Bitmap& bmp, const RECT& d, const Segment& w, Corner corner, int64_t size, int64_t run, int phase,
                    uint32_t rgb, const uint32_t* gapRgb)
{
    const bool vertical = w.x0 == w.x1;
    const int64_t across = corner(vertical ? w.x0 : w.y0), end = vertical ? w.y1 : w.x1;
    int64_t at = vertical ? w.y0 : w.x0;
    const int64_t step = end < at ? -1 : 1;
    int64_t count = std::llabs(end - at) + (w.excludeEnd ? 0 : 1);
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

// The walk `w` with a pen pixel stamped at corner(x), corner(y) for each of
// its pixels, solid or as dots of `run` pen pixels and gaps as long. Returns
// the pattern's phase after the last pen pixel.
template <class Corner>
int StampedLine(Bitmap& bmp, const RECT& d, const Pen& pen, const Segment& w, Corner corner, int64_t size, int64_t run,
                int phase, const uint32_t* gapRgb)
{
    if (pen.style == PS_DOT && (w.x0 == w.x1 || w.y0 == w.y1))
        return DottedAlongAxis(bmp, d, w, corner, size, run, phase, pen.rgb, gapRgb);
    StampRuns runs(bmp, d, size);
    const bool dotted = pen.style == PS_DOT;
    Walk(w, [&](int64_t x, int64_t y) {
        if (!dotted || phase % (2 * run) < run) runs.Add(corner(x), corner(y), pen.rgb);
        else if (gapRgb) runs.Add(corner(x), corner(y), *gapRgb);
        phase = static_cast<int>((phase + 1) % (2 * run));
    });
    return phase;
}

// A solid axis-parallel line at a ratio other than 1: one span, its ends
// widened to whole pen pixels.
void ScaledSpan(Bitmap& bmp, const Grid& g, const RECT& d, const Pen& pen, const Segment& s)
{
    const int64_t size = int64_t{g.pixel} * pen.width;
    const int64_t lo = pen.width / 2;
    if (s.x0 == s.x1 && s.y0 == s.y1 && s.excludeEnd) return;
    if (s.y0 == s.y1) {
        int64_t a = s.x0, b = s.excludeEnd ? s.x1 + (s.x1 > s.x0 ? -1 : 1) : s.x1;
        if (a > b) std::swap(a, b);
        FillDevice(bmp, d, g.Pen(a - lo), g.Pen(s.y0 - lo), g.Pen(b - lo) + size, g.Pen(s.y0 - lo) + size, pen.rgb);
    } else {
        int64_t a = s.y0, b = s.excludeEnd ? s.y1 + (s.y1 > s.y0 ? -1 : 1) : s.y1;
        if (a > b) std::swap(a, b);
        FillDevice(bmp, d, g.Pen(s.x0 - lo), g.Pen(a - lo), g.Pen(s.x0 - lo) + size, g.Pen(b - lo) + size, pen.rgb);
    }
}

// Every line at a ratio other than 1. A whole ratio walks the logical pixels
// and enlarges each, so the picture is the 1x one with every pixel enlarged;
// a fractional one walks device pixels between the snapped end points, with
// pen pixels of one fixed size.
void ScaledLine(Bitmap& bmp, const Grid& g, const RECT& c, const Pen& pen, const Segment& s, int* dotPhase,
                const uint32_t* gapRgb)
{
    const RECT d = DeviceClip(bmp, g, c);
    if (d.left >= d.right || d.top >= d.bottom) return;
    if (pen.style != PS_DOT && (s.y0 == s.y1 || s.x0 == s.x1)) {
        ScaledSpan(bmp, g, d, pen, s);
        return;
    }
    const int64_t size = int64_t{g.pixel} * pen.width;
    const int64_t lo = pen.width / 2;
    int phase = dotPhase ? *dotPhase : 0;
    if (g.whole) {
        // A dot and a gap of 3 logical pixels, each enlarged.
        const auto corner = [&g, lo](int64_t v) { return g.Pen(v - lo); };
        phase = StampedLine(bmp, d, pen, s, corner, size, 3, phase, gapRgb);
    } else {
        // A dot and a gap of round(3 * ratio) device pixels.
        const int64_t run = std::max<int64_t>(1, std::llround(3 * g.ratio));
        const Segment w{g.Pen(s.x0), g.Pen(s.y0), g.Pen(s.x1), g.Pen(s.y1), s.excludeEnd};
        const int64_t shift = g.Pen(s.x0 - lo) - w.x0;  // the pen's offset for wide pens
        const auto corner = [shift](int64_t v) { return v + shift; };
        phase = StampedLine(bmp, d, pen, w, corner, size, run, phase, gapRgb);
    }
    if (dotPhase) *dotPhase = phase;
}

// A solid thin axis-parallel line at 1x (grid, axes, frame) as a plain span.
void ThinSpan(Bitmap& bmp, const RECT& c, const Segment& s, uint32_t rgb)
{
    if (s.y0 == s.y1) {
        int64_t from = s.x0, to = s.excludeEnd ? s.x1 + (s.x1 > s.x0 ? -1 : 1) : s.x1;
        if (s.x0 == s.x1 && s.excludeEnd) return;
        if (from > to) std::swap(from, to);
        if (s.y0 < c.top || s.y0 >= c.bottom) return;
        from = std::max<int64_t>(from, c.left);
        to = std::min<int64_t>(to, c.right - 1);
        uint32_t* row = bmp.Bits() + static_cast<size_t>(s.y0) * static_cast<size_t>(bmp.Stride());
        if (from <= to) std::fill(row + from, row + to + 1, 0xFF000000u | rgb);
    } else {
        int64_t from = s.y0, to = s.excludeEnd ? s.y1 + (s.y1 > s.y0 ? -1 : 1) : s.y1;
        if (from > to) std::swap(from, to);
        if (s.x0 < c.left || s.x0 >= c.right) return;
        from = std::max<int64_t>(from, c.top);
        to = std::min<int64_t>(to, c.bottom - 1);
        for (int64_t y = from; y <= to; ++y)
            bmp.Bits()[static_cast<size_t>(y) * static_cast<size_t>(bmp.Stride()) + static_cast<size_t>(s.x0)] =
                0xFF000000u | rgb;
    }
}

// Both ends in the clip, so every pixel between them is too.
bool Inside(const RECT& c, const Segment& s)
{
    return std::min(s.x0, s.x1) >= c.left && std::max(s.x0, s.x1) < c.right && std::min(s.y0, s.y1) >= c.top &&
           std::max(s.y0, s.y1) < c.bottom;
}

// The curves' many short segments at 1x, solid, thin and inside the clip:
// no pixel needs its own test. Returns the number of pixels drawn.
int64_t ThinInside(Bitmap& bmp, const Segment& s, uint32_t rgb)
{
    uint32_t* const bits = bmp.Bits();
    const size_t stride = static_cast<size_t>(bmp.Stride());
    const uint32_t value = 0xFF000000u | rgb;
    int64_t n = 0;
    Walk(s, [&](int64_t x, int64_t y) {
        bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = value;
        ++n;
    });
    return n;
}

// Any other line at 1x, each pixel a pen stamp with its own test; a dotted
// pen 3 pixels on, 3 off. Returns the pattern's phase after the last pixel.
int StampedThinOrWide(Bitmap& bmp, const RECT& c, const Pen& pen, const Segment& s, int phase, const uint32_t* gapRgb)
{
    Walk(s, [&](int64_t x, int64_t y) {
        if (pen.style != PS_DOT || phase % 6 < 3) Stamp(bmp, c, x, y, pen.width, pen.rgb);
        else if (gapRgb) Stamp(bmp, c, x, y, pen.width, *gapRgb);
        phase = (phase + 1) % 6;
    });
    return phase;
}

}  // namespace

void Line(Bitmap& bmp, const RECT& clip, const Pen& pen, POINT from, POINT to, int* dotPhase, const uint32_t* gapRgb)
{
    const RECT c = Effective(bmp, clip);
    if (c.left >= c.right || c.top >= c.bottom) return;
    Segment s{from.x, from.y, to.x, to.y, true};
    if (!CutFarEnds(c, pen, s)) return;
    if (bmp.Ratio() != 1.0) {
        ScaledLine(bmp, GridOf(bmp), c, pen, s, dotPhase, gapRgb);
        return;
    }
    const bool solidThin = pen.style != PS_DOT && pen.width <= 1;
    if (solidThin && (s.y0 == s.y1 || s.x0 == s.x1)) {
        ThinSpan(bmp, c, s, pen.rgb);
        return;
    }
    int phase = dotPhase ? *dotPhase : 0;
    if (solidThin && s.excludeEnd && Inside(c, s)) phase = static_cast<int>((phase + ThinInside(bmp, s, pen.rgb)) % 6);
    else phase = StampedThinOrWide(bmp, c, pen, s, phase, gapRgb);
    if (dotPhase) *dotPhase = phase;
}

}  // namespace raster
