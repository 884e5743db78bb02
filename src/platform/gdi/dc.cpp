#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/gdi/gdi.h"

namespace {

int g_liveObjects = 0;
std::vector<DrawnText>* g_textLog = nullptr;

// A font as CreateFont describes it. Each description gets one small number
// for good, so that text caches key on it instead of on Qt's font key.
struct FaceSpec {
    std::string face;
    int height;  // GDI's sign: > 0 cell, < 0 em
    int weight;
    bool fixedPitch, italic, underline, strikeOut;
    auto operator<=>(const FaceSpec&) const = default;
};

// A font made real: the Qt font, the height of every text extent and the
// baseline inside that cell.
struct Face {
    QFont font;
    int cell;
    int ascent;
};

std::vector<FaceSpec>& Specs()
{
    static std::vector<FaceSpec> specs;
    return specs;
}

int FaceId(const FaceSpec& spec)
{
    static std::map<FaceSpec, int> ids;
    if (auto it = ids.find(spec); it != ids.end()) return it->second;
    const int id = static_cast<int>(Specs().size());
    Specs().push_back(spec);
    ids.emplace(spec, id);
    return id;
}

// The font at `ratio` device pixels per pixel; its cell and ascent are in
// device pixels.
Face Realise(const FaceSpec& spec, double ratio)
{
    QFont f = MapFont(spec.face.c_str(), 12, spec.weight, spec.fixedPitch);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeOut);
    if (spec.height > 0) {
        // The largest em whose ascent + descent fits the cell; our faces run
        // taller than their em, so a 12-pixel cell holds an 11-pixel em.
        const int cell = std::max(1, static_cast<int>(std::lround(spec.height * ratio)));
        int px = std::min(cell, 1024);
        // At a fractional ratio a rounded-up em would run wider than the
        // text's cell, which is measured at 1x: no more than the 1x em scaled.
        if (ratio != 1.0)
            px = std::min(px, std::max(1, static_cast<int>(std::floor(Realise(spec, 1.0).font.pixelSize() * ratio))));
        for (; px > 1; --px) {
            f.setPixelSize(px);
            if (QFontMetrics(f).height() <= cell) break;
        }
        f.setPixelSize(px);
        return {f, cell, QFontMetrics(f).ascent()};
    }
    f.setPixelSize(std::clamp(static_cast<int>(std::lround(-spec.height * ratio)), 1, 1024));
    const QFontMetrics fm(f);
    return {f, fm.height(), fm.ascent()};
}

const Face& FaceOf(int id, double ratio = 1.0)
{
    static std::vector<Face> faces;  // at 1x, the common case
    if (ratio == 1.0) {
        while (static_cast<int>(faces.size()) <= id) faces.push_back(Realise(Specs()[faces.size()], 1.0));
        return faces[static_cast<size_t>(id)];
    }
    static std::map<std::pair<int, double>, Face> scaled;
    auto it = scaled.find({id, ratio});
    if (it == scaled.end()) it = scaled.emplace(std::pair{id, ratio}, Realise(Specs()[static_cast<size_t>(id)], ratio)).first;
    return it->second;
}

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
// Kept for the whole run (never destroyed, so no order problem at exit).
CFont& StockSystemFont()
{
    static CFont* font = [] {
        auto* f = new CFont;
        f->m_face = FaceId({"", -16, FW_BOLD, false, false, false, false});
        f->m_font = FaceOf(f->m_face).font;
        return f;
    }();
    return *font;
}
CBitmap& StockBitmap()
{
    static CBitmap* bmp = [] {
        auto* b = new CBitmap;
        b->m_bitmap = Bitmap(1, 1, 0);
        return b;
    }();
    return *bmp;
}


} // namespace

int GdiLiveObjectCount() { return g_liveObjects; }

void RecordDrawnText(std::vector<DrawnText>* log) { g_textLog = log; }

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject()
{
    if (!m_live) return FALSE;
    m_live = false;
    --g_liveObjects;
    return TRUE;
}

