#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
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
// Hands the trace one line of the values, "v0 v1 ...", if one listens.
inline void TraceValues(std::initializer_list<std::int32_t> values) {
  std::string line;
  for (const std::int32_t value : values) line += std::to_string(value) + ' ';
  if (line.empty()) line = ' ';
  line.back() = '\n';
  TraceDrawing(line);
}
