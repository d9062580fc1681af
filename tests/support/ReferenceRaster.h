#pragma once

#include <span>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Types.h"

// An exact reference of the canvas's pixel rules, slow but direct: every
// boundary and every pen pixel is computed from its formula in 128-bit
// arithmetic, with no stepping and no clipping arithmetic. Its cost grows
// with the bitmap, not with the coordinates, so any 32-bit points are fine.

// FillRect: right and bottom exclusive, an inverted side swapped and shifted.
void ReferenceFillRect(TBitmap& bitmap, const TRect& rect, TColor color);
// The even-odd interior of the closed polygon.
void ReferenceFill(TBitmap& bitmap, std::span<const TPoint> points, TColor color);
// The pen's segment P -> Q without the pixel at Q.
void ReferenceSegment(TBitmap& bitmap, TPoint P, TPoint Q, TColor color);
// Polygon: the interior in the brush, then every side in the pen; fewer than
// two points paint nothing.
void ReferencePolygon(TBitmap& bitmap, std::span<const TPoint> points, TColor brush, TColor pen);

// Empty when both bitmaps are equal, else the count and the first few
// differing pixels.
std::string PixelDifferences(const TBitmap& got, const TBitmap& want);
