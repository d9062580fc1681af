/*
 * Keeps a per-thread chain of centres: each scope remembers the one it hides and restores it on
 * destruction.
 */
#include "drawing/DrawingCentre.h"

namespace {
thread_local TScopedDrawingCentre* current = nullptr;
}  // namespace

TScopedDrawingCentre::TScopedDrawingCentre(TPoint centre) : centre_(centre), outer_(current) {
  current = this;
}

TScopedDrawingCentre::~TScopedDrawingCentre() { current = outer_; }

std::optional<TPoint> DrawingCentre() {
  if (!current) return std::nullopt;
  return current->centre_;
}
