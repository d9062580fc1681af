#include "platform/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using i64 = std::int64_t;
using i128 = __int128;

// Floor and ceiling of n / d for d > 0.
template <class T>
constexpr T FloorDiv(T n, T d) {
  const T q = n / d;
  return (n % d < 0) ? q - 1 : q;
}
template <class T>
constexpr T CeilDiv(T n, T d) {
  const T q = n / d;
  return (n % d > 0) ? q + 1 : q;
}

constexpr i64 Clamp(i64 v, i64 lo, i64 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Fills count pixels from p, two pixels per store.
inline void FillPixels(std::uint32_t* p, i64 count, std::uint32_t px) {
  const std::uint64_t pair = (std::uint64_t{px} << 32) | px;
  for (; count >= 8; count -= 8, p += 8) {
    std::memcpy(p, &pair, 8);
    std::memcpy(p + 2, &pair, 8);
    std::memcpy(p + 4, &pair, 8);
    std::memcpy(p + 6, &pair, 8);
  }
  for (; count >= 2; count -= 2, p += 2) std::memcpy(p, &pair, 8);
  if (count > 0) *p = px;
}

// One non-horizontal polygon edge, stepped row by row. On the current row its
// boundary is x + (rem != 0): the exact ceiling of T.x + (y - T.y) * dx / dy.
struct Edge {
  i64 x;
  i64 rem;  // 0 <= rem < dy
  i64 dy;
  i64 qstep;  // floor(dx / dy)
  i64 rstep;  // dx mod dy
  int y0;     // first visible row
  int y1;     // one past the last visible row

  i64 Boundary() const { return x + (rem != 0); }
  void Step() {
    x += qstep;
    rem += rstep;
    if (rem >= dy) {
      rem -= dy;
      ++x;
    }
  }
};

// Work space of the polygons with many edges, kept from call to call.
struct Scratch {
  std::vector<Edge> edges;
  std::vector<Edge*> active;
  std::vector<i64> xs;
};

class Rasterizer {
 public:
  explicit Rasterizer(TBitmap& bitmap)
      : pixels_(bitmap.Height() > 0 ? bitmap.ScanLine(0) : nullptr),
        width_(bitmap.Width()),
        height_(bitmap.Height()) {}

  void Rect(i64 x0, i64 x1, i64 y0, i64 y1, std::uint32_t px) const {
    x0 = Clamp(x0, 0, width_);
    x1 = Clamp(x1, 0, width_);
    y0 = Clamp(y0, 0, height_);
    y1 = Clamp(y1, 0, height_);
    if (x0 >= x1 || y0 >= y1) return;
    if (x0 == 0 && x1 == width_) {
      FillPixels(Row(y0), (y1 - y0) * width_, px);
      return;
    }
    for (i64 y = y0; y < y1; ++y) FillPixels(Row(y) + x0, x1 - x0, px);
  }

  // Even-odd interior of the closed polygon.
  void Fill(std::span<const TPoint> p, std::uint32_t px) const {
    static thread_local Scratch scratch;
    const std::size_t n = p.size();
    Edge local[kLocalEdges];
    Edge* edges = local;
    if (n > kLocalEdges) {
      scratch.edges.resize(n);
      edges = scratch.edges.data();
    }
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const TPoint& a = p[i == 0 ? n - 1 : i - 1];
      const TPoint& b = p[i];
      if (a.Y == b.Y) continue;
      const TPoint& t = a.Y < b.Y ? a : b;
      const TPoint& u = a.Y < b.Y ? b : a;
      const i64 y0 = std::max<i64>(t.Y, 0);
      const i64 y1 = std::min<i64>(u.Y, height_);
      if (y0 >= y1) continue;
      Edge& e = edges[m++];
      const i64 dx = i64{u.X} - t.X;
      e.dy = i64{u.Y} - t.Y;
      e.qstep = FloorDiv(dx, e.dy);
      e.rstep = dx - e.qstep * e.dy;
      e.x = t.X;
      e.rem = 0;
      if (y0 > t.Y) {
        // (y0 - T.y) <= 2^31 and |dx| < 2^32: the product fits.
        const i64 num = (y0 - t.Y) * dx;
        const i64 q = FloorDiv(num, e.dy);
        e.x += q;
        e.rem = num - q * e.dy;
      }
      e.y0 = static_cast<int>(y0);
      e.y1 = static_cast<int>(y1);
    }
    if (m < 2) return;
    if (m == 2) {
      FillTwo(edges[0], edges[1], px);
      return;
    }
    std::sort(edges, edges + m, [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    Scan(edges, m, px, scratch);
  }

  // The pen's segment P -> Q without the pixel at Q.
  void Segment(TPoint P, TPoint Q, std::uint32_t px) const {
    const i64 dx = i64{Q.X} - P.X;
    const i64 dy = i64{Q.Y} - P.Y;
    if (dy == 0) {
      if (P.Y < 0 || P.Y >= height_ || dx == 0) return;
      const i64 x0 = dx > 0 ? P.X : i64{Q.X} + 1;
      const i64 x1 = dx > 0 ? i64{Q.X} : i64{P.X} + 1;
      Rect(x0, x1, P.Y, i64{P.Y} + 1, px);
      return;
    }
    const bool xMajor = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
    const i64 dMaj = xMajor ? dx : dy;
    const i64 dMin = xMajor ? dy : dx;
    const i64 pMaj = xMajor ? P.X : P.Y;
    const i64 pMin = xMajor ? P.Y : P.X;
    const i64 limMaj = xMajor ? width_ : height_;
    const i64 limMin = xMajor ? height_ : width_;
    const i64 sMaj = dMaj > 0 ? 1 : -1;
    const i64 sMin = dMin > 0 ? 1 : (dMin < 0 ? -1 : 0);
    const i64 a = dMaj * sMaj;
    const i64 b = dMin * sMin;
    const i64 bias = sMin < 0 ? 1 : 0;

    // Steps whose major coordinate lies inside.
    i64 i0 = std::max<i64>(0, sMaj > 0 ? -pMaj : pMaj - limMaj + 1);
    i64 i1 = std::min<i64>(a - 1, sMaj > 0 ? limMaj - 1 - pMaj : pMaj);
    if (i0 > i1) return;
    // Minor offsets j (0 <= j <= b) that lie inside.
    const i64 jlo = sMin >= 0 ? -pMin : pMin - limMin + 1;
    const i64 jhi = sMin >= 0 ? limMin - 1 - pMin : pMin;
    if (jhi < 0 || jlo > b) return;
    i64 j = 0;
    i64 r = a - 1 + bias;  // 2*i*b + a - 1 + bias - 2*a*j
    if (i0 > 0 || jlo > 0 || jhi < b) {
      const bool ok = a < (i64{1} << 30) ? ClipSteps<i64>(a, b, bias, jlo, jhi, i0, i1, j, r)
                                         : ClipSteps<i128>(a, b, bias, jlo, jhi, i0, i1, j, r);
      if (!ok) return;
    }
    const i64 maj = pMaj + sMaj * i0;
    const i64 min = pMin + sMin * j;
    std::uint32_t* d = xMajor ? Row(min) + maj : Row(maj) + min;
    const std::ptrdiff_t stepMaj = xMajor ? sMaj : sMaj * width_;
    const std::ptrdiff_t stepMin = xMajor ? sMin * width_ : sMin;
    Walk(d, i1 - i0 + 1, r, 2 * a, 2 * b, stepMaj, stepMin, px);
  }

  // Fill, then outline; p has at least two points.
  template <class Points>
  void Polygon(Points p, std::uint32_t brush, std::uint32_t pen) const {
    const std::size_t n = p.size();
    int minX = p[0].X, maxX = minX, minY = p[0].Y, maxY = minY;
#pragma GCC unroll 8
    for (std::size_t i = 1; i < n; ++i) {
      minX = std::min(minX, p[i].X);
      maxX = std::max(maxX, p[i].X);
      minY = std::min(minY, p[i].Y);
      maxY = std::max(maxY, p[i].Y);
    }
    if (maxX < 0 || maxY < 0 || minX >= width_ || minY >= height_) return;
    if (minX >= 0 && minY >= 0 && maxX < width_ && maxY < height_) {
      PolygonInside(p, minX, maxX, minY, maxY, brush, pen);
      return;
    }
    Fill(p, brush);
    for (std::size_t i = 0; i + 1 < n; ++i) Segment(p[i], p[i + 1], pen);
    Segment(p[n - 1], p[0], pen);
  }

  template <class Points>
  void PolygonInside(Points p, int minX, int maxX, int minY, int maxY, std::uint32_t brush,
                     std::uint32_t pen) const {
    const std::size_t n = p.size();
    if (maxY == minY) {
      // All on one row: no interior; the segments join up from end to end,
      // unless every point is the same.
      if (maxX > minX) FillPixels(Row(minY) + minX, maxX - minX + 1, pen);
      return;
    }
    if (maxX - minX <= 1 && maxY - minY <= 1) {
      // Within two by two pixels every segment paints just its start, and an
      // interior pixel there would have to lie at the top end of an edge on
      // the left: a vertex, which the pen paints over.
#pragma GCC unroll 8
      for (std::size_t i = 0; i < n; ++i) Row(p[i].Y)[p[i].X] = pen;
      return;
    }
    const bool fuse = brush == pen;
    if (!MonotoneInside(p, minY, maxY, brush, fuse)) {
      Fill(p, brush);
    } else if (fuse) {
      // The steep edges are painted already; every vertex lies on the
      // outline.
#pragma GCC unroll 8
      for (std::size_t i = 0; i < n; ++i) {
        const TPoint q = p[i + 1 == n ? 0 : i + 1];
        if (std::abs(q.X - p[i].X) > std::abs(q.Y - p[i].Y)) SegmentInside(p[i], q, pen);
        Row(p[i].Y)[p[i].X] = pen;
      }
      return;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) SegmentInside(p[i], p[i + 1], pen);
    SegmentInside(p[n - 1], p[0], pen);
  }

  // The fast path for a polygon with every point inside the bitmap: 32-bit
  // arithmetic and no clipping. A polygon monotone in y has on every row one
  // active edge on each of its two chains from the top vertex to the bottom;
  // false leaves any other polygon to Fill. With fuse, a steep edge's pen
  // pixel on each of its rows, the nearest to the edge, is painted with the
  // interior: it lies next to or on the boundary, so the row stays one span.
  template <class Points>
  bool MonotoneInside(Points p, int minY, int maxY, std::uint32_t px, bool fuse) const {
    const int n = static_cast<int>(p.size());
    int top = 0;
    while (p[top].Y != minY) ++top;
    bool down = false;
    for (int k = 1, i = top; k <= n; ++k) {
      const int j = i + 1 == n ? 0 : i + 1;
      if (p[j].Y < p[i].Y) {
        down = true;
      } else if (p[j].Y > p[i].Y && down) {
        return false;
      }
      i = j;
    }
    if (minY == maxY) return true;
    ChainEdge a, b;
    int ia = top, ib = top;
    NextChainEdge(p, ia, 1, fuse, a);
    NextChainEdge(p, ib, -1, fuse, b);
    std::uint32_t* row = Row(minY);
    for (int y = minY;;) {
      for (const int end = std::min(a.y1, b.y1); y < end; ++y, row += width_) {
        const int lo = std::min(a.v, b.v);
        const int hi = std::max(a.v + a.wide, b.v + b.wide);
        FillPixels(row + lo, hi - lo, px);
        a.Step();
        b.Step();
      }
      if (y == maxY) return true;
      if (a.y1 == y) NextChainEdge(p, ia, 1, fuse, a);
      if (b.y1 == y) NextChainEdge(p, ib, -1, fuse, b);
    }
  }

  // The pen's segment P -> Q without the pixel at Q, both inside the bitmap.
  void SegmentInside(TPoint P, TPoint Q, std::uint32_t px) const {
    const int dx = Q.X - P.X;
    const int dy = Q.Y - P.Y;
    if ((dx | dy) == 0) return;
    std::uint32_t* d = Row(P.Y) + P.X;
    if (dy == 0) {
      if (dx > 0) FillPixels(d, dx, px);
      if (dx < 0) FillPixels(d + dx + 1, -dx, px);
      return;
    }
    const int adx = dx < 0 ? -dx : dx;
    const int ady = dy < 0 ? -dy : dy;
    const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(width_);
    int a, b, bias;
    std::ptrdiff_t stepMaj, stepMin;
    if (adx > ady) {
      a = adx;
      b = ady;
      bias = dy < 0;
      stepMaj = dx < 0 ? -1 : 1;
      stepMin = dy < 0 ? -w : w;
    } else {
      a = ady;
      b = adx;
      bias = dx < 0;
      stepMaj = dy < 0 ? -w : w;
      stepMin = dx < 0 ? -1 : (dx > 0 ? 1 : 0);
    }
    Walk(d, a, a - 1 + bias, 2 * a, 2 * b, stepMaj, stepMin, px);
  }

 private:
  static constexpr std::size_t kLocalEdges = 8;

  // A chain's edge in 32 bits, stepped row by row: v += q0, and v += q1 when
  // the remainder r (0 <= r < mod) wraps. Either v is the exact ceiling
  // boundary of the interior (wide = 0), or, for a steep edge that paints its
  // pen pixel too, the pen pixel itself (wide = 1), the nearest to the edge
  // with halves to the smaller x.
  struct ChainEdge {
    int v, r, inc, mod, q0, q1, wide, y1;
    void Step() {
      v += q0;
      r += inc;
      if (r >= mod) {
        r -= mod;
        v += q1;
      }
    }
  };

  // The first edge going down from vertex i along dir, skipping horizontal
  // ones, set up on its top row; i becomes its lower end.
  template <class Points>
  static void NextChainEdge(Points p, int& i, int dir, bool fuse, ChainEdge& e) {
    const int n = static_cast<int>(p.size());
    while (true) {
      const int j = dir > 0 ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
      const TPoint u = p[i], v = p[j];
      i = j;
      if (v.Y > u.Y) {
        const int dx = v.X - u.X;
        const int dy = v.Y - u.Y;
        e.v = u.X;
        e.y1 = v.Y;
        if (fuse && std::abs(dx) <= dy) {
          // The pen's step formula from the top end: r = 2*i*b + a - 1 + bias.
          e.mod = 2 * dy;
          e.inc = 2 * std::abs(dx);
          e.r = dy - 1 + (dx < 0);
          e.q0 = 0;
          e.q1 = dx < 0 ? -1 : (dx > 0 ? 1 : 0);
          e.wide = 1;
        } else {
          // r = dy - 1 - (v * dy - exact), exact = T.x * dy + (y - T.y) * dx.
          e.q0 = static_cast<int>(FloorDiv(dx, dy));
          e.inc = dx - e.q0 * dy;
          e.mod = dy;
          e.r = dy - 1;
          e.q1 = 1;
          e.wide = 0;
        }
        return;
      }
    }
  }

  // count pen pixels from d: the major step each time, the minor one when the
  // remainder r (0 <= r < twoA) passes twoA.
  static void Walk(std::uint32_t* d, i64 count, i64 r, i64 twoA, i64 twoB, std::ptrdiff_t stepMaj,
                   std::ptrdiff_t stepMin, std::uint32_t px) {
    for (; count > 0; --count) {
      *d = px;
      d += stepMaj;
      r += twoB;
      if (r >= twoA) {
        r -= twoA;
        d += stepMin;
      }
    }
  }

  std::uint32_t* Row(i64 y) const { return pixels_ + static_cast<std::ptrdiff_t>(y) * width_; }

  // Narrows the steps [i0, i1] to those whose minor offset j_i lies in
  // [jlo, jhi], j_i = floor((2*i*b + a - 1 + bias) / (2*a)), and gives j and
  // the remainder at i0. False when no step is left.
  template <class T>
  static bool ClipSteps(i64 a, i64 b, i64 bias, i64 jlo, i64 jhi, i64& i0, i64& i1, i64& j,
                        i64& r) {
    const T A = a, B = b;
    if (jlo > 0) i0 = std::max<i64>(i0, CeilDiv<T>(2 * A * jlo - A + 1 - bias, 2 * B));
    if (jhi < b) i1 = std::min<i64>(i1, FloorDiv<T>(2 * A * (jhi + 1) - A - bias, 2 * B));
    if (i0 > i1) return false;
    const T t = 2 * T{i0} * B + A - 1 + bias;
    const T q = t / (2 * A);
    j = static_cast<i64>(q);
    r = static_cast<i64>(t - q * 2 * A);
    return true;
  }

  void Span(int y, i64 xa, i64 xb, std::uint32_t px) const {
    xa = Clamp(xa, 0, width_);
    xb = Clamp(xb, 0, width_);
    if (xa < xb) FillPixels(Row(y) + xa, xb - xa, px);
  }

  // Two edges: on every row they share, the span between them.
  void FillTwo(Edge a, Edge b, std::uint32_t px) const {
    const int y0 = std::max(a.y0, b.y0);
    const int y1 = std::min(a.y1, b.y1);
    for (int y = a.y0; y < y0; ++y) a.Step();
    for (int y = b.y0; y < y0; ++y) b.Step();
    for (int y = y0; y < y1; ++y) {
      const i64 xa = a.Boundary();
      const i64 xb = b.Boundary();
      if (xa < xb) {
        Span(y, xa, xb, px);
      } else {
        Span(y, xb, xa, px);
      }
      a.Step();
      b.Step();
    }
  }

  // Edges sorted by their first row: an active list, boundaries paired.
  void Scan(Edge* edges, std::size_t m, std::uint32_t px, Scratch& scratch) const {
    Edge* localActive[kLocalEdges];
    i64 localXs[kLocalEdges];
    Edge** active = localActive;
    i64* xs = localXs;
    if (m > kLocalEdges) {
      scratch.active.resize(m);
      scratch.xs.resize(m);
      active = scratch.active.data();
      xs = scratch.xs.data();
    }
    std::size_t next = 0;
    std::size_t k = 0;
    int y = edges[0].y0;
    while (true) {
      if (k == 0) {
        if (next == m) break;
        y = edges[next].y0;
      }
      while (next < m && edges[next].y0 == y) active[k++] = &edges[next++];
      for (std::size_t i = 0; i < k; ++i) {
        const i64 x = active[i]->Boundary();
        std::size_t s = i;
        for (; s > 0 && xs[s - 1] > x; --s) xs[s] = xs[s - 1];
        xs[s] = x;
      }
      for (std::size_t i = 0; i + 1 < k; i += 2) Span(y, xs[i], xs[i + 1], px);
      ++y;
      std::size_t kept = 0;
      for (std::size_t i = 0; i < k; ++i) {
        Edge* e = active[i];
        if (e->y1 > y) {
          e->Step();
          active[kept++] = e;
        }
      }
      k = kept;
    }
  }

  std::uint32_t* pixels_;
  i64 width_;
  i64 height_;
};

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
  Rasterizer(bitmap_).Rect(x0, x1, y0, y1, TBitmap::ToPixel(Brush.Color));
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  const Rasterizer raster(bitmap_);
  const std::uint32_t brush = TBitmap::ToPixel(Brush.Color);
  const std::uint32_t pen = TBitmap::ToPixel(Pen.Color);
  // The warp's quads and triangles get loops of a fixed length.
  switch (points.size()) {
    case 0:
    case 1:
      break;
    case 3:
      raster.Polygon(points.first<3>(), brush, pen);
      break;
    case 4:
      raster.Polygon(points.first<4>(), brush, pen);
      break;
    default:
      raster.Polygon(points, brush, pen);
  }
  Changed();
}
