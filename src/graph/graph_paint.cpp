#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "calc/calculation.h"
#include "calc/saturate.h"
#include "graph/graph_view.h"

CFont* CGraphView::s_titleFont = nullptr;

CGraphView::CGraphView()
{
    // One heading font for every chart, made with the first and kept to the
    // end of the program: a later chart neither replaces it nor, when it is
    // deleted, takes it away from the charts still shown.
    static CFont titleFont;
    static const BOOL made =
        titleFont.CreateFont(12, 0, 0, 0, FW_HEAVY, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_ROMAN, "ＭＳ ゴシック");
    s_titleFont = made ? &titleFont : nullptr;
}

CGraphView::~CGraphView() { FreeData(); }

void CGraphView::UpdateLayout()
{
    RECT client;
    GetClientRect(&client);
    UpdateLayout(client);
}

void CGraphView::OnPaint()
{
    CPaintDC dc(this);
    Paint(dc);
}

void DrawCrossMark(CDC& dc, int x, int y, int half)
{
    // In 64 bits: a point far off the chart sits at the ends of the int range.
    const int64_t X = x, Y = y, h = half, r = half % 2;
    dc.MoveTo(tovela::ClampToInt32(X - h - r), tovela::ClampToInt32(Y - h - r));
    dc.LineTo(tovela::ClampToInt32(X + h + 1), tovela::ClampToInt32(Y + h + 1));
    dc.MoveTo(tovela::ClampToInt32(X + h + r), tovela::ClampToInt32(Y - h - r));
    dc.LineTo(tovela::ClampToInt32(X - h - 1), tovela::ClampToInt32(Y + h + 1));
}

namespace {

RECT MakeRect(int64_t l, int64_t t, int64_t r, int64_t b)
{
    return {tovela::ClampToInt32(l), tovela::ClampToInt32(t), tovela::ClampToInt32(r), tovela::ClampToInt32(b)};
}

// Calls tick(v, labelled) for each multiple of `step` strictly inside
// (min, max); every second line carries a label. Ranges and steps that would
// give more than kMaxGridLines lines, or a first multiple beyond 32 bits,
// draw no grid.
template <class Tick>
void WalkTicks(double min, double max, double step, Tick&& tick)
{
    if (!(step > 0) || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step)) return;
    if (!((max - min) / step <= kMaxGridLines)) return;
    const double q = min / step;
    if (!tovela::FitsInt32(q)) return;
    int64_t k = static_cast<int32_t>(q);
    if (static_cast<double>(k) * step <= min) ++k;
    double v = static_cast<double>(k) * step;
    bool label = false;
    for (int n = 0; v < max && n <= kMaxGridLines; ++n) {
        tick(v, label);
        label = !label;
        v = v + step;
    }
}

}  // namespace

// The drawing objects of one paint and the memory device context they are
// selected into. The destructor puts back what the context held at first;
// the members' destructors then release the font, the region, the pens, the
// brush and the bitmap, and the device context last.
struct CGraphView::PaintTools {
    // Draws onto `onto` when given, else onto a bitmap of its own.
    PaintTools(const CGraphView& view, double ratio, Bitmap* onto);
    ~PaintTools();
    PaintTools(const PaintTools&) = delete;
    PaintTools& operator=(const PaintTools&) = delete;

    CDC mem;
    CBitmap bitmap;
    CBrush backBrush;
    CPen framePen, gridPen, zeroPen, markerPen, seriesPen[kSeriesCount];
    CRgn clip;
    CFont labelFont;
    CBitmap* oldBitmap = nullptr;
    CPen* oldPen = nullptr;
    CBrush* oldBrush = nullptr;
};

CGraphView::PaintTools::PaintTools(const CGraphView& view, double ratio, Bitmap* onto) : mem(onto)
{
    if (!onto) {
        CDC screen;
        screen.SetDevicePixelRatio(ratio);
        const RECT& client = view.m_clientRect;
        mem.CreateCompatibleDC(&screen);
        if (bitmap.CreateCompatibleBitmap(&screen, client.right - client.left, client.bottom - client.top))
            oldBitmap = mem.SelectObject(&bitmap);
    }

    framePen.CreatePen(PS_SOLID, 1, view.m_foreColor);
    backBrush.CreateSolidBrush(view.m_backColor);
    gridPen.CreatePen(PS_SOLID, 1, RGB(172, 172, 172));
    zeroPen.CreatePen(PS_SOLID, 2, view.m_foreColor);
    for (int i = 0; i < kSeriesCount; ++i) seriesPen[i].CreatePen(view.m_seriesPenStyle[i], 1, view.m_seriesColor[i]);
    markerPen.CreatePen(PS_DOT, 1, RGB(0, 0, 0));

    mem.SetTextColor(view.m_foreColor);
    mem.SetBkMode(view.m_backMode);
    oldPen = mem.SelectObject(&framePen);
    oldBrush = mem.SelectObject(&backBrush);
    if (labelFont.CreateFont(view.m_labelFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_ROMAN, nullptr))
        mem.SelectObject(&labelFont);
}

