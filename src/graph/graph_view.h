#pragma once
// The chart control: the data model plus the window it draws into.

#include "graph/graph_model.h"
#include "platform/ui/wnd.h"

class CGraphView : public CStatic, public CGraphModel {
public:
    CGraphView();
    ~CGraphView() override;

    using CGraphModel::UpdateLayout;
    // Layout from the control's current client rectangle.
    void UpdateLayout();

    void OnPaint() override;
    // Lays out and draws the whole chart at `dc`'s device pixel ratio:
    // straight onto its pixels where it gives them (DirectBlock), else
    // through an off-screen bitmap copied onto it in one transfer.
    void Paint(CDC& dc);
    // The chart as an off-screen bitmap for a screen of `ratio` device
    // pixels per pixel (its ratio set to match): the picture to save, and
    // what a paint copies where it cannot draw on the device itself.
    Bitmap RenderBitmap(double ratio);

    // Pressing, moving and releasing the mouse change nothing.
    void OnLButtonDown(UINT flags, POINT p) override { CStatic::OnLButtonDown(flags, p); }
    void OnMouseMove(UINT flags, POINT p) override { CStatic::OnMouseMove(flags, p); }
    void OnLButtonUp(UINT flags, POINT p) override { CStatic::OnLButtonUp(flags, p); }

    std::string GetAccessibleDescription() const override { return Describe(); }

    // Heading font shared by every chart: titles, legend, marker labels.
    // Not owned: it lives to the end of the program; null only when it could
    // not be made.
    static CFont* s_titleFont;

protected:
    void RequestRepaint() override { InvalidateRect(nullptr, TRUE); }

private:
    // The paint in its order, on the drawing objects of one paint.
    struct PaintTools;
    enum class Axis { X, Y };
    void Draw(PaintTools& t);
    void DrawFrameAndTitles(PaintTools& t) const;
    void DrawGrid(PaintTools& t, Axis axis) const;
    void DrawCurves(PaintTools& t);
    void DrawLegend(PaintTools& t) const;
    void DrawMarkers(PaintTools& t) const;
};

// An X of 2 * half + 1 pixels centred on (x, y), with the selected pen.
void DrawCrossMark(CDC& dc, int x, int y, int half);

// Grid lines per axis at most; real charts have about twenty.
inline constexpr int kMaxGridLines = 1000;
