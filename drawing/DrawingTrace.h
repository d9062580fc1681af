#pragma once

#include <functional>
#include <string_view>

#include "drawing/ThreadScope.h"

// Where a drawing writes the random values it chose, one line per step (a
// warp's wedge: "m k n"), while a TScopedDrawingTrace lives on the thread.
class TScopedDrawingTrace : public TThreadScope<std::function<void(std::string_view line)>> {
 public:
  using TSink = std::function<void(std::string_view line)>;
  using TThreadScope::TThreadScope;
};

// Whether a trace listens on this thread.
inline bool DrawingTraced() { return TScopedDrawingTrace::Current() != nullptr; }
// Hands line (with its end of line) to the trace, if one listens.
inline void TraceDrawing(std::string_view line) {
  if (const auto* sink = TScopedDrawingTrace::Current()) (*sink)(line);
}
