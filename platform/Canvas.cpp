#include "platform/Canvas.h"

#include <algorithm>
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

// Fills count pixels from p; two pixels per store on the long runs.
inline void FillPixels(std::uint32_t* p, i64 count, std::uint32_t px) {
  if (count >= 8) {
    const std::uint64_t pair = (std::uint64_t{px} << 32) | px;
    for (i64 n = count >> 3; n > 0; --n, p += 8) {
      std::memcpy(p, &pair, 8);
      std::memcpy(p + 2, &pair, 8);
      std::memcpy(p + 4, &pair, 8);
      std::memcpy(p + 6, &pair, 8);
    }
    count &= 7;
  }
  for (; count > 0; --count) *p++ = px;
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
  void Fill(std::span<const TPoint> p, std::uint32_t px, Scratch& scratch) const {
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
    const i64 twoA = 2 * a;
    const i64 twoB = 2 * b;
    for (i64 count = i1 - i0 + 1; count > 0; --count) {
      *d = px;
      d += stepMaj;
      r += twoB;
      if (r >= twoA) {
        r -= twoA;
        d += stepMin;
      }
    }
  }

 private:
  static constexpr std::size_t kLocalEdges = 8;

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
  const std::size_t n = points.size();
  if (n >= 2) {
    i64 minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
    for (const TPoint& q : points) {
      minX = std::min<i64>(minX, q.X);
      maxX = std::max<i64>(maxX, q.X);
      minY = std::min<i64>(minY, q.Y);
      maxY = std::max<i64>(maxY, q.Y);
    }
    if (maxX >= 0 && maxY >= 0 && minX < bitmap_.Width() && minY < bitmap_.Height()) {
      static thread_local Scratch scratch;
      const Rasterizer raster(bitmap_);
      raster.Fill(points, TBitmap::ToPixel(Brush.Color), scratch);
      const std::uint32_t pen = TBitmap::ToPixel(Pen.Color);
      for (std::size_t i = 0; i + 1 < n; ++i) raster.Segment(points[i], points[i + 1], pen);
      raster.Segment(points[n - 1], points[0], pen);
    }
  }
  Changed();
}
