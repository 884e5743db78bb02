#pragma once
// One paint of a chart onto a bitmap of its size, as the screen gets it, with
// every text the paint draws recorded.

#include <vector>

#include "graph/graph_view.h"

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
