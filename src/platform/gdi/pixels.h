#pragma once
// The rasterizer's own helpers, shared by its modules (bitmap, lines, areas):
// not for callers, who go through bitmap.h.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/bitmap.h"

namespace raster::detail {

// White and black repeat one byte: the C library's memset outruns a loop of
// stores by far, and a paint starts with a white bitmap-sized fill.
inline void FillPixels(uint32_t* first, size_t count, uint32_t value)
{
    const unsigned char byte = static_cast<unsigned char>(value);
    if (count >= 64 && value == byte * 0x01010101u) std::memset(first, byte, count * sizeof(uint32_t));
    else std::fill(first, first + count, value);
}
// `rows` rows of `count` pixels from `first` on, `stride` pixels apart: a
// vertical line's or a pen pixel's few columns as plain stores, the width
// decided once, not per row.
inline void FillRows(uint32_t* first, size_t stride, int64_t rows, int64_t count, uint32_t value)
{
    switch (count) {
    case 1:
        for (int64_t y = 0; y < rows; ++y, first += stride) first[0] = value;
        return;
    case 2:
        for (int64_t y = 0; y < rows; ++y, first += stride) first[0] = first[1] = value;
        return;
    case 3:
        for (int64_t y = 0; y < rows; ++y, first += stride) first[0] = first[1] = first[2] = value;
        return;
    default:
        for (int64_t y = 0; y < rows; ++y, first += stride)
            std::fill(first, first + std::max<int64_t>(count, 0), value);
    }
}

// Clip rectangle intersected with the bitmap, in logical pixels.
inline RECT Effective(const Bitmap& bmp, const RECT& clip)
{
    return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, bmp.LogicalWidth()),
            std::min(clip.bottom, bmp.LogicalHeight())};
}

// A logical clip in device pixels: its last column and row keep a whole pen
// pixel, so a frame on the bitmap's edge is as wide as any other line.
inline RECT DeviceClip(const Bitmap& bmp, const Grid& g, const RECT& c)
{
    const int64_t left = std::min(g.Edge(c.left), g.Pen(c.left)), top = std::min(g.Edge(c.top), g.Pen(c.top));
    const int64_t right = std::max(g.Edge(c.right), g.Pen(int64_t{c.right} - 1) + g.pixel);
    const int64_t bottom = std::max(g.Edge(c.bottom), g.Pen(int64_t{c.bottom} - 1) + g.pixel);
    return {static_cast<int32_t>(std::max<int64_t>(left, 0)), static_cast<int32_t>(std::max<int64_t>(top, 0)),
            static_cast<int32_t>(std::min<int64_t>(right, bmp.Width())),
            static_cast<int32_t>(std::min<int64_t>(bottom, bmp.Height()))};
}

// Device pixels [x0, x1) x [y0, y1), cut by the device clip.
inline void FillDevice(Bitmap& bmp, const RECT& d, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb)
{
    x0 = std::max<int64_t>(x0, d.left);
    y0 = std::max<int64_t>(y0, d.top);
    x1 = std::min<int64_t>(x1, d.right);
    y1 = std::min<int64_t>(y1, d.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    if (x0 == 0 && x1 == bmp.Width() && bmp.Stride() == bmp.Width()) {
        FillPixels(bmp.Bits() + static_cast<size_t>(y0) * static_cast<size_t>(x1),
                   static_cast<size_t>(y1 - y0) * static_cast<size_t>(x1), 0xFF000000u | rgb);
        return;
    }
    const size_t stride = static_cast<size_t>(bmp.Stride());
    uint32_t* row = bmp.Bits() + static_cast<size_t>(y0) * stride;
    const uint32_t value = 0xFF000000u | rgb;
    if (x1 - x0 <= 4) {
        FillRows(row + x0, stride, y1 - y0, x1 - x0, value);
        return;
    }
    for (int64_t y = y0; y < y1; ++y, row += stride) FillPixels(row + x0, static_cast<size_t>(x1 - x0), value);
}

// A segment as it is walked: in logical pixels, or in device pixels at a
// fractional ratio. Its end point is left out unless cutting the segment to
// the clip took that end away.
struct Segment {
    int64_t x0, y0, x1, y1;
    bool excludeEnd;
};

// Bresenham from one end of `s` to the other, visit(x, y) at each pixel.
template <class Visit>
void Walk(Segment s, Visit&& visit)
{
    const int64_t dx = std::llabs(s.x1 - s.x0), dy = -std::llabs(s.y1 - s.y0);
    const int sx = s.x0 < s.x1 ? 1 : -1, sy = s.y0 < s.y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (;;) {
        const bool atEnd = s.x0 == s.x1 && s.y0 == s.y1;
        if (atEnd && s.excludeEnd) break;
        visit(s.x0, s.y0);
        if (atEnd) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            s.x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            s.y0 += sy;
        }
    }
}

}  // namespace raster::detail
