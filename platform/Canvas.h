#pragma once

#include <functional>
#include <span>

#include "platform/Bitmap.h"
#include "platform/Types.h"

struct TBrush {
  TColor Color = clWhite;
};

struct TPen {
  TColor Color = clBlack;
};

// Paints on a bitmap with the pixel rules of the original graphics engine:
// FillRect with a solid brush, Polygon filled (alternate rule) and outlined by
// a solid one-pixel pen. Any 32-bit coordinates are accepted and clipped.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

  TBrush Brush;
  TPen Pen;
  // Called after every painting operation, when set.
  std::function<void()> OnChange;

  // Right and bottom edges are exclusive; an inverted side is swapped and
  // shifted by one.
  void FillRect(const TRect& rect);
  // Fewer than two points paint nothing.
  void Polygon(std::span<const TPoint> points);

  TBitmap& Bitmap() { return bitmap_; }

 private:
  void Changed() {
    if (OnChange) OnChange();
  }

  TBitmap& bitmap_;
};
