/*
 * Paints reference images straight from closed formulas, for comparison with canvas output.
 * Rectangles and polygon interiors are filled row by row through Span, segments get each pixel's
 * minor coordinate from its step count, polygons are filled before their sides are drawn, and
 * PixelDifferences reports mismatches.
 */
#include "tests/support/ReferenceRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using i64 = std::int64_t;
using i128 = __int128;

// C++ division truncates toward zero, so when the remainder is nonzero and the signs differ the
// quotient is lowered by one: -3 / 2 gives -1, floored to -2.
i128 FloorDiv(i128 n, i128 d) {
  const i128 q = n / d;
  return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// Paints the half-open range [xa, xb), clamped to the row in 128 bits before narrowing, so an
// empty or reversed range paints nothing.
void Span(TBitmap& bitmap, int y, i128 xa, i128 xb, TColor color) {
  xa = std::max<i128>(xa, 0);
  xb = std::min<i128>(xb, bitmap.Width());
  for (i128 x = xa; x < xb; ++x) bitmap.ScanLine(y)[static_cast<int>(x)] = TBitmap::ToPixel(color);
}

}  // namespace

void ReferenceFillRect(TBitmap& bitmap, const TRect& rect, TColor color) {
  // An inverted side swaps its ends and shifts both right by one: Left 5 and Right 2 give [3, 6),
  // columns 3 to 5.
  const auto side = [](i64 a, i64 b) { return a <= b ? std::pair{a, b} : std::pair{b + 1, a + 1}; };
  const auto [x0, x1] = side(rect.Left, rect.Right);
  const auto [y0, y1] = side(rect.Top, rect.Bottom);
  for (i64 y = std::max<i64>(y0, 0); y < std::min<i64>(y1, bitmap.Height()); ++y)
    Span(bitmap, static_cast<int>(y), x0, x1, color);
}

// On row y an edge T -> U (T above) begins the interior at the exact ceiling
// of T.x + (y - T.y) * dx / dy; the sorted boundaries are paired.
void ReferenceFill(TBitmap& bitmap, std::span<const TPoint> points, TColor color) {
  const std::size_t n = points.size();
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::vector<i128> xs;
    for (std::size_t i = 0; i < n; ++i) {
      TPoint t = points[(i + n - 1) % n], u = points[i];
      // A horizontal side crosses no row.
      if (t.Y == u.Y) continue;
      if (t.Y > u.Y) std::swap(t, u);
      // Each side covers rows T.Y up to but not including U.Y, so the crossings on a row pair up.
      if (y < t.Y || y >= u.Y) continue;
      const i128 num = i128{y - i64{t.Y}} * (i64{u.X} - t.X);
      // Subtracting floor(-num / d) adds ceil(num / d): with T (0,0), U (3,2) and y 1, num is 3,
      // and the boundary is x = 2.
      xs.push_back(t.X - FloorDiv(-num, i64{u.Y} - t.Y));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted boundaries pair as [enter, leave), which gives the even-odd interior.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) Span(bitmap, y, xs[i], xs[i + 1], color);
  }
}

// Step i of P -> Q (0 <= i < a along the major axis) by the closed formula,
// one pixel for each visible major coordinate.
void ReferenceSegment(TBitmap& bitmap, TPoint P, TPoint Q, TColor color) {
  const i64 dx = i64{Q.X} - P.X, dy = i64{Q.Y} - P.Y;
  if (dx == 0 && dy == 0) return;
  // When |dx| equals |dy|, y is the major axis.
  const bool xMajor = std::abs(dx) > std::abs(dy);
  const i64 dMaj = xMajor ? dx : dy, dMin = xMajor ? dy : dx;
  const i64 pMaj = xMajor ? P.X : P.Y, pMin = xMajor ? P.Y : P.X;
  const int limMaj = xMajor ? bitmap.Width() : bitmap.Height();
  const int limMin = xMajor ? bitmap.Height() : bitmap.Width();
  const i64 sMaj = dMaj > 0 ? 1 : -1, sMin = dMin > 0 ? 1 : (dMin < 0 ? -1 : 0);
  // The bias rounds exact halves toward the lower minor coordinate in both directions: with a 2, b
  // 1 and i 1, the offset is 0 going up and -1 going down.
  const i128 a = std::abs(dMaj), b = std::abs(dMin), bias = sMin < 0 ? 1 : 0;
  // Only visible major coordinates are visited, so the cost follows the bitmap size. Steps outside
  // [0, a) are skipped, which leaves out Q.
  for (int maj = 0; maj < limMaj; ++maj) {
    const i128 i = (maj - pMaj) * sMaj;
    if (i < 0 || i >= a) continue;
    const i128 min = pMin + sMin * FloorDiv(2 * i * b + a - 1 + bias, 2 * a);
    if (min < 0 || min >= limMin) continue;
    const int x = xMajor ? maj : static_cast<int>(min);
    const int y = xMajor ? static_cast<int>(min) : maj;
    bitmap.ScanLine(y)[x] = TBitmap::ToPixel(color);
  }
}

void ReferencePolygon(TBitmap& bitmap, std::span<const TPoint> points, TColor brush, TColor pen) {
  const std::size_t n = points.size();
  if (n < 2) return;
  // The fill goes first so that the pen's sides paint over its edge pixels.
  ReferenceFill(bitmap, points, brush);
  for (std::size_t i = 0; i < n; ++i) ReferenceSegment(bitmap, points[i], points[(i + 1) % n], pen);
}

std::string PixelDifferences(const TBitmap& got, const TBitmap& want) {
  if (got.Width() != want.Width() || got.Height() != want.Height()) return "sizes differ";
  std::ostringstream out;
  int count = 0;
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x)
      if (got.Pixel(x, y) != want.Pixel(x, y)) {
        // Every difference is counted, but only the first eight are listed.
        if (count < 8)
          out << " (" << x << "," << y << ") got " << std::hex << got.Pixel(x, y) << " want "
              << want.Pixel(x, y) << std::dec << ";";
        ++count;
      }
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ:" + out.str();
}
