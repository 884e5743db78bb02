// The device context and its objects: pens, brushes, fonts, bitmaps, regions, what is selected, where it clips.
#include <QPainter>
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/stock_font.h"

namespace {

// Counts GDI objects and memory device contexts that are currently created. MarkCreated and
// CreateCompatibleDC raise it, and DeleteObject and DeleteDC lower it, so GdiLiveObjectCount shows
// what was never released.
int g_liveObjects = 0;

// Stock objects: never counted, never deleted.
CPen& StockBlackPen()
{
    static CPen pen;
    return pen;
}
CBrush& StockWhiteBrush()
{
    static CBrush brush;
    return brush;
}
CBitmap& StockBitmap()
{
    // A new memory device context selects this single black pixel, so drawing before any bitmap is
    // selected has a surface to land on.
    static CBitmap* bmp = [] {
        auto* b = new CBitmap;
        b->m_bitmap = Bitmap(1, 1, 0);
        return b;
    }();
    return *bmp;
}

}  // namespace

int GdiLiveObjectCount() { return g_liveObjects; }

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject()
{
    // An object that was never created, or was already deleted, returns FALSE without touching the
    // count, so the destructor's second call cannot decrement it twice.
    if (!m_live) return FALSE;
    m_live = false;
    --g_liveObjects;
    return TRUE;
}

BOOL CGdiObject::MarkCreated()
{
    // Creating an object again while it is live only replaces its description; it is still counted
    // once.
    if (!m_live) {
        m_live = true;
        ++g_liveObjects;
    }
    return TRUE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    // The width is kept within 1..64, so a width of 0 draws 1 pixel wide.
    m_pen = {style, std::clamp(width, 1, 64), RgbFromColorref(colour)};
    return MarkCreated();
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    m_colour = colour;
    return MarkCreated();
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect)
{
    m_rect = *rect;
    return MarkCreated();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    const double ratio = dc ? dc->GetDevicePixelRatio() : 1.0;
    if (width <= 0 || height <= 0) return FALSE;
    const int64_t w = raster::DeviceSize(width, ratio), h = raster::DeviceSize(height, ratio);
    // Sizes are in device pixels. For example, 5000x5000 logical at ratio 2 is 10000x10000, which
    // is 1e8 pixels and above the 2^26 (67108864) limit, so the call fails.
    if (w <= 0 || h <= 0 || w * h > (int64_t{1} << 26)) return FALSE;
    // Like a Windows bitmap, a new one's content is undefined (here: old pixels).
    m_bitmap = Bitmap(static_cast<int>(w), static_cast<int>(h), Bitmap::AnyContent{});
    m_bitmap.SetRatio(ratio);
    return MarkCreated();
}

CDC::CDC() = default;

CDC::CDC(Bitmap* target) : m_target(target), m_ratio(target ? target->Ratio() : 1.0) {}

void CDC::SetDevicePixelRatio(double ratio)
{
    // Ratios outside what any screen has are taken as 1.
    m_ratio = ratio >= 0.25 && ratio <= 16 ? ratio : 1.0;
}

void CDC::AttachPainter(QPainter* painter)
{
    m_painter = painter;
    // Without a paint device the ratio stays as it was.
    if (painter && painter->device()) SetDevicePixelRatio(painter->device()->devicePixelRatio());
}

CDC::~CDC() { DeleteDC(); }

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // A context already in memory mode refuses a second setup and is not counted again.
    if (m_memory) return FALSE;
    m_memory = true;
    m_ratio = dc ? dc->m_ratio : 1.0;
    ++g_liveObjects;
    m_pen = &StockBlackPen();
    m_brush = &StockWhiteBrush();
    m_font = &StockSystemFont();
    m_bitmap = &StockBitmap();
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_memory) return FALSE;
    m_memory = false;
    --g_liveObjects;
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pen)
{
    // Ownership stays with the caller; the previous object comes back so it can be selected again.
    CPen* old = m_pen;
    m_pen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = m_brush;
    m_brush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = m_font;
    m_font = font;
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    CBitmap* old = m_bitmap;
    m_bitmap = bitmap;
    return old;
}

int CDC::SelectClipRgn(CRgn* region)
{
    m_hasClip = region != nullptr;
    if (region) m_clip = region->m_rect;
    // The cache is keyed only on the surface and its size, not on the region, so it must be
    // dropped here.
    m_clipCache = {};
    return 1;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    // Any index other than SYSTEM_FONT selects nothing and returns null.
    if (index != SYSTEM_FONT) return nullptr;
    return SelectObject(&StockSystemFont());
}

COLORREF CDC::SetTextColor(COLORREF colour)
{
    const COLORREF old = m_textColour;
    m_textColour = colour;
    return old;
}

int CDC::SetBkMode(int mode)
{
    const int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

Bitmap* CDC::Surface()
{
    // A target bitmap given at construction takes precedence over the bitmap selected into a
    // memory context.
    if (m_target) return m_target;
    if (m_memory && m_bitmap) return &m_bitmap->m_bitmap;
    return nullptr;
}

RECT CDC::ClipRect()
{
    Bitmap* s = Surface();
    // Asked for on every line: worked out again only when something changed.
    if (s && s == m_clipCache.surface && s->LogicalWidth() == m_clipCache.width &&
        s->LogicalHeight() == m_clipCache.height)
        return m_clipCache.rect;
    // With no surface the clip is 0,0,0,0 and is not cached. For example, a 100x50 bitmap with a
    // region of (10,-5,200,40) clips to (10,0,100,40).
    RECT r{0, 0, s ? s->LogicalWidth() : 0, s ? s->LogicalHeight() : 0};
    if (m_hasClip) {
        r = {std::max(r.left, m_clip.left), std::max(r.top, m_clip.top), std::min(r.right, m_clip.right),
             std::min(r.bottom, m_clip.bottom)};
    }
    if (s) m_clipCache = {s, s->LogicalWidth(), s->LogicalHeight(), r};
    return r;
}
