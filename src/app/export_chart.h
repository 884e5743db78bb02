#pragma once
// The chart as a picture: exactly the off-screen bitmap its paint makes.

#include <string>

#include "graph/graph_view.h"
#include "platform/gdi/bitmap.h"

// The chart at its control's size, drawn by the same paint as the screen.
Bitmap ChartBitmap(CGraphView& graph);
// PNG file bytes of `bitmap`, pixel for pixel (8-bit RGB); "" on failure.
std::string EncodePng(const Bitmap& bitmap);
