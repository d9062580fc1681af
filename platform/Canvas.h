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

// Told what a canvas paints, as it paints it, in its order: the renderer's
// vector output is written from it.
class TCanvasRecorder {
 public:
  virtual ~TCanvasRecorder() = default;
  // The box FillRect filled, cut to the bitmap (right and bottom exclusive;
  // never empty), in the brush's colour.
  virtual void FilledRect(const TRect& box, TColor brush) = 0;
  // A polygon of two points or more, as given, filled in brush (alternate
  // rule) and outlined in pen.
  virtual void PaintedPolygon(std::span<const TPoint> points, TColor brush, TColor pen) = 0;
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
  // Told every painting operation, when set; costs a test per operation
  // when not.
  TCanvasRecorder* Recorder = nullptr;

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
