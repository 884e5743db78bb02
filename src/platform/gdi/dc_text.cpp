// Fonts and text on a device context: faces made real at each ratio, laid out and drawn as GDI does.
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
#include "platform/gdi/stock_font.h"

namespace {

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
    if (it == scaled.end())
        it = scaled.emplace(std::pair{id, ratio}, Realise(Specs()[static_cast<size_t>(id)], ratio)).first;
    return it->second;
}

}  // namespace

// Kept for the whole run (never destroyed, so no order problem at exit).
CFont& StockSystemFont()
{
    static CFont* font = [] {
        auto* f = new CFont;
        f->m_face = FaceId({"", -16, FW_BOLD, false, false, false, false});
        return f;
    }();
    return *font;
}

void RecordDrawnText(std::vector<DrawnText>* log) { g_textLog = log; }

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

BOOL CFont::CreateFont(int height, int, int, int, int weight, int italic, int underline, int strikeOut, int, int, int,
                       int, int pitchAndFamily, const char* faceName)
{
    m_face = FaceId({faceName ? faceName : "", height == 0 ? -12 : std::clamp(height, -512, 512),
                     weight == 0 ? FW_NORMAL : weight, (pitchAndFamily & 3) == FIXED_PITCH, italic != 0, underline != 0,
                     strikeOut != 0});
    return MarkCreated();
}

QFont CFont::Font() const { return m_face >= 0 ? FaceOf(m_face).font : QFont(); }

int CDC::CurrentFace() const { return m_font && m_font->m_face >= 0 ? m_font->m_face : StockSystemFont().m_face; }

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
void DrawLaidOut(QPainter& p, int face, double ratio, const std::string& text, const LaidOutText& laid, COLORREF colour,
                 int x, int y)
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
const Bitmap& OpaqueTextCell(int face, double ratio, const std::string& text, const LaidOutText& laid, COLORREF colour)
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

}  // namespace

SIZE CDC::GetTextExtent(const std::string& text) const { return LayOut(CurrentFace(), text).size; }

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
        const int64_t left = std::max(visLeft, cellLeft),
                      right = std::min({visRight, cellRight, cellLeft + cell.Width()});
        const int64_t top = std::max(visTop, cellTop),
                      bottom = std::min({visBottom, cellBottom, cellTop + cell.Height()});
        for (int64_t row = top; row < bottom && left < right; ++row) {
            const uint32_t* from = cell.Bits() + (row - cellTop) * cell.Width() + (left - cellLeft);
            uint32_t* to = s->Bits() + row * s->Stride() + left;
            std::copy(from, from + (right - left), to);
        }
        return ext.cy;
    }
    if (visLeft >= visRight || visTop >= visBottom) return ext.cy;
    QImage image(reinterpret_cast<uchar*>(s->Bits()), s->Width(), s->Height(), static_cast<qsizetype>(s->Stride()) * 4,
                 QImage::Format_RGB32);
    QPainter p(&image);
    p.setClipRect(QRect(static_cast<int>(visLeft), static_cast<int>(visTop), static_cast<int>(visRight - visLeft),
                        static_cast<int>(visBottom - visTop)));
    DrawLaidOut(p, face, g.ratio, text, laid, m_textColour, static_cast<int>(cellLeft), static_cast<int>(cellTop));
    return ext.cy;
}