CGraphView::PaintTools::~PaintTools()
{
    mem.SelectStockObject(SYSTEM_FONT);
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    if (oldBitmap) mem.SelectObject(oldBitmap);
    mem.SelectClipRgn(nullptr);
}

void CGraphView::Paint(CDC& dc)
{
    UpdateLayout();
    const int width = m_clientRect.right - m_clientRect.left, height = m_clientRect.bottom - m_clientRect.top;
    // Straight onto the device's pixels where it gives them: no picture of
    // the chart's size on the way (the largest block of memory at start).
    if (Bitmap device = dc.DirectBlock(0, 0, width, height); device.Width() > 0) {
        PaintTools t(*this, device.Ratio(), &device);
        Draw(t);
        return;
    }
    Bitmap picture = RenderBitmap(dc.GetDevicePixelRatio());
    CDC mem(&picture);
    dc.BitBlt(0, 0, width, height, &mem, 0, 0, SRCCOPY);
}

Bitmap CGraphView::RenderBitmap(double ratio)
{
    UpdateLayout();
    PaintTools t(*this, ratio, nullptr);
    Draw(t);
    // The picture leaves here (Paint may copy it onto the window in one transfer).
    return std::move(t.bitmap.m_bitmap);
}

void CGraphView::Draw(PaintTools& t)
{
    DrawFrameAndTitles(t);
    // NaN ranges count as empty too.
    if (m_xMax - m_xMin > 0) {
        t.mem.SelectObject(&t.gridPen);
        DrawGrid(t, Axis::Y);
        DrawGrid(t, Axis::X);
        DrawCurves(t);
        DrawLegend(t);
        DrawMarkers(t);
    }
}