BOOL CGdiObject::MarkCreated()
{
    if (!m_live) {
        m_live = true;
        ++g_liveObjects;
    }
    return TRUE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    m_pen = {style, std::clamp(width, 1, 64), RgbFromColorref(colour)};
    return MarkCreated();
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    m_colour = colour;
    return MarkCreated();
}

QFont MapFont(const char* faceName, int pixelHeight, int weight, bool fixedPitch)
{
    const std::string face = faceName ? faceName : "";
    QString family;
    if (face == "ＭＳ ゴシック") family = QStringLiteral("IPAGothic");
    else if (face == "ＭＳ Ｐゴシック") family = QStringLiteral("IPAPGothic");
    else if (face.empty()) family = fixedPitch ? QStringLiteral("IPAGothic") : QStringLiteral("IPAPGothic");
    else family = QString::fromStdString(face);
    QFont f(family);
    f.setPixelSize(std::clamp(pixelHeight, 1, 512));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    f.setFixedPitch(fixedPitch);
    f.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::AnyStyle);
    return f;
}

BOOL CFont::CreateFont(int height, int, int, int, int weight, int italic, int underline,
                       int strikeOut, int, int, int, int, int pitchAndFamily, const char* faceName)
{
    m_face = FaceId({faceName ? faceName : "", height == 0 ? -12 : std::clamp(height, -512, 512),
                     weight == 0 ? FW_NORMAL : weight, (pitchAndFamily & 3) == FIXED_PITCH, italic != 0,
                     underline != 0, strikeOut != 0});
    m_font = FaceOf(m_face).font;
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
    if (painter && painter->device()) SetDevicePixelRatio(painter->device()->devicePixelRatio());
}

CDC::~CDC() { DeleteDC(); }

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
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
    m_clipCache = {};
    return 1;
}

CGdiObject* CDC::SelectStockObject(int index)
{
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
    RECT r{0, 0, s ? s->LogicalWidth() : 0, s ? s->LogicalHeight() : 0};
    if (m_hasClip) {
        r = {std::max(r.left, m_clip.left), std::max(r.top, m_clip.top),
             std::min(r.right, m_clip.right), std::min(r.bottom, m_clip.bottom)};
    }
    if (s) m_clipCache = {s, s->LogicalWidth(), s->LogicalHeight(), r};
    return r;
}

