#pragma once
// The chart as a picture file.

#include <string>

#include "platform/gdi/bitmap.h"

// PNG file bytes of `bitmap`, pixel for pixel (8-bit RGB); "" on failure.
std::string EncodePng(const Bitmap& bitmap);
