#include "platform/Canvas.h"

// Placeholder: the raster rules are implemented separately.
void TCanvas::FillRect(const TRect&) { Changed(); }
void TCanvas::Polygon(std::span<const TPoint>) { Changed(); }
