#pragma once

#include <functional>
#include <string_view>

// Where a drawing writes the random values it chose, one line per step (a
// warp's wedge: "m k n"), while a TScopedDrawingTrace lives on the thread.
class TScopedDrawingTrace {
 public:
  using TSink = std::function<void(std::string_view line)>;
  explicit TScopedDrawingTrace(TSink sink);
  ~TScopedDrawingTrace();
  TScopedDrawingTrace(const TScopedDrawingTrace&) = delete;
  TScopedDrawingTrace& operator=(const TScopedDrawingTrace&) = delete;

 private:
  TSink sink_;
  TScopedDrawingTrace* outer_;
  friend void TraceDrawing(std::string_view line);
  friend bool DrawingTraced();
};

// Whether a trace listens on this thread.
bool DrawingTraced();
// Hands line (with its end of line) to the trace, if one listens.
void TraceDrawing(std::string_view line);
