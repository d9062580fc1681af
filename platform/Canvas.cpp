#include "platform/Canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/canvas/EdgeListFill.h"
#include "platform/canvas/MonotoneFill.h"
#include "platform/canvas/OutlinedMonotone.h"
#include "platform/canvas/PenLine.h"
#include "platform/canvas/Pixels.h"
#include "platform/canvas/QuadWalk.h"

// TCanvas::Polygon paints by one of eight routes, picked from the points'
// bounding box, their count, whether the polygon is monotone in y (one edge
// on each side on every row) and whether pen and brush agree. The parts live
// in platform/canvas/, all in this one translation unit so that they inline
// into each other. Every route must paint exactly what the last one paints:
// the even-odd interior in the brush, then each side in the pen without its
// end point. The raster tests and the canvas fuzzer hold each route to an
// exact reference of that rule.
//
//   Route              Taken when                          Why it paints the same
//   Small              inside; on one row, or within two   the pen covers every pixel
//                      by two pixels                       an interior could have
//   TwoRows            four points, pen = brush, inside,   each row's pen pixels form
//                      monotone, on two rows               one run
//   QuadInside         four points, pen = brush, inside,   as OutlinedMonotone
//                      monotone, 3 to kQuadRows rows
//   OutlinedMonotone   pen = brush, inside, monotone       each chain's pen run touches
//                                                          its interior boundary
//   OutlinedMonotone   pen = brush, monotone, not flat,    as above, with the rows and
//   <Clip>             across the border, all points       spans cut to the bitmap
//                      within +-kPenChainReach
//   FillMonotoneInside pen != brush, inside, monotone      the general fill's boundaries,
//   + SegmentInside                                        in 32 bits
//   Fill               inside, not monotone                the general fill; the pen
//   + SegmentInside                                        needs no clipping
//   Fill + Segment     anything else                       the general fill and outline
//
// "Inside" means every point lies in the bitmap; a polygon whose box misses
// the bitmap paints nothing at all.

