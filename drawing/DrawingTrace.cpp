/*
 * Keeps a per-thread chain of trace sinks: each scope hides the outer one until destroyed; without
 * any scope, lines are dropped.
 */
#include "drawing/DrawingTrace.h"

#include <utility>

namespace {
thread_local TScopedDrawingTrace* current = nullptr;
}  // namespace

TScopedDrawingTrace::TScopedDrawingTrace(TSink sink) : sink_(std::move(sink)), outer_(current) {
  current = this;
}

TScopedDrawingTrace::~TScopedDrawingTrace() { current = outer_; }

bool DrawingTraced() { return current != nullptr; }

void TraceDrawing(std::string_view line) {
  if (current) current->sink_(line);
}
