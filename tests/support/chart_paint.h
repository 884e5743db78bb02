#pragma once
// One paint of a chart onto a bitmap of its size, as the screen gets it, with
// every text the paint draws recorded.

#include <cstdint>
#include <vector>

#include "graph/graph_view.h"

// The chart at the size the tests paint it, and the colours of its frame
// and grid.
constexpr int kW = 640, kH = 422;
constexpr uint32_t kBlack = 0x000000, kGrey = 0xACACAC;

// The bitmap starts in a colour no chart uses, so a pixel the paint leaves
// out shows.
inline Bitmap PaintRecordingTexts(CGraphView& view, int width, int height, std::vector<DrawnText>* texts)
{
    Bitmap out(width, height, 0x123456);
    CDC dc(&out);
    texts->clear();
    RecordDrawnText(texts);
    view.Paint(dc);
    RecordDrawnText(nullptr);
    return out;
}
