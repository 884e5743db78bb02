// Lines, curves, rectangles and block copies on a device context.
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi.h"

POINT CDC::MoveTo(int x, int y)
{
    const POINT old = m_pos;
    m_pos = {x, y};
    m_dotPhase = 0;
    return old;
}

// A curve has more points than columns: most steps go to the same or a
// neighbouring pixel, and such a step draws just its start pixel, with
// `plot` (inside the clip). Longer steps take the general line.
template <class Plot>
void CDC::WalkCurve(const POINT* points, int count, const RECT& clip, Plot&& plot)
{
    // In locals: the pixel stores could otherwise alias them.
    POINT pos = m_pos;
    int phase = m_dotPhase;
    const RECT c = clip;
    for (int k = 0; k < count; ++k) {
        const POINT p = points[k];
        const int64_t dx = int64_t{p.x} - pos.x, dy = int64_t{p.y} - pos.y;
        if (dx == 0 && dy == 0) continue;
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && pos.x >= c.left && pos.x < c.right && pos.y >= c.top &&
            pos.y < c.bottom) {
            plot(pos.x, pos.y);
            // As a LineTo counts it: a sloped step walks a dotted pattern
            // on, an axis-parallel span leaves it.
            if (dx != 0 && dy != 0) phase = (phase + 1) % 6;
            pos = p;
            continue;
        }
        m_pos = pos;
        m_dotPhase = phase;
        DrawLineTo(p.x, p.y);
        pos = m_pos;
        phase = m_dotPhase;
    }
    m_pos = pos;
    m_dotPhase = phase;
}

BOOL CDC::PolylineTo(const POINT* points, int count)
{
    if (!points || count <= 0) return FALSE;
    Bitmap* s = Surface();
    const raster::Grid g = s ? raster::GridOf(*s) : raster::Grid{1.0, 1, false};
    if (s && m_pen && !g.whole && m_pen->m_pen.style != PS_DOT && m_pen->m_pen.width == 1) {
        raster::Polyline(*s, ClipRect(), m_pen->m_pen, m_pos, points, count, &m_dotPhase);
        m_pos = points[count - 1];
        return TRUE;
    }
    if (!g.whole || !m_pen || m_pen->m_pen.style == PS_DOT || m_pen->m_pen.width > 1) {
        for (int k = 0; k < count; ++k) LineTo(points[k]);
        return TRUE;
    }
    uint32_t* const bits = s->Bits();
    const size_t stride = static_cast<size_t>(s->Stride());
    const uint32_t value = 0xFF000000u | m_pen->m_pen.rgb;
    if (g.pixel == 1) {
        WalkCurve(points, count, ClipRect(),
                  [=](int x, int y) { bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = value; });
        return TRUE;
    }
    // At a whole ratio each logical pixel is a square of device pixels; the
    // last row and column of a bitmap of odd device size are cut short.
    const int64_t n = g.pixel, width = s->Width(), height = s->Height();
    WalkCurve(points, count, ClipRect(), [=](int x, int y) {
        const int64_t left = x * n, right = std::min(left + n, width), bottom = std::min(y * n + n, height);
        for (int64_t row = y * n; row < bottom; ++row)
            std::fill(bits + row * static_cast<int64_t>(stride) + left,
                      bits + row * static_cast<int64_t>(stride) + right, value);
    });
    return TRUE;
}

BOOL CDC::DrawLineTo(int x, int y)
{
    Bitmap* s = Surface();
    // The text background colour is never set: white, as a new device context has it.
    static constexpr uint32_t kBackground = 0xFFFFFF;
    if (s && m_pen)
        raster::Line(*s, ClipRect(), m_pen->m_pen, m_pos, {x, y}, &m_dotPhase,
                     m_bkMode == OPAQUE ? &kBackground : nullptr);
    m_pos = {x, y};
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    Bitmap* s = Surface();
    if (!s) return FALSE;
    const uint32_t fill = m_brush ? RgbFromColorref(m_brush->m_colour) : 0xFFFFFF;
    raster::Rectangle(*s, ClipRect(), m_pen ? &m_pen->m_pen : nullptr, &fill, {left, top, right, bottom});
    return TRUE;
}