namespace {

// A polygon inside the bitmap that is flat or within two by two pixels,
// painted; false for any other.
template <class Points>
inline bool Small(const Surface& s, Points p, int minX, int maxX, int minY, int maxY,
                  std::uint32_t pen) {
  if (maxY == minY) {
    // All on one row: there is no interior, and the sides join up from end
    // to end, unless every point is the same.
    if (maxX > minX) FillPixels(s.Row(minY) + minX, maxX - minX + 1, pen);
    return true;
  }
  if (maxX - minX <= 1 && maxY - minY <= 1) {
    // Within two by two pixels every side paints just its start, and an
    // interior pixel there would have to lie at the top end of an edge on the
    // left: a vertex, which the pen paints over.
    const std::size_t n = p.size();
#pragma GCC unroll 8
    for (std::size_t i = 0; i < n; ++i) s.Row(p[i].Y)[p[i].X] = pen;
    return true;
  }
  return false;
}

// Any polygon with every point inside the bitmap.
template <class Points>
inline void PolygonInside(const Surface& s, Points p, int minX, int maxX, int minY, int maxY,
                          std::uint32_t brush, std::uint32_t pen) {
  const std::size_t n = p.size();
  if (Small(s, p, minX, maxX, minY, maxY, pen)) return;
  int top;
  if (!MonotoneTop(p, minY, top)) {
    Fill(s, p, brush);
  } else if (brush == pen) {
    OutlinedMonotone<false>(s, p, top, maxY, pen);
    return;
  } else {
    FillMonotoneInside(s, p, top, minY, maxY, brush);
  }
  for (std::size_t i = 0; i + 1 < n; ++i) SegmentInside(s, p[i], p[i + 1], pen);
  SegmentInside(s, p[n - 1], p[0], pen);
}

// Fill, then outline; p has at least two points.
template <class Points>
inline void Polygon(const Surface& s, Points p, std::uint32_t brush, std::uint32_t pen) {
  const std::size_t n = p.size();
  int minX = p[0].X, maxX = minX, minY = p[0].Y, maxY = minY;
#pragma GCC unroll 8
  for (std::size_t i = 1; i < n; ++i) {
    minX = std::min(minX, p[i].X);
    maxX = std::max(maxX, p[i].X);
    minY = std::min(minY, p[i].Y);
    maxY = std::max(maxY, p[i].Y);
  }
  if (maxX < 0 || maxY < 0 || minX >= s.width || minY >= s.height) return;
  if (minX >= 0 && minY >= 0 && maxX < s.width && maxY < s.height) {
    PolygonInside(s, p, minX, maxX, minY, maxY, brush, pen);
    return;
  }
  int top;
  if (brush == pen && minY < maxY && minX >= -kPenChainReach && maxX <= kPenChainReach &&
      minY >= -kPenChainReach && maxY <= kPenChainReach && MonotoneTop(p, minY, top)) {
    OutlinedMonotone<true>(s, p, top, maxY, pen);
    return;
  }
  Fill(s, p, brush);
  for (std::size_t i = 0; i + 1 < n; ++i) Segment(s, p[i], p[i + 1], pen);
  Segment(s, p[n - 1], p[0], pen);
}

// Any polygon. Triangles and quads get loops of a fixed length.
[[gnu::noinline]] void AnyPolygon(const Surface& s, std::span<const TPoint> points,
                                  std::uint32_t brush, std::uint32_t pen) {
  switch (points.size()) {
    case 0:
    case 1:
      break;
    case 3:
      Polygon(s, points.first<3>(), brush, pen);
      break;
    case 4:
      Polygon(s, points.first<4>(), brush, pen);
      break;
    default:
      Polygon(s, points, brush, pen);
  }
}

// A quad that Quad leaves to the general choice, out of line: inlined, it
// makes TCanvas::Polygon four times as long and every common quad slower.
[[gnu::noinline]] void QuadElsewhere(const Surface& s, std::span<const TPoint, 4> p,
                                     std::uint32_t px) {
  Polygon(s, p, px, px);
}

// Four points, pen and brush alike, the most common polygon. The cheap cases
// are decided here from one bounding box: a monotone quad goes to TwoRows,
// QuadInside or OutlinedMonotone directly, anything else to Polygon. Inlined
// into TCanvas::Polygon, so that a quad costs no call before its walk.
[[gnu::always_inline]] inline void Quad(const Surface& s, const TPoint* q, std::uint32_t px) {
  const std::span<const TPoint, 4> p(q, 4);
  const int x0 = q[0].X, x1 = q[1].X, x2 = q[2].X, x3 = q[3].X;
  const int y0 = q[0].Y, y1 = q[1].Y, y2 = q[2].Y, y3 = q[3].Y;
  const int minX = std::min(std::min(x0, x1), std::min(x2, x3));
  const int maxX = std::max(std::max(x0, x1), std::max(x2, x3));
  // Opposite corners paired: the zigzag test below needs these too.
  const int lo02 = std::min(y0, y2), hi02 = std::max(y0, y2);
  const int lo13 = std::min(y1, y3), hi13 = std::max(y1, y3);
  const int minY = std::min(lo02, lo13);
  const int maxY = std::max(hi02, hi13);
  const int width = static_cast<int>(s.width), height = static_cast<int>(s.height);
  const bool inside = (minX | minY) >= 0 && maxX < width && maxY < height;
  if (!inside && (maxX < 0 || maxY < 0 || minX >= width || minY >= height)) return;
  // A quad is monotone unless the opposite corners 0 and 2 both lie above 1
  // and 3, or 1 and 3 above 0 and 2.
  const bool zigzag = hi02 < lo13 || hi13 < lo02;
  // The first topmost point, as MonotoneTop finds it.
  const auto top = [&] { return y0 == minY ? 0 : (y1 == minY ? 1 : (y2 == minY ? 2 : 3)); };
  if (inside) {
    if (Small(s, p, minX, maxX, minY, maxY, px)) return;
    if (zigzag) {
      PolygonInside(s, p, minX, maxX, minY, maxY, px, px);
    } else if (maxY - minY == 1) {
      TwoRows(s.Row(minY), s.width, q, minY, px);
    } else if (maxY - minY < kQuadRows) {
      QuadInside(s.Row(minY), s.width, q, top(), maxY, px);
    } else {
      OutlinedMonotone<false>(s, p, top(), maxY, px);
    }
    return;
  }
  if (minY == maxY || zigzag || minX < -kPenChainReach || maxX > kPenChainReach ||
      minY < -kPenChainReach || maxY > kPenChainReach) {
    QuadElsewhere(s, p, px);
    return;
  }
  OutlinedMonotone<true>(s, p, top(), maxY, px);
}

// Any polygon but the common quad, which the recorded ones go through too.
[[gnu::noinline]] void OtherPolygon(const Surface& s, std::span<const TPoint> points,
                                    std::uint32_t brush, std::uint32_t pen) {
  if (points.size() == 4 && brush == pen) {
    Quad(s, points.data(), pen);
  } else {
    AnyPolygon(s, points, brush, pen);
  }
}

}  // namespace

void TCanvas::FillRect(const TRect& rect) {
  // An inverted side [b + 1, a + 1) is swapped and shifted by one.
  const auto side = [](i64 a, i64 b, i64& lo, i64& hi) {
    if (a <= b) {
      lo = a;
      hi = b;
    } else {
      lo = b + 1;
      hi = a + 1;
    }
  };
  i64 x0, x1, y0, y1;
  side(rect.Left, rect.Right, x0, x1);
  side(rect.Top, rect.Bottom, y0, y1);
  FillBox(Surface(bitmap_), x0, x1, y0, y1, TBitmap::ToPixel(Brush.Color));
  if (Recorder) [[unlikely]] {
    const i64 w = bitmap_.Width(), h = bitmap_.Height();
    x0 = Clamp(x0, 0, w), x1 = Clamp(x1, 0, w), y0 = Clamp(y0, 0, h), y1 = Clamp(y1, 0, h);
    if (x0 < x1 && y0 < y1)
      Recorder->FilledRect({static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                            static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)},
                           Brush.Color);
  }
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  const Surface surface(bitmap_);
  const std::uint32_t brush = ToPixel(Brush.Color);
  const std::uint32_t pen = Pen.Color == Brush.Color ? brush : ToPixel(Pen.Color);
  if (points.size() == 4 && brush == pen && !Recorder) [[likely]] {
    Quad(surface, points.data(), pen);
  } else {
    OtherPolygon(surface, points, brush, pen);
    if (Recorder && points.size() >= 2) Recorder->PaintedPolygon(points, Brush.Color, Pen.Color);
  }
  Changed();
}
