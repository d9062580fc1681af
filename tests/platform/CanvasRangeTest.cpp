// Polygons whose edges span the whole 32-bit range.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace {
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
}  // namespace

// The long edge runs from the top of the range to near its bottom with an
// x extent of 2^32 - 1; stepping it to the first row multiplies two numbers
// close to 2^31 and 2^32. It passes left of the bitmap, which lies wholly
// inside the triangle.
TEST(CanvasRangeTest, AnEdgeAcrossTheWholeRangeFillsExactly) {
  TBitmap bitmap(64, 48);
  TCanvas canvas(bitmap);
  canvas.Brush.Color = canvas.Pen.Color = 0x123456;
  const std::array<TPoint, 3> triangle = {TPoint{kMax, kMin}, TPoint{kMin, kMax - 14},
                                          TPoint{kMax, kMax - 14}};
  canvas.Polygon(triangle);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      ASSERT_EQ(bitmap.Pixel(x, y), 0x123456u) << x << "," << y;
}
