#include "platform/Bitmap.h"

#include <stdexcept>

TBitmap::TBitmap(int width, int height) : width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
  pixels_.assign(static_cast<std::size_t>(width) * height, ToPixel(clWhite));
}

TColor TBitmap::Pixel(int x, int y) const { return ToColor(ScanLine(y)[x]); }