namespace {

// A block of `src` (device pixels) drawn at (x, y) in the painter's own
// coordinates, `width` x `height` of them.
void DrawBlock(QPainter& painter, const Bitmap& src, const raster::Grid& gs, const QRect& block, int x, int y,
               int width, int height)
{
    QImage image(reinterpret_cast<const uchar*>(src.Bits()), src.Width(), src.Height(),
                 static_cast<qsizetype>(src.Stride()) * 4, QImage::Format_RGB32);
    const QTransform t = painter.deviceTransform();
    if (t.type() <= QTransform::TxScale && std::abs(t.m11() - gs.ratio) < 1e-9 && std::abs(t.m22() - gs.ratio) < 1e-9) {
        // One bitmap pixel per device pixel: put the block on whole device
        // pixels and copy it, nothing scaled on the way.
        const QPointF at = t.map(QPointF(x, y));
        const QTransform device = QTransform::fromTranslate(std::round(at.x()), std::round(at.y()));
        painter.save();
        painter.setWorldTransform(device * t.inverted() * painter.worldTransform());
        painter.drawImage(QPoint(0, 0), image, block);
        painter.restore();
    } else {
        // A device of another resolution (a printer, a turned painter).
        image.setDevicePixelRatio(gs.ratio);
        painter.drawImage(QRectF(x, y, width, height), image, block);
    }
}

// Moves a start below 0 of either bitmap to 0, the other start and the
// length with it.
void CutAtZero(int64_t& a, int64_t& b, int64_t& length)
{
    if (a < 0) {
        b -= a;
        length += a;
        a = 0;
    }
}

// The block cut to both bitmaps, then copied by whole rows.
void CopyBlock(const Bitmap& src, Bitmap& dst, int64_t sx, int64_t sy, int64_t dx, int64_t dy, int64_t w, int64_t h)
{
    CutAtZero(sx, dx, w);
    CutAtZero(sy, dy, h);
    CutAtZero(dx, sx, w);
    CutAtZero(dy, sy, h);
    w = std::min({w, int64_t{src.Width()} - sx, int64_t{dst.Width()} - dx});
    h = std::min({h, int64_t{src.Height()} - sy, int64_t{dst.Height()} - dy});
    if (w <= 0 || h <= 0) return;
    if (w == src.Width() && w == dst.Width() && w == src.Stride() && w == dst.Stride()) {
        // Whole rows of bitmaps of one width: one run of memory.
        std::copy(src.Bits() + sy * w, src.Bits() + (sy + h) * w, dst.Bits() + dy * w);
        return;
    }
    for (int64_t row = 0; row < h; ++row) {
        const uint32_t* from = src.Bits() + (sy + row) * src.Stride() + sx;
        std::copy(from, from + w, dst.Bits() + (dy + row) * dst.Stride() + dx);
    }
}

}  // namespace

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, uint32_t)
{
    Bitmap* src = source ? source->Surface() : nullptr;
    if (!src || width <= 0 || height <= 0) return FALSE;
    // The block in the source's device pixels.
    const raster::Grid gs = raster::GridOf(*src);
    const int64_t fromX = gs.Edge(xSrc), fromY = gs.Edge(ySrc);
    const int64_t fromW = gs.Edge(int64_t{xSrc} + width) - fromX, fromH = gs.Edge(int64_t{ySrc} + height) - fromY;
    if (m_painter) {
        const QRect block(static_cast<int>(fromX), static_cast<int>(fromY), static_cast<int>(fromW),
                          static_cast<int>(fromH));
        DrawBlock(*m_painter, *src, gs, block, x, y, width, height);
        return TRUE;
    }
    Bitmap* dst = Surface();
    if (!dst) return FALSE;
    const raster::Grid gd = raster::GridOf(*dst);
    CopyBlock(*src, *dst, fromX, fromY, gd.Edge(x), gd.Edge(y), fromW, fromH);
    return TRUE;
}

namespace {

// The block of `image` a painter covers in device pixels, when nothing but a
// plain copy of opaque pixels would reach it: no rotation, no scaling but
// the ratio, no clipping inside the block, full opacity, a format the
// rasterizer writes (0xFFRRGGBB) and memory no other image shares.
Bitmap PainterBlock(QPainter& p, double ratio, const QRect& logical, int64_t w, int64_t h)
{
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return {};
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return {};
    if (!image->isDetached() || p.hasClipping() || p.opacity() != 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return {};
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || std::abs(t.m11() - ratio) >= 1e-9 || std::abs(t.m22() - ratio) >= 1e-9)
        return {};
    // Where BitBlt would put the picture: on the nearest whole device pixel.
    const QPointF at = t.map(QPointF(logical.topLeft()));
    const QRect block(static_cast<int>(std::round(at.x())), static_cast<int>(std::round(at.y())), static_cast<int>(w),
                      static_cast<int>(h));
    if (!image->rect().contains(block)) return {};
    if (const QRegion clip = engine->systemClip(); !clip.isEmpty() && !(QRegion(block) - clip).isEmpty()) return {};
    const int stride = static_cast<int>(image->bytesPerLine() / 4);
    auto* first = reinterpret_cast<uint32_t*>(image->bits()) + static_cast<size_t>(block.top()) * stride + block.left();
    Bitmap view(first, block.width(), block.height(), stride);
    view.SetRatio(ratio);
    return view;
}

}  // namespace

Bitmap CDC::DirectBlock(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return {};
    const int64_t w = raster::DeviceSize(width, m_ratio), h = raster::DeviceSize(height, m_ratio);
    if (w <= 0 || h <= 0 || w * h > (int64_t{1} << 26)) return {};
    if (m_painter) return PainterBlock(*m_painter, m_ratio, QRect(x, y, width, height), w, h);
    Bitmap* s = m_target;
    if (!s || m_hasClip || s->Ratio() != m_ratio) return {};
    const raster::Grid g = raster::GridOf(*s);
    const int64_t left = g.Edge(x), top = g.Edge(y);
    if (left < 0 || top < 0 || left + w > s->Width() || top + h > s->Height()) return {};
    Bitmap view(s->Bits() + top * s->Stride() + left, static_cast<int>(w), static_cast<int>(h), s->Stride());
    view.SetRatio(m_ratio);
    return view;
}
