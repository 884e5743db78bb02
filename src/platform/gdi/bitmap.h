#pragma once
// What a pixel is: 32-bit 0x00RRGGBB (the layout of QImage::Format_RGB32),
// row-major, origin top-left, y growing downward. Lines leave out their end
// point; a rectangle's outline covers columns L..R-1 and rows T..B-1.

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_types.h"

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, uint32_t fill = 0xFFFFFF);
    // Pixels whose values the caller is about to overwrite anyway: they hold
    // whatever an earlier bitmap left (never uninitialised memory).
    struct AnyContent {};
    Bitmap(int width, int height, AnyContent);
    ~Bitmap();
    Bitmap(const Bitmap&) = default;
    Bitmap& operator=(const Bitmap&) = default;
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint32_t* Bits() { return m_pixels.data(); }
    const uint32_t* Bits() const { return m_pixels.data(); }
    // 0x00RRGGBB; outside the bitmap reads 0.
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t rgb);
    void Fill(uint32_t rgb);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// 0x00BBGGRR -> 0x00RRGGBB.
constexpr uint32_t RgbFromColorref(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The rasterizer: every operation is cut by `clip` (exclusive right/bottom).
namespace raster {

struct Pen {
    int style;      // PS_SOLID or PS_DOT
    int width;      // pixels
    uint32_t rgb;
};

// Draws from `from` toward `to`, leaving out `to`. `dotPhase` carries a
// dotted pen's pattern from one segment to the next; `gapRgb`, when given,
// paints the pattern's gaps (the OPAQUE background mode).
void Line(Bitmap& bmp, const RECT& clip, const Pen& pen, POINT from, POINT to, int* dotPhase,
          const uint32_t* gapRgb = nullptr);
// Outline with the pen on columns L..R-1 and rows T..B-1, inside filled.
void Rectangle(Bitmap& bmp, const RECT& clip, const Pen* pen, const uint32_t* fill, RECT r);
void FillRect(Bitmap& bmp, const RECT& clip, RECT r, uint32_t rgb);

} // namespace raster
