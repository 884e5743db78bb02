#include <algorithm>

#include "platform/gdi/pixels.h"

namespace raster {

using detail::DeviceClip;
using detail::Effective;
using detail::FillDevice;
using detail::FillPixels;

void FillRect(Bitmap& bmp, const RECT& clip, RECT r, uint32_t rgb)
{
    const RECT c = Effective(bmp, clip);
    if (const Grid g = GridOf(bmp); g.ratio != 1.0) {
        if (c.left >= c.right || c.top >= c.bottom || r.left >= r.right || r.top >= r.bottom) return;
        const RECT d = DeviceClip(bmp, g, c);
        FillDevice(bmp, d, g.Edge(std::max(r.left, c.left)), g.Edge(std::max(r.top, c.top)),
                   g.Edge(std::min(r.right, c.right)), g.Edge(std::min(r.bottom, c.bottom)), rgb);
        return;
    }
    const int left = std::max(r.left, c.left), right = std::min(r.right, c.right);
    const int top = std::max(r.top, c.top), bottom = std::min(r.bottom, c.bottom);
    if (left == 0 && right == bmp.Width() && bmp.Stride() == bmp.Width() && top < bottom) {
        uint32_t* first = bmp.Bits() + static_cast<size_t>(top) * static_cast<size_t>(bmp.Width());
        FillPixels(first, static_cast<size_t>(bottom - top) * static_cast<size_t>(bmp.Width()), 0xFF000000u | rgb);
        return;
    }
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = bmp.Bits() + static_cast<size_t>(y) * static_cast<size_t>(bmp.Stride());
        FillPixels(row + left, static_cast<size_t>(std::max(left, right) - left), 0xFF000000u | rgb);
    }
}

void Rectangle(Bitmap& bmp, const RECT& clip, const Pen* pen, const uint32_t* fill, RECT r)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    // Between a fractional ratio's pen pixels lie device pixels no pen covers:
    // the whole area is filled first and the outline drawn over it.
    // Filling the whole area under a solid outline also makes one run of
    // memory of a rectangle as wide as the bitmap (the chart's background).
    const bool fillAll = pen != nullptr && pen->style != PS_DOT;
    if (fill && fillAll) FillRect(bmp, clip, r, *fill);
    else if (fill) FillRect(bmp, clip, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, *fill);
    if (!pen) return;
    const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    int phase = 0;
    Line(bmp, clip, *pen, {l, t}, {rr, t}, &phase);
    Line(bmp, clip, *pen, {rr, t}, {rr, b}, &phase);
    Line(bmp, clip, *pen, {rr, b}, {l, b}, &phase);
    Line(bmp, clip, *pen, {l, b}, {l, t}, &phase);
}

}  // namespace raster
