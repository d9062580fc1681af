#pragma once

#include <optional>

#include "drawing/ThreadScope.h"
#include "platform/Types.h"

// Where a drawing radiates from, in pixels of its picture, while a
// TScopedDrawingCentre lives on the thread; without one, the picture's
// middle. The renderer opens one around its estimate and its drawing for
// --centre; the window program never does.
class TScopedDrawingCentre : public TThreadScope<TPoint> {
 public:
  using TThreadScope::TThreadScope;
};

// The centre the innermost scope on this thread gives, if one lives.
inline std::optional<TPoint> DrawingCentre() {
  if (const TPoint* centre = TScopedDrawingCentre::Current()) return *centre;
  return std::nullopt;
}
