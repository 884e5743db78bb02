#pragma once
// Drawing objects and device contexts, named as the program's drawing code
// calls them. Lines and rectangles go through our own rasterizer
// (bitmap.h); text is measured and drawn by Qt onto the same pixels.

#include <QFont>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"

class QPainter;

// Drawing objects and memory device contexts alive right now: a paint that
// releases everything it made leaves this unchanged.
int GdiLiveObjectCount();

// Where a DrawText call put its text, for checks that must not depend on
// glyph pixels.
struct DrawnText {
    std::string text;
    RECT box;   // the rectangle passed in
    RECT cell;  // where the text cell landed
    COLORREF colour;
};
// While set, every DrawText appends to `log`; null stops recording.
void RecordDrawnText(std::vector<DrawnText>* log);

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    BOOL DeleteObject();

protected:
    BOOL MarkCreated();

private:
    bool m_live = false;
};

class CPen : public CGdiObject {
public:
    BOOL CreatePen(int style, int width, COLORREF colour);
    raster::Pen m_pen{PS_SOLID, 1, 0};
};

class CBrush : public CGdiObject {
public:
    BOOL CreateSolidBrush(COLORREF colour);
    COLORREF m_colour = 0xFFFFFF;
};

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;
inline constexpr int SHIFTJIS_CHARSET = 128;
inline constexpr int OUT_DEFAULT_PRECIS = 0;
inline constexpr int CLIP_DEFAULT_PRECIS = 0;
inline constexpr int DEFAULT_QUALITY = 0;
inline constexpr int FIXED_PITCH = 1;
inline constexpr int VARIABLE_PITCH = 2;
inline constexpr int FF_ROMAN = 0x10;

class CFont : public CGdiObject {
public:
    // Faces map "ＭＳ ゴシック" -> IPAGothic, "ＭＳ Ｐゴシック" -> IPAPGothic.
    // A positive height is the cell height (ascent + descent) in pixels, a
    // negative one the em height, 0 an em of 12.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, int italic, int underline,
                    int strikeOut, int charSet, int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                    const char* faceName);
    // At one device pixel per pixel; made real only when first asked for
    // or drawn with: the toolkit's loading of a face is the dear part.
    QFont Font() const;
    int m_face = -1;  // what the text caches know this font by
};
// The Qt font for a face name as the program's templates give it.
QFont MapFont(const char* faceName, int pixelHeight, int weight, bool fixedPitch);

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgnIndirect(const RECT* rect);
    RECT m_rect{0, 0, 0, 0};
};

class CDC;
class CBitmap : public CGdiObject {
public:
    // Fails for an empty or absurdly large size. The size is in logical
    // pixels; the bitmap has the device pixels of `dc`'s ratio.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    Bitmap m_bitmap;
};

inline constexpr int SYSTEM_FONT = 13;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;

inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_SINGLELINE = 0x0020;

class CDC {
public:
    CDC();
    // A device context that draws straight onto `target` (a paint target in
    // tests, or a picture to save).
    explicit CDC(Bitmap* target);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Takes over `dc`'s device pixel ratio.
    BOOL CreateCompatibleDC(CDC* dc);
    // Device pixels per logical pixel of what this context stands for: a
    // screen's ratio for a window's paint, 1 unless set.
    double GetDevicePixelRatio() const { return m_ratio; }
    void SetDevicePixelRatio(double ratio);
    BOOL DeleteDC();

    // Each returns what was selected before.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectClipRgn(CRgn* region);
    CGdiObject* SelectStockObject(int index);

    COLORREF SetTextColor(COLORREF colour);
    int SetBkMode(int mode);
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y)
    {
        // A line to where it starts covers nothing (its one point is the end,
        // left out): a curve has many of them where points share a pixel.
        if (x == m_pos.x && y == m_pos.y) return TRUE;
        return DrawLineTo(x, y);
    }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    // A LineTo to each point in turn, with the checks made once.
    BOOL PolylineTo(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    SIZE GetTextExtent(const std::string& text) const;
    int DrawText(const std::string& text, RECT* rect, unsigned format);
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, uint32_t rop);
    // The device pixels a BitBlt of a picture this size to (x, y) would
    // cover, as a bitmap to draw on in place of the picture: where the
    // context paints onto an image or a bitmap pixel for pixel at its ratio,
    // unclipped within the block. Else an empty bitmap.
    Bitmap DirectBlock(int x, int y, int width, int height);

protected:
    // Paint device contexts of a window draw through a painter.
    void AttachPainter(QPainter* painter);

private:
    Bitmap* Surface();
    BOOL DrawLineTo(int x, int y);
    template <class Plot>
    void WalkCurve(const POINT* points, int count, const RECT& clip, Plot&& plot);
    RECT ClipRect();
    int CurrentFace() const;

    bool m_memory = false;
    Bitmap* m_target = nullptr;
    double m_ratio = 1.0;
    QPainter* m_painter = nullptr;
    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    CFont* m_font = nullptr;
    CBitmap* m_bitmap = nullptr;
    bool m_hasClip = false;
    RECT m_clip{0, 0, 0, 0};
    // ClipRect's last answer and what it was worked out from.
    struct ClipCache {
        const Bitmap* surface = nullptr;
        int width = -1, height = -1;
        RECT rect{0, 0, 0, 0};
    } m_clipCache;
    COLORREF m_textColour = 0x000000;
    int m_bkMode = OPAQUE;
    POINT m_pos{0, 0};
    int m_dotPhase = 0;
};
