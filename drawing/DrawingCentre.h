#pragma once

#include <optional>

#include "platform/Types.h"

// Where a drawing radiates from, in pixels of its picture, while a
// TScopedDrawingCentre lives on the thread; without one, the picture's
// middle. The renderer opens one around its estimate and its drawing for
// --centre; the window program never does.
class TScopedDrawingCentre {
 public:
  explicit TScopedDrawingCentre(TPoint centre);
  ~TScopedDrawingCentre();
  TScopedDrawingCentre(const TScopedDrawingCentre&) = delete;
  TScopedDrawingCentre& operator=(const TScopedDrawingCentre&) = delete;

 private:
  TPoint centre_;
  TScopedDrawingCentre* outer_;
  friend std::optional<TPoint> DrawingCentre();
};

// The centre the innermost scope on this thread gives, if one lives.
std::optional<TPoint> DrawingCentre();
