#include <algorithm>
#include <cmath>

#include "platform/gdi/pixels.h"

using raster::detail::FillPixels;

namespace {
// A paint that cannot draw on its device, and every saved picture, makes
// and drops one large off-screen bitmap; handing the last pixel buffer on
// saves fresh pages (and their faults) each time. The program draws on one
// thread only.
std::vector<uint32_t> g_spare;
}  // namespace

Bitmap::Bitmap(int width, int height, uint32_t fill) : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    const size_t n = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (g_spare.capacity() >= n && n > 0) m_pixels.swap(g_spare);
    m_pixels.assign(n, 0xFF000000u | fill);
}

Bitmap::Bitmap(int width, int height, AnyContent) : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    const size_t n = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (g_spare.capacity() >= n && n > 0) m_pixels.swap(g_spare);
    if (m_pixels.size() != n) m_pixels.assign(n, 0xFF000000u);
}

Bitmap::Bitmap(uint32_t* pixels, int width, int height, int stride)
    : m_width(pixels ? std::max(width, 0) : 0), m_height(pixels ? std::max(height, 0) : 0), m_view(pixels),
      m_stride(std::max(stride, m_width))
{}

Bitmap::~Bitmap()
{
    if (m_pixels.capacity() > g_spare.capacity()) g_spare.swap(m_pixels);
}

uint32_t Bitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return Bits()[static_cast<size_t>(y) * static_cast<size_t>(Stride()) + static_cast<size_t>(x)] & 0xFFFFFF;
}

void Bitmap::SetRatio(double ratio)
{
    m_ratio = ratio;
    m_logicalWidth = raster::LogicalSize(m_width, ratio);
    m_logicalHeight = raster::LogicalSize(m_height, ratio);
}

void Bitmap::Fill(uint32_t rgb)
{
    if (!m_view) {
        FillPixels(m_pixels.data(), m_pixels.size(), 0xFF000000u | rgb);
        return;
    }
    for (int y = 0; y < m_height; ++y)
        FillPixels(m_view + static_cast<size_t>(y) * static_cast<size_t>(m_stride), static_cast<size_t>(m_width),
                   0xFF000000u | rgb);
}

namespace raster {

int64_t Grid::FloorFar(double e)
{
    // Logical coordinates stay within 32 bits and ratios within 16: far from
    // the ends of 64 bits.
    return static_cast<int64_t>(std::floor(e));
}

Grid GridOf(const Bitmap& bmp)
{
    if (bmp.Ratio() == 1.0) return {1.0, 1, true};
    const double r = bmp.Ratio() > 0 && std::isfinite(bmp.Ratio()) ? bmp.Ratio() : 1.0;
    const int k = std::max(1, static_cast<int>(std::lround(r)));
    return {r, k, r == k};
}

int LogicalSize(int device, double ratio)
{
    if (!(ratio > 0) || !std::isfinite(ratio) || ratio == 1.0) return device;
    return static_cast<int>(std::lround(device / ratio));
}

int DeviceSize(int logical, double ratio)
{
    if (!(ratio > 0) || !std::isfinite(ratio) || ratio == 1.0) return logical;
    return static_cast<int>(std::lround(logical * ratio));
}

}  // namespace raster
