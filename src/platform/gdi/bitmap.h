#pragma once
// What a pixel is: 32-bit 0x00RRGGBB (the layout of QImage::Format_RGB32),
// row-major, origin top-left, y growing downward. Lines leave out their end
// point; a rectangle's outline covers columns L..R-1 and rows T..B-1.
//
// A bitmap made for a screen with a device pixel ratio r holds device pixels
// while everything is drawn in logical ones. Areas (fills, text cells) run
// between the device pixels nearest to their logical edges; a pen's pixel is
// round(r) device pixels square, at the end of its logical pixel's area, so
// every 1-pixel line is equally wide. At whole ratios that is exactly every
// pixel enlarged.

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
    // A view of pixels it does not own, rows `stride` pixels apart (another
    // image's block): valid while they are, and a copy refers to them too.
    Bitmap(uint32_t* pixels, int width, int height, int stride);
    ~Bitmap();
    Bitmap(const Bitmap&) = default;
    Bitmap& operator=(const Bitmap&) = default;
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;

    // In device pixels.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Device pixels per logical pixel, 1 unless set.
    double Ratio() const { return m_ratio; }
    void SetRatio(double ratio);
    // The logical size the bitmap stands for.
    int LogicalWidth() const { return m_ratio == 1.0 ? m_width : m_logicalWidth; }
    int LogicalHeight() const { return m_ratio == 1.0 ? m_height : m_logicalHeight; }
    // Row y starts at Bits() + y * Stride().
    uint32_t* Bits() { return m_view ? m_view : m_pixels.data(); }
    const uint32_t* Bits() const { return m_view ? m_view : m_pixels.data(); }
    int Stride() const { return m_view ? m_stride : m_width; }
    // 0x00RRGGBB; outside the bitmap reads 0.
    uint32_t Pixel(int x, int y) const;
    void Fill(uint32_t rgb);

private:
    int m_width = 0;
    int m_height = 0;
    double m_ratio = 1.0;
    int m_logicalWidth = 0, m_logicalHeight = 0;
    std::vector<uint32_t> m_pixels;
    uint32_t* m_view = nullptr;
    int m_stride = 0;
};

// 0x00BBGGRR -> 0x00RRGGBB.
constexpr uint32_t RgbFromColorref(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The rasterizer: every operation is cut by `clip` (exclusive right/bottom).
// Coordinates and clip are logical pixels.
namespace raster {

// Logical to device pixels at a bitmap's ratio.
struct Grid {
    double ratio;
    int pixel;   // device pixels across one logical pen pixel: round(ratio), at least 1
    bool whole;  // ratio == pixel
    // Device pixel where the area from logical coordinate v on starts.
    int64_t Edge(int64_t v) const
    {
        if (whole) return v * pixel;
        const double e = static_cast<double>(v) * ratio + 0.5;
        // floor without the library call: this runs for every span of a paint.
        if (!(e > -0x1p62 && e < 0x1p62)) return FloorFar(e);
        const int64_t t = static_cast<int64_t>(e);
        return t - (static_cast<double>(t) > e ? 1 : 0);
    }
    // First device pixel of the pen pixel at logical v: the pen pixel ends
    // where the logical pixel's area ends, so pixel 0 and the last pixel of
    // a bitmap are drawn whole on its edges.
    int64_t Pen(int64_t v) const { return whole ? v * pixel : Edge(v + 1) - pixel; }

private:
    static int64_t FloorFar(double e);
};
Grid GridOf(const Bitmap& bmp);
// Logical size of a bitmap of `device` pixels at `ratio`, and back.
int LogicalSize(int device, double ratio);
int DeviceSize(int logical, double ratio);

struct Pen {
    int style;  // PS_SOLID or PS_DOT
    int width;  // pixels
    uint32_t rgb;
};

// Draws from `from` toward `to`, leaving out `to`. `dotPhase` carries a
// dotted pen's pattern from one segment to the next; `gapRgb`, when given,
// paints the pattern's gaps (the OPAQUE background mode).
void Line(Bitmap& bmp, const RECT& clip, const Pen& pen, POINT from, POINT to, int* dotPhase,
          const uint32_t* gapRgb = nullptr);
// A Line from `from` to each point in turn, each from the last (a point
// equal to the last draws nothing). The same pixels and pattern as those
// Lines; at a fractional ratio a solid 1-pixel pen's segments inside the
// clip take a walk without a test per pixel (a curve's many short steps).
void Polyline(Bitmap& bmp, const RECT& clip, const Pen& pen, POINT from, const POINT* to, int count, int* dotPhase);
// Outline with the pen on columns L..R-1 and rows T..B-1, inside filled.
void Rectangle(Bitmap& bmp, const RECT& clip, const Pen* pen, const uint32_t* fill, RECT r);
void FillRect(Bitmap& bmp, const RECT& clip, RECT r, uint32_t rgb);

}  // namespace raster