void CGraphView::DrawFrameAndTitles(PaintTools& t) const
{
    const int L = m_clientRect.left, T = m_clientRect.top, R = m_clientRect.right, B = m_clientRect.bottom;
    t.mem.Rectangle(L, T, R, B);

    t.clip.CreateRectRgnIndirect(&m_clientRect);
    t.mem.SelectClipRgn(&t.clip);

    t.mem.MoveTo(m_yAxisEnd);
    t.mem.LineTo(m_origin);
    t.mem.MoveTo(m_origin);
    t.mem.LineTo(m_xAxisEnd);

    auto drawTitle = [&](const char* title, RECT box, unsigned format) {
        if (title[0] == '\0') return;
        CFont* kept = s_titleFont ? t.mem.SelectObject(s_titleFont) : nullptr;
        t.mem.SetTextColor(RGB(0, 0, 0));
        t.mem.DrawText(title, &box, format);
        if (s_titleFont) t.mem.SelectObject(kept);
    };
    drawTitle(m_yTitle, MakeRect(L + 3, T + 3, R, int64_t{T} + m_labelFontHeight + 6), DT_SINGLELINE);
    drawTitle(m_xTitle, MakeRect(L, T, int64_t{R} - 3, int64_t{B} - 3), DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
}

// The y axis gets horizontal lines with labels at the left edge, the x axis
// vertical ones with labels below the plot; each axis gets its zero line
// when 0 lies strictly inside its range. The grid pen is selected.
void CGraphView::DrawGrid(PaintTools& t, Axis axis) const
{
    const bool vertical = axis == Axis::X;
    const double min = vertical ? m_xMin : m_yMin, max = vertical ? m_xMax : m_yMax;
    const double step = vertical ? m_xStep : m_yStep;
    auto pixel = [&](double v) { return vertical ? DataToPixel(v, m_yMin).x : DataToPixel(m_xMin, v).y; };
    auto line = [&](int p) {
        if (vertical) {
            t.mem.MoveTo(p, m_origin.y);
            t.mem.LineTo(p, m_yAxisEnd.y);
        } else {
            t.mem.MoveTo(m_origin.x, p);
            t.mem.LineTo(m_xAxisEnd.x, p);
        }
    };
    WalkTicks(min, max, step, [&](double v, bool labelled) {
        const int p = pixel(v);
        line(p);
        if (!labelled) return;
        std::string text;
        AppendFixed(&text, v, 2);  // as "%4.2f" prints it, without printf
        const SIZE ext = t.mem.GetTextExtent(text);
        RECT box;
        if (vertical) {
            // Just below the x axis, and never below B - 2.
            const int64_t b = std::min<int64_t>(int64_t{m_clientRect.bottom} - 2, int64_t{m_origin.y} + ext.cy + 2);
            box = MakeRect(int64_t{p} - ext.cx / 2 - 2, b - ext.cy, int64_t{p} + ext.cx / 2 + 2, b);
        } else {
            const int64_t left = int64_t{m_clientRect.left} + 4;
            box = MakeRect(left, int64_t{p} - ext.cy / 2 - 2, left + ext.cx, int64_t{p} + ext.cy / 2 + 2);
        }
        t.mem.DrawText(text, &box, DT_SINGLELINE | (vertical ? DT_CENTER : DT_RIGHT) | DT_BOTTOM);
    });
    if (min < 0 && 0 < max) {
        t.mem.SelectObject(&t.zeroPen);
        line(pixel(0));
        t.mem.SelectObject(&t.gridPen);
    }
}

void CGraphView::DrawCurves(PaintTools& t)
{
    for (int i = 0; i < kSeriesCount; ++i) {
        const std::vector<POINT>& points = m_showPointMarks ? CurvePixels(i) : CurvePath(i);
        if (points.empty()) continue;
        t.mem.SelectObject(&t.seriesPen[i]);
        t.mem.MoveTo(points[0]);
        if (!m_showPointMarks) {
            t.mem.PolylineTo(points.data() + 1, static_cast<int>(points.size()) - 1);
            continue;
        }
        // Each point's cross; the curve goes on from the point itself.
        for (size_t k = 0; k < points.size(); ++k) {
            if (k > 0) t.mem.LineTo(points[k]);
            DrawCrossMark(t.mem, points[k].x, points[k].y, 2);
            t.mem.MoveTo(points[k]);
        }
    }
}

void CGraphView::DrawLegend(PaintTools& t) const
{
    if (s_titleFont) t.mem.SelectObject(s_titleFont);
    int W = 0, H = 0;
    auto hasRow = [&](int i) { return !m_seriesName[i].empty() && m_seriesVisible[i]; };
    for (int i = 0; i < kSeriesCount; ++i) {
        if (!hasRow(i)) continue;
        const SIZE ext = t.mem.GetTextExtent(m_seriesName[i]);
        if (ext.cx > W) {
            W = ext.cx;
            H = ext.cy;
        }
    }
    if (W == 0) return;
    const int64_t x0 = int64_t{m_clientRect.right} - W - 55;
    int64_t top = 10;
    for (int i = 0; i < kSeriesCount; ++i) {
        if (!hasRow(i)) continue;
        if (i > 0) top += H + 4;
        t.mem.SelectObject(&t.seriesPen[i]);
        t.mem.MoveTo(tovela::ClampToInt32(x0), tovela::ClampToInt32(top + H / 2));
        t.mem.LineTo(tovela::ClampToInt32(x0 + 40), tovela::ClampToInt32(top + H / 2));
        t.mem.SetTextColor(m_seriesColor[i]);
        RECT box = MakeRect(x0 + 45, top, x0 + 45 + W, top + H);
        t.mem.DrawText(m_seriesName[i], &box, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    }
}

void CGraphView::DrawMarkers(PaintTools& t) const
{
    const int Y0 = m_origin.y, YT = m_yAxisEnd.y;
    for (int m = 0; m < 2; ++m) {
        if (m_markerLabel[m].empty()) continue;
        if (s_titleFont) t.mem.SelectObject(s_titleFont);
        t.mem.SetTextColor(RGB(0, 0, 0));
        const SIZE ext = t.mem.GetTextExtent(m_markerLabel[m]);
        t.mem.SelectObject(&t.markerPen);
        const int x = DataToPixel(m_markerX[m], 0).x;
        t.mem.MoveTo(x, Y0);
        t.mem.LineTo(x, tovela::ClampToInt32(int64_t{YT} + ext.cy));
        RECT box = MakeRect(int64_t{x} - ext.cx + 5, YT, int64_t{x} + ext.cx + 5, int64_t{YT} + ext.cy + 5);
        t.mem.DrawText(m_markerLabel[m], &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
}