int CDC::CurrentFace() const
{
    return m_font && m_font->m_face >= 0 ? m_font->m_face : StockSystemFont().m_face;
}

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
    const size_t stride = static_cast<size_t>(s->Width());
    const uint32_t value = 0xFF000000u | m_pen->m_pen.rgb;
    if (g.pixel == 1) {
        WalkCurve(points, count, ClipRect(), [=](int x, int y) {
            bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = value;
        });
        return TRUE;
    }
    // At a whole ratio each logical pixel is a square of device pixels; the
    // last row and column of a bitmap of odd device size are cut short.
    const int64_t n = g.pixel, width = s->Width(), height = s->Height();
    WalkCurve(points, count, ClipRect(), [=](int x, int y) {
        const int64_t left = x * n, right = std::min(left + n, width), bottom = std::min(y * n + n, height);
        for (int64_t row = y * n; row < bottom; ++row)
            std::fill(bits + row * width + left, bits + row * width + right, value);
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

// A text as GDI lays it out: each glyph advances by its advance at the em
// size rounded to whole pixels, and the extent is the sum of those advances.
// Qt's fractional advances (and its kerning) play no part.
struct LaidOutText {
    SIZE size;
    std::vector<int> x;  // each glyph's left edge from the text's start, in visual order
};

// What shaping chose for a text in a font: the glyph runs, and each glyph as
// (run, index in run) in visual order.
struct ShapedText {
    QList<QGlyphRun> runs;
    std::vector<std::pair<qsizetype, qsizetype>> order;
};

ShapedText Shape(const QFont& font, const QString& text)
{
    QFont f = font;
    f.setKerning(false);
    QTextLayout layout(text, f);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    ShapedText shaped{layout.glyphRuns(), {}};
    std::vector<std::pair<qreal, std::pair<qsizetype, qsizetype>>> at;
    for (qsizetype r = 0; r < shaped.runs.size(); ++r) {
        const QList<QPointF> positions = shaped.runs[r].positions();
        for (qsizetype g = 0; g < positions.size(); ++g) at.push_back({positions[g].x(), {r, g}});
    }
    std::stable_sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    shaped.order.reserve(at.size());
    for (const auto& a : at) shaped.order.push_back(a.second);
    return shaped;
}

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Shaping a text is the dearest part of a paint, and a chart measures the
// same few labels every time: remember layouts per font.
const LaidOutText& LayOut(int face, const std::string& text)
{
    static std::vector<std::unordered_map<std::string, LaidOutText>> known;
    if (static_cast<int>(known.size()) <= face) known.resize(static_cast<size_t>(face) + 1);
    auto& texts = known[static_cast<size_t>(face)];
    if (auto it = texts.find(text); it != texts.end()) return it->second;
    const Face& f = FaceOf(face);
    const ShapedText shaped = Shape(f.font, ToQString(text));
    std::vector<QList<QPointF>> advances;
    for (const QGlyphRun& run : shaped.runs)
        advances.push_back(run.rawFont().advancesForGlyphIndexes(run.glyphIndexes(), QRawFont::UseDesignMetrics));
    LaidOutText laid{{0, f.cell}, {}};
    laid.x.reserve(shaped.order.size());
    int64_t x = 0;
    for (const auto& [r, g] : shaped.order) {
        laid.x.push_back(static_cast<int>(x));
        const double advance = advances[static_cast<size_t>(r)][g].x();
        if (std::isfinite(advance)) x = std::min<int64_t>(x + std::llround(advance), int64_t{1} << 24);
    }
    laid.size.cx = static_cast<int32_t>(x);
    if (texts.size() >= 512) texts.clear();
    return texts.emplace(text, std::move(laid)).first->second;
}

// Draws the glyphs at the laid-out positions, `ratio` device pixels per
// pixel from the cell's top left (x, y) in device pixels, in the font made
// for that ratio.
void DrawLaidOut(QPainter& p, int face, double ratio, const std::string& text, const LaidOutText& laid,
                 COLORREF colour, int x, int y)
{
    const Face& f = FaceOf(face, ratio);
    p.setPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    ShapedText shaped = Shape(f.font, ToQString(text));
    if (shaped.order.size() != laid.x.size()) {
        // Shaped otherwise at this size (never seen): Qt's own positions.
        p.setFont(f.font);
        p.drawText(x, y + f.ascent, ToQString(text));
        return;
    }
    std::vector<QList<QPointF>> positions;
    for (const QGlyphRun& run : shaped.runs) positions.push_back(run.positions());
    for (size_t k = 0; k < shaped.order.size(); ++k) {
        const auto [r, g] = shaped.order[k];
        positions[static_cast<size_t>(r)][g] = QPointF(x + std::round(laid.x[k] * ratio), y + f.ascent);
    }
    for (qsizetype r = 0; r < shaped.runs.size(); ++r) {
        shaped.runs[r].setPositions(positions[static_cast<size_t>(r)]);
        p.drawGlyphRun(QPointF(0, 0), shaped.runs[r]);
    }
}

// The same labels are drawn on every paint; their opaque cells are kept, in
// device pixels, a pixel larger than the cell can come out at any position.
const Bitmap& OpaqueTextCell(int face, double ratio, const std::string& text, const LaidOutText& laid,
                             COLORREF colour)
{
    static std::map<std::tuple<int, double, COLORREF>, std::unordered_map<std::string, Bitmap>> cells;
    auto& known = cells[{face, ratio, colour}];
    if (auto it = known.find(text); it != known.end()) return it->second;
    if (known.size() >= 64) known.clear();
    const SIZE ext = laid.size;
    const int w = ratio == 1.0 ? ext.cx : static_cast<int>(std::ceil(ext.cx * ratio)) + 1;
    const int h = ratio == 1.0 ? ext.cy : static_cast<int>(std::ceil(ext.cy * ratio)) + 1;
    Bitmap cell(std::max(w, 1), std::max(h, 1), 0xFFFFFF);
    {
        QImage image(reinterpret_cast<uchar*>(cell.Bits()), cell.Width(), cell.Height(),
                     static_cast<qsizetype>(cell.Width()) * 4, QImage::Format_RGB32);
        QPainter p(&image);
        DrawLaidOut(p, face, ratio, text, laid, colour, 0, 0);
    }
    return known.emplace(text, std::move(cell)).first->second;
}

} // namespace

SIZE CDC::GetTextExtent(const std::string& text) const
{
    return LayOut(CurrentFace(), text).size;
}

int CDC::DrawText(const std::string& text, RECT* rect, unsigned format)
{
    Bitmap* s = Surface();
    if (!s || !rect || s->Width() == 0 || s->Height() == 0) return 0;
    const int face = CurrentFace();
    const LaidOutText& laid = LayOut(face, text);
    const SIZE ext = laid.size;
    const RECT& r = *rect;
    int64_t x = r.left, y = r.top;
    if (format & DT_RIGHT) x = int64_t{r.right} - ext.cx;
    else if (format & DT_CENTER) x = r.left + (int64_t{r.right} - r.left - ext.cx) / 2;
    if (format & DT_BOTTOM) y = int64_t{r.bottom} - ext.cy;
    else if (format & DT_VCENTER) y = r.top + (int64_t{r.bottom} - r.top - ext.cy) / 2;
    // The text is cut by its rectangle and the clip region.
    const RECT c = ClipRect();
    const RECT vis{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
                   std::min(c.bottom, r.bottom)};
    if (vis.left >= vis.right || vis.top >= vis.bottom) return ext.cy;
    if (x < -(int64_t{1} << 20) || x > (int64_t{1} << 20) || y < -(int64_t{1} << 20) || y > (int64_t{1} << 20))
        return ext.cy;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    if (g_textLog) g_textLog->push_back({text, r, {ix, iy, ix + ext.cx, iy + ext.cy}, m_textColour});
    // Placed in logical pixels, drawn in device pixels: the cell and the
    // visible part land where the grid puts them, the glyphs are Qt's at
    // the device size.
    const raster::Grid g = raster::GridOf(*s);
    const int64_t cellLeft = g.Edge(ix), cellTop = g.Edge(iy);
    const int64_t cellRight = g.Edge(int64_t{ix} + ext.cx), cellBottom = g.Edge(int64_t{iy} + ext.cy);
    const int64_t visLeft = std::max<int64_t>(g.Edge(vis.left), 0), visTop = std::max<int64_t>(g.Edge(vis.top), 0);
    const int64_t visRight = std::min<int64_t>(g.Edge(vis.right), s->Width());
    const int64_t visBottom = std::min<int64_t>(g.Edge(vis.bottom), s->Height());
    if (m_bkMode == OPAQUE) {
        // An opaque text is a picture of its own cell: render it once, copy it.
        const Bitmap& cell = OpaqueTextCell(face, g.ratio, text, laid, m_textColour);
        const int64_t left = std::max(visLeft, cellLeft), right = std::min({visRight, cellRight, cellLeft + cell.Width()});
        const int64_t top = std::max(visTop, cellTop), bottom = std::min({visBottom, cellBottom, cellTop + cell.Height()});
        for (int64_t row = top; row < bottom && left < right; ++row) {
            const uint32_t* from = cell.Bits() + (row - cellTop) * cell.Width() + (left - cellLeft);
            uint32_t* to = s->Bits() + row * s->Width() + left;
            std::copy(from, from + (right - left), to);
        }
        return ext.cy;
    }
    if (visLeft >= visRight || visTop >= visBottom) return ext.cy;
    QImage image(reinterpret_cast<uchar*>(s->Bits()), s->Width(), s->Height(),
                 static_cast<qsizetype>(s->Width()) * 4, QImage::Format_RGB32);
    QPainter p(&image);
    p.setClipRect(QRect(static_cast<int>(visLeft), static_cast<int>(visTop), static_cast<int>(visRight - visLeft),
                        static_cast<int>(visBottom - visTop)));
    DrawLaidOut(p, face, g.ratio, text, laid, m_textColour, static_cast<int>(cellLeft), static_cast<int>(cellTop));
    return ext.cy;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, uint32_t)
{
    Bitmap* src = source ? source->Surface() : nullptr;
    if (!src || width <= 0 || height <= 0) return FALSE;
    // The block in the source's device pixels.
    const raster::Grid gs = raster::GridOf(*src);
    const int64_t fromX = gs.Edge(xSrc), fromY = gs.Edge(ySrc);
    const int64_t fromW = gs.Edge(int64_t{xSrc} + width) - fromX, fromH = gs.Edge(int64_t{ySrc} + height) - fromY;
    if (m_painter) {
        QImage image(reinterpret_cast<const uchar*>(src->Bits()), src->Width(), src->Height(),
                     static_cast<qsizetype>(src->Width()) * 4, QImage::Format_RGB32);
        const QRect block(static_cast<int>(fromX), static_cast<int>(fromY), static_cast<int>(fromW),
                          static_cast<int>(fromH));
        const QTransform t = m_painter->deviceTransform();
        if (t.type() <= QTransform::TxScale && std::abs(t.m11() - gs.ratio) < 1e-9 && std::abs(t.m22() - gs.ratio) < 1e-9) {
            // One bitmap pixel per device pixel: put the block on whole device
            // pixels and copy it, nothing scaled on the way.
            const QPointF at = t.map(QPointF(x, y));
            const QTransform device = QTransform::fromTranslate(std::round(at.x()), std::round(at.y()));
            m_painter->save();
            m_painter->setWorldTransform(device * t.inverted() * m_painter->worldTransform());
            m_painter->drawImage(QPoint(0, 0), image, block);
            m_painter->restore();
        } else {
            // A device of another resolution (a printer, a turned painter).
            image.setDevicePixelRatio(gs.ratio);
            m_painter->drawImage(QRectF(x, y, width, height), image, block);
        }
        return TRUE;
    }
    Bitmap* dst = Surface();
    if (!dst) return FALSE;
    const raster::Grid gd = raster::GridOf(*dst);
    // Cut the block to both bitmaps, then copy whole rows.
    int64_t sx = fromX, sy = fromY, dx = gd.Edge(x), dy = gd.Edge(y), w = fromW, h = fromH;
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min({w, int64_t{src->Width()} - sx, int64_t{dst->Width()} - dx});
    h = std::min({h, int64_t{src->Height()} - sy, int64_t{dst->Height()} - dy});
    if (w <= 0 || h <= 0) return TRUE;
    if (w == src->Width() && w == dst->Width()) {
        // Whole rows of bitmaps of one width: one run of memory.
        std::copy(src->Bits() + sy * w, src->Bits() + (sy + h) * w, dst->Bits() + dy * w);
        return TRUE;
    }
    for (int64_t row = 0; row < h; ++row) {
        const uint32_t* from = src->Bits() + (sy + row) * src->Width() + sx;
        uint32_t* to = dst->Bits() + (dy + row) * dst->Width() + dx;
        std::copy(from, from + w, to);
    }
    return TRUE;
}
