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

} // namespace

void CGraphView::Paint(CDC& dc)
{
    Bitmap picture = RenderBitmap(dc.GetDevicePixelRatio());
    CDC mem(&picture);
    dc.BitBlt(0, 0, m_clientRect.right - m_clientRect.left, m_clientRect.bottom - m_clientRect.top, &mem, 0, 0,
              SRCCOPY);
}

Bitmap CGraphView::RenderBitmap(double ratio)
{
    UpdateLayout();
    const int L = m_clientRect.left, T = m_clientRect.top, R = m_clientRect.right, B = m_clientRect.bottom;
    const int X0 = m_origin.x, Y0 = m_origin.y, XR = m_xAxisEnd.x, YT = m_yAxisEnd.y;

    CDC screen;
    screen.SetDevicePixelRatio(ratio);
    CBitmap bitmap;
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    const bool haveBitmap = bitmap.CreateCompatibleBitmap(&screen, R - L, B - T) != FALSE;
    CBitmap* oldBitmap = haveBitmap ? mem.SelectObject(&bitmap) : nullptr;

    CPen framePen, gridPen, zeroPen, markerPen, seriesPen[kSeriesCount];
    CBrush backBrush;
    framePen.CreatePen(PS_SOLID, 1, m_foreColor);
    backBrush.CreateSolidBrush(m_backColor);
    gridPen.CreatePen(PS_SOLID, 1, RGB(172, 172, 172));
    zeroPen.CreatePen(PS_SOLID, 2, m_foreColor);
    for (int i = 0; i < kSeriesCount; ++i) seriesPen[i].CreatePen(m_seriesPenStyle[i], 1, m_seriesColor[i]);
    markerPen.CreatePen(PS_DOT, 1, RGB(0, 0, 0));

    mem.SetTextColor(m_foreColor);
    mem.SetBkMode(m_backMode);
    CPen* oldPen = mem.SelectObject(&framePen);
    CBrush* oldBrush = mem.SelectObject(&backBrush);
    CFont labelFont;
    if (labelFont.CreateFont(m_labelFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             FIXED_PITCH | FF_ROMAN, nullptr))
        mem.SelectObject(&labelFont);

    mem.Rectangle(L, T, R, B);

    CRgn clip;
    clip.CreateRectRgnIndirect(&m_clientRect);
    mem.SelectClipRgn(&clip);

    mem.MoveTo(m_yAxisEnd);
    mem.LineTo(m_origin);
    mem.MoveTo(m_origin);
    mem.LineTo(m_xAxisEnd);

    auto drawTitle = [&](const char* title, RECT box, unsigned format) {
        if (title[0] == '\0') return;
        CFont* kept = s_titleFont ? mem.SelectObject(s_titleFont) : nullptr;
        mem.SetTextColor(RGB(0, 0, 0));
        mem.DrawText(title, &box, format);
        if (s_titleFont) mem.SelectObject(kept);
    };
    drawTitle(m_yTitle, MakeRect(L + 3, T + 3, R, int64_t{T} + m_labelFontHeight + 6), DT_SINGLELINE);
    drawTitle(m_xTitle, MakeRect(L, T, int64_t{R} - 3, int64_t{B} - 3), DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);

    // NaN ranges count as empty too.
    if (m_xMax - m_xMin > 0) {
        mem.SelectObject(&gridPen);
        WalkTicks(m_yMin, m_yMax, m_yStep, [&](double v, bool labelled) {
            const int py = DataToPixel(m_xMin, v).y;
            mem.MoveTo(X0, py);
            mem.LineTo(XR, py);
            if (!labelled) return;
            std::string text;
            AppendFixed(&text, v, 2);  // as "%4.2f" prints it, without printf
            const SIZE ext = mem.GetTextExtent(text);
            RECT box = MakeRect(L + 4, int64_t{py} - ext.cy / 2 - 2, int64_t{L} + 4 + ext.cx, int64_t{py} + ext.cy / 2 + 2);
            mem.DrawText(text, &box, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
        });
        if (m_yMin < 0 && 0 < m_yMax) {
            const int py = DataToPixel(m_xMin, 0).y;
            mem.SelectObject(&zeroPen);
            mem.MoveTo(X0, py);
            mem.LineTo(XR, py);
            mem.SelectObject(&gridPen);
        }
        WalkTicks(m_xMin, m_xMax, m_xStep, [&](double v, bool labelled) {
            const int px = DataToPixel(v, m_yMin).x;
            mem.MoveTo(px, Y0);
            mem.LineTo(px, YT);
            if (!labelled) return;
            std::string text;
            AppendFixed(&text, v, 2);  // as "%4.2f" prints it, without printf
            const SIZE ext = mem.GetTextExtent(text);
            const int64_t b = std::min<int64_t>(int64_t{B} - 2, int64_t{Y0} + ext.cy + 2);
            RECT box = MakeRect(int64_t{px} - ext.cx / 2 - 2, b - ext.cy, int64_t{px} + ext.cx / 2 + 2, b);
            mem.DrawText(text, &box, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
        });
        if (m_xMin < 0 && 0 < m_xMax) {
            const int px = DataToPixel(0, m_yMin).x;
            mem.SelectObject(&zeroPen);
            mem.MoveTo(px, Y0);
            mem.LineTo(px, YT);
            mem.SelectObject(&gridPen);
        }

        // The points inside the x range; their columns serve every series.
        const PixelMap map = Mapping();
        std::vector<int> inRange;
        if (m_x) {
            inRange.reserve(static_cast<size_t>(std::max(m_pointCount, 0)));
            const double* const x = m_x.get();
            const double xMax = m_xMax;
            for (int j = 0; j < m_pointCount; ++j)
                if (map.xMin <= x[j] && x[j] <= xMax) inRange.push_back(j);
        }
        std::vector<POINT> points(inRange.size());
        for (size_t k = 0; k < inRange.size(); ++k) points[k].x = map.X(m_x[inRange[k]]);
        for (int i = 0; i < kSeriesCount; ++i) {
            if (!m_seriesVisible[i] || !m_y[i] || points.empty()) continue;
            mem.SelectObject(&seriesPen[i]);
            const double* const y = m_y[i].get();
            for (size_t k = 0; k < inRange.size(); ++k) points[k].y = map.Y(y[inRange[k]]);
            mem.MoveTo(points[0]);
            if (!m_showPointMarks) {
                mem.PolylineTo(points.data() + 1, static_cast<int>(points.size()) - 1);
                continue;
            }
            // Each point's cross; the curve goes on from the point itself.
            for (size_t k = 0; k < points.size(); ++k) {
                if (k > 0) mem.LineTo(points[k]);
                DrawCrossMark(mem, points[k].x, points[k].y, 2);
                mem.MoveTo(points[k]);
            }
        }

        if (s_titleFont) mem.SelectObject(s_titleFont);
        int W = 0, H = 0;
        auto hasRow = [&](int i) { return !m_seriesName[i].empty() && m_seriesVisible[i]; };
        for (int i = 0; i < kSeriesCount; ++i) {
            if (!hasRow(i)) continue;
            const SIZE ext = mem.GetTextExtent(m_seriesName[i]);
            if (ext.cx > W) {
                W = ext.cx;
                H = ext.cy;
            }
        }
        if (W != 0) {
            const int64_t x0 = int64_t{R} - W - 55;
            int64_t t = 10;
            for (int i = 0; i < kSeriesCount; ++i) {
                if (!hasRow(i)) continue;
                if (i > 0) t += H + 4;
                mem.SelectObject(&seriesPen[i]);
                mem.MoveTo(tovela::ClampToInt32(x0), tovela::ClampToInt32(t + H / 2));
                mem.LineTo(tovela::ClampToInt32(x0 + 40), tovela::ClampToInt32(t + H / 2));
                mem.SetTextColor(m_seriesColor[i]);
                RECT box = MakeRect(x0 + 45, t, x0 + 45 + W, t + H);
                mem.DrawText(m_seriesName[i], &box, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
            }
        }

        for (int m = 0; m < 2; ++m) {
            if (m_markerLabel[m].empty()) continue;
            if (s_titleFont) mem.SelectObject(s_titleFont);
            mem.SetTextColor(RGB(0, 0, 0));
            const SIZE ext = mem.GetTextExtent(m_markerLabel[m]);
            mem.SelectObject(&markerPen);
            const int x = DataToPixel(m_markerX[m], 0).x;
            mem.MoveTo(x, Y0);
            mem.LineTo(x, tovela::ClampToInt32(int64_t{YT} + ext.cy));
            RECT box = MakeRect(int64_t{x} - ext.cx + 5, YT, int64_t{x} + ext.cx + 5, int64_t{YT} + ext.cy + 5);
            mem.DrawText(m_markerLabel[m], &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        }
    }

    // The picture leaves here; Paint copies it onto the window in one transfer.
    Bitmap picture = std::move(bitmap.m_bitmap);

    mem.SelectStockObject(SYSTEM_FONT);
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    labelFont.DeleteObject();
    if (oldBitmap) mem.SelectObject(oldBitmap);
    mem.SelectClipRgn(nullptr);
    clip.DeleteObject();
    framePen.DeleteObject();
    gridPen.DeleteObject();
    zeroPen.DeleteObject();
    for (CPen& pen : seriesPen) pen.DeleteObject();
    markerPen.DeleteObject();
    backBrush.DeleteObject();
    bitmap.DeleteObject();
    mem.DeleteDC();
    return picture;
}
