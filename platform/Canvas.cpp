#include "platform/Canvas.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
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

// TBitmap::ToPixel in three instructions: 0x00BBGGRR byte-swapped is
// 0xRRGGBB00.
constexpr std::uint32_t ToPixel(TColor c) { return 0xFF000000u | (__builtin_bswap32(c) >> 8); }
static_assert(ToPixel(0x123456) == TBitmap::ToPixel(0x123456));
static_assert(ToPixel(0xFF0000FF) == TBitmap::ToPixel(0xFF0000FF));

constexpr i64 Clamp(i64 v, i64 lo, i64 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Fills count pixels from p, up to four pixels per store; the two stores of
// a short run, and the last one of a long run, may overlap.
[[gnu::always_inline]] inline void FillPixels(std::uint32_t* p, i64 count, std::uint32_t px) {
  using Quad = std::uint32_t __attribute__((vector_size(16)));
  const Quad quad = {px, px, px, px};
  if (count <= 2) {
    if (count > 0) {
      p[0] = px;
      p[count - 1] = px;
    }
  } else if (count <= 4) {
    std::memcpy(p, &quad, 8);
    std::memcpy(p + count - 2, &quad, 8);
  } else if (count <= 8) {
    std::memcpy(p, &quad, 16);
    std::memcpy(p + count - 4, &quad, 16);
  } else {
    std::uint32_t* const last = p + count - 4;
    for (; p + 32 <= last; p += 32) {
      std::memcpy(p, &quad, 16);
      std::memcpy(p + 4, &quad, 16);
      std::memcpy(p + 8, &quad, 16);
      std::memcpy(p + 12, &quad, 16);
      std::memcpy(p + 16, &quad, 16);
      std::memcpy(p + 20, &quad, 16);
      std::memcpy(p + 24, &quad, 16);
      std::memcpy(p + 28, &quad, 16);
    }
    for (; p < last; p += 4) std::memcpy(p, &quad, 16);
    std::memcpy(last, &quad, 16);
  }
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

// A chain's edge in 32 bits: v is the exact ceiling boundary of the
// interior on the current row, r = dy - 1 - (v * dy - exact) with
// exact = T.x * dy + (y - T.y) * dx, 0 <= r < dy.
struct ChainEdge {
  int v, r, inc, dy, q, y1;
  void Step() {
    v += q;
    r += inc;
    if (r >= dy) {
      r -= dy;
      ++v;
    }
  }
};

// The reach of coordinates for which PenChain's 32-bit steps cannot overflow.
constexpr int kPenChainReach = 1 << 14;

// A chain's edge T -> B as the pen draws it, row by row from the top (the
// pixels do not depend on the direction). v steps by q0 (0 when steep), and
// by s more when the remainder r (0 <= r < mod) wraps. A steep edge has one
// pixel a row, v itself: j = floor((2*i*b + a - 1 + bias) / (2*a)) with i
// the row. A flat one has a run a row, and v is where the run ends: the last
// step i of row j is floor((2*a*(j + 1) - a) / (2*dy)).
// The stepping state of a PenChain edge, apart so that a row loop can keep it
// in locals (pixel stores may alias the chain's ints). In Int: int for
// PenChain, std::ptrdiff_t for QuadInside, whose runs then index a row
// without widening.
template <class Int>
struct PenStepOf {
  Int v, r, inc, mod, q0, s;

  // Set up on the top row of the edge u -> w, u.Y < w.Y; true when steep.
  // On a flat edge v is where the top row's run ends.
  [[gnu::always_inline]] bool Start(TPoint u, TPoint w) {
    const Int dx = Int{w.X} - u.X;
    const Int dy = Int{w.Y} - u.Y;
    const Int adx = dx < 0 ? -dx : dx;
    s = dx < 0 ? -1 : 1;  // unused when dx = 0: inc is 0, r never wraps
    mod = 2 * dy;
    if (adx <= dy) {
      inc = 2 * adx;
      r = dy - 1 + (dx < 0);
      q0 = 0;
      v = u.X;
      return true;
    }
    // adx = k * mod + rem; 2 * adx = (2 * k + carry) * mod + inc.
    const Int k = adx / mod;
    const Int rem = adx - k * mod;
    const Int carry = 2 * rem >= mod;
    q0 = s * (2 * k + carry);
    inc = 2 * rem - carry * mod;
    r = rem;
    v = u.X + s * k;
    return false;
  }

  // The run on the next row inside the edge.
  template <bool Steep>
  [[gnu::always_inline]] void RunOf(Int& l, Int& h) {
    if constexpr (Steep) {
      r += inc;
      if (r >= mod) {
        r -= mod;
        v += s;
      }
      l = h = v;
    } else {
      const Int from = v + s;
      v += q0;
      r += inc;
      if (r >= mod) {
        r -= mod;
        v += s;
      }
      l = std::min(from, v);
      h = std::max(from, v);
    }
  }
};

using PenStep = PenStepOf<int>;

struct PenChain : PenStep {
  int i;  // the vertex at the lower end of the current edge
  int bx, y1;
  int tx, ty, adx, dy;  // the edge's top end and extent
  bool steep;

  // The state on row y of the edge (ty <= y < y1), computed directly.
  void SetRow(int y) {
    const i64 j = y - ty;
    const i64 t = steep ? 2 * j * adx + dy - 1 + (s < 0) : 2 * adx * (j + 1) - adx;
    const i64 k = t / mod;
    r = static_cast<int>(t - k * mod);
    v = tx + s * static_cast<int>(k);
  }

  void Run(int& l, int& h) { steep ? RunOf<true>(l, h) : RunOf<false>(l, h); }
  // Widens [l, h] by the run on the bottom row, which ends at B.
  void Last(int& l, int& h) const {
    const int from = steep ? bx : v + s;
    l = std::min(l, std::min(from, bx));
    h = std::max(h, std::max(from, bx));
  }
  // From vertex i along Dir over the level segments to the next edge going
  // down, widening [l, h] by these vertices and the new edge's first run.
  template <int Dir, class Points>
  void Next(Points p, int& l, int& h) {
    const int n = static_cast<int>(p.size());
    while (true) {
      const TPoint u = p[i];
      l = std::min(l, u.X);
      h = std::max(h, u.X);
      i = Dir > 0 ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
      const TPoint w = p[i];
      if (w.Y == u.Y) continue;
      dy = w.Y - u.Y;
      adx = std::abs(w.X - u.X);
      tx = u.X;
      ty = u.Y;
      bx = w.X;
      y1 = w.Y;
      steep = Start(u, w);
      if (!steep) {
        l = std::min(l, v);
        h = std::max(h, v);
      }
      return;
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
  // An empty bitmap's row 0 is its data(), null or not: never read.
  explicit Rasterizer(TBitmap& bitmap)
      : pixels_(bitmap.ScanLine(0)),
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
        // (y0 - T.y) <= 2^31 and |dx| < 2^32: the product fits; q * dy may
        // pass -2^63 by up to dy, so the remainder is taken in 128 bits.
        const i64 num = (y0 - t.Y) * dx;
        const i64 q = FloorDiv(num, e.dy);
        e.x += q;
        e.rem = static_cast<i64>(i128{num} - i128{q} * e.dy);
      }
      e.y0 = static_cast<int>(y0);
      e.y1 = static_cast<int>(y1);
    }
    if (m < 2) return;
    if (m == 2) {
      FillTwo(edges[0], edges[1], px);
      return;
    }
    const auto byTop = [](const Edge& a, const Edge& b) { return a.y0 < b.y0; };
    if (edges == local) {
      // A few edges: insertion sort (std::sort here also trips GCC's bounds
      // warning at -O3, which cannot see that m <= kLocalEdges).
      for (std::size_t i = 1; i < m; ++i)
        for (std::size_t j = i; j > 0 && byTop(edges[j], edges[j - 1]); --j)
          std::swap(edges[j], edges[j - 1]);
    } else {
      std::sort(edges, edges + m, byTop);
    }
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

  // Four points, pen and brush alike (every polygon of the warp). The cheap
  // cases are decided here from one bounding box; a monotone quad goes to
  // QuadInside or OutlinedMonotone directly, anything else to Polygon. Out of
  // line, so that TCanvas::Polygon stays a short call.
  [[gnu::always_inline]] void Quad(const TPoint* q, std::uint32_t px) const {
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
    const int width = static_cast<int>(width_), height = static_cast<int>(height_);
    const bool inside = (minX | minY) >= 0 && maxX < width && maxY < height;
    if (!inside && (maxX < 0 || maxY < 0 || minX >= width || minY >= height)) return;
    // Monotone unless the opposite corners 0, 2 both lie above 1 and 3, or
    // 1, 3 above 0 and 2.
    const bool zigzag = hi02 < lo13 || hi13 < lo02;
    // The first topmost point, as MonotoneTop finds it.
    const auto top = [&] { return y0 == minY ? 0 : (y1 == minY ? 1 : (y2 == minY ? 2 : 3)); };
    if (inside) {
      if (Small(p, minX, maxX, minY, maxY, px)) return;
      if (zigzag) {
        PolygonInside(p, minX, maxX, minY, maxY, px, px);
      } else if (maxY - minY == 1) {
        TwoRows(Row(minY), width_, q, minY, px);
      } else if (maxY - minY < kQuadRows) {
        QuadInside(Row(minY), width_, q, top(), maxY, px);
      } else {
        OutlinedMonotone<false>(p, top(), maxY, px);
      }
      return;
    }
    if (minY == maxY || zigzag || minX < -kPenChainReach || maxX > kPenChainReach ||
        minY < -kPenChainReach || maxY > kPenChainReach) {
      Polygon(p, px, px);
      return;
    }
    OutlinedMonotone<true>(p, top(), maxY, px);
  }

  // A monotone quad inside the bitmap on two rows, pen and brush alike. An
  // edge from T on the top row to B below paints T.x + s * i for the steps
  // i <= |dx| / 2 there and the rest below (PenChain's formula for one row),
  // so each row is painted from the leftmost of its points and its edges'
  // split points to the rightmost.
  [[gnu::noinline]] static void TwoRows(std::uint32_t* row, std::ptrdiff_t width, const TPoint* q,
                                        int y, std::uint32_t px) {
    int tl = std::numeric_limits<int>::max(), th = std::numeric_limits<int>::min();
    int bl = tl, bh = th;
    for (int i = 0; i < 4; ++i) {
      const TPoint u = q[i], w = q[(i + 1) & 3];
      const bool up = u.Y == y;
      if (up) {
        tl = std::min(tl, u.X);
        th = std::max(th, u.X);
      } else {
        bl = std::min(bl, u.X);
        bh = std::max(bh, u.X);
      }
      if (u.Y == w.Y) continue;
      const TPoint t = up ? u : w, b = up ? w : u;
      const int dx = b.X - t.X, s = dx < 0 ? -1 : 1, m = t.X + s * ((dx < 0 ? -dx : dx) / 2);
      tl = std::min(tl, m);
      th = std::max(th, m);
      if (dx != 0) {
        bl = std::min(bl, m + s);
        bh = std::max(bh, m + s);
      }
    }
    FillPixels(row + tl, th - tl + 1, px);
    FillPixels(row + width + bl, bh - bl + 1, px);
  }

  // The most rows of a quad that QuadInside takes.
  static constexpr int kQuadRows = 256;

  // A monotone quad inside the bitmap, pen and brush alike, top its first
  // topmost point: the pixels of OutlinedMonotone, with less set-up. The
  // side forward from top down to a bottommost point records its run of pen
  // pixels on every row; the side backward then paints each row from the
  // leftmost pixel of both runs to the rightmost. row is the top row.
  static void QuadInside(std::uint32_t* row, std::ptrdiff_t width, const TPoint* q, int top, int maxY,
                         std::uint32_t px) {
    switch (top) {
      case 0:
        return QuadInsideFrom<0>(row, width, q, maxY, px);
      case 1:
        return QuadInsideFrom<1>(row, width, q, maxY, px);
      case 2:
        return QuadInsideFrom<2>(row, width, q, maxY, px);
      default:
        return QuadInsideFrom<3>(row, width, q, maxY, px);
    }
  }

  // One copy for each first topmost corner, so that the order of the
  // corners is known when compiled.
  template <int Top>
  [[gnu::noinline]] static void QuadInsideFrom(std::uint32_t* row, std::ptrdiff_t width, const TPoint* q,
                                               int maxY, std::uint32_t px) {
    const TPoint a = q[Top], b = q[(Top + 1) & 3], c = q[(Top + 2) & 3], d = q[(Top + 3) & 3];
    // Monotone: the sides meet at c, or at b or d when c lies higher.
    if (c.Y == maxY) {
      QuadSides<3, 3>({a, b, c}, {a, d, c}, row, width, px);
    } else if (b.Y == maxY) {
      QuadSides<2, 4>({a, b}, {a, d, c, b}, row, width, px);
    } else {
      QuadSides<4, 2>({a, b, c, d}, {a, d}, row, width, px);
    }
  }

  // Everything here and in QuadSide is inlined, the emit lambdas too: the
  // compiler's own budget would leave some of it out of line in some of the
  // copies above, at a third more instructions.
  template <std::size_t N, std::size_t M>
  [[gnu::always_inline]] static void QuadSides(const std::array<TPoint, N>& forward,
                                               const std::array<TPoint, M>& backward, std::uint32_t* row,
                                               std::ptrdiff_t width, std::uint32_t px) {
    int lo[kQuadRows], hi[kQuadRows];
    QuadSide(forward, [&](int k, std::ptrdiff_t l, std::ptrdiff_t h) __attribute__((always_inline)) {
      lo[k] = static_cast<int>(l);
      hi[k] = static_cast<int>(h);
    });
    // The rows come in order, once each.
    QuadSide(backward, [&](int k, std::ptrdiff_t l, std::ptrdiff_t h) __attribute__((always_inline)) {
      l = std::min<std::ptrdiff_t>(l, lo[k]);
      h = std::max<std::ptrdiff_t>(h, hi[k]);
      if (l > h) __builtin_unreachable();  // both runs have a pixel at least
      FillPixels(row + l, h - l + 1, px);
      row += width;
    });
  }

  // A side of a monotone quad, its points going down (or level) from the
  // top to a bottommost one: emit(k, l, h) gets the run [l, h] of its pen
  // pixels on every row top.Y + k, once each, in order.
  template <std::size_t N, class Emit>
  [[gnu::always_inline]] static void QuadSide(const std::array<TPoint, N>& side, Emit emit) {
    const int y0 = side[0].Y;
    std::ptrdiff_t l = side[0].X, h = l;  // the run on the current row so far
#pragma GCC unroll 4
    for (std::size_t i = 0; i + 1 < N; ++i) SideEdge(side[i], side[i + 1], y0, l, h, emit);
    emit(side[N - 1].Y - y0, l, h);
  }

  // The edge u -> w of a side, going down or level, after the rows above
  // u.Y: its first row joins the run so far [l, h], which it hands on; its
  // last row starts the next one.
  template <class Emit>
  [[gnu::always_inline]] static void SideEdge(TPoint u, TPoint w, int y0, std::ptrdiff_t& l, std::ptrdiff_t& h,
                                              Emit& emit) {
    if (w.Y == u.Y) {
      l = std::min<std::ptrdiff_t>(l, w.X);
      h = std::max<std::ptrdiff_t>(h, w.X);
      return;
    }
    const int k0 = u.Y - y0, k1 = w.Y - y0;
    PenStepOf<std::ptrdiff_t> e;
    std::ptrdiff_t a, b;
    if (e.Start(u, w)) {
      emit(k0, l, h);
      for (int k = k0 + 1; k < k1; ++k) {
        e.RunOf<true>(a, b);
        emit(k, a, b);
      }
      l = h = w.X;
    } else {
      emit(k0, std::min(l, e.v), std::max(h, e.v));
      for (int k = k0 + 1; k < k1; ++k) {
        e.RunOf<false>(a, b);
        emit(k, a, b);
      }
      l = std::min<std::ptrdiff_t>(e.v + e.s, w.X);
      h = std::max<std::ptrdiff_t>(e.v + e.s, w.X);
    }
  }

  // Any polygon. The warp's quads and triangles get loops of a fixed length.
  [[gnu::noinline]] void Any(std::span<const TPoint> points, std::uint32_t brush,
                             std::uint32_t pen) const {
    switch (points.size()) {
      case 0:
      case 1:
        break;
      case 3:
        Polygon(points.first<3>(), brush, pen);
        break;
      case 4:
        Polygon(points.first<4>(), brush, pen);
        break;
      default:
        Polygon(points, brush, pen);
    }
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
    int top;
    if (brush == pen && minY < maxY && minX >= -kPenChainReach && maxX <= kPenChainReach &&
        minY >= -kPenChainReach && maxY <= kPenChainReach && MonotoneTop(p, minY, top)) {
      OutlinedMonotone<true>(p, top, maxY, pen);
      return;
    }
    Fill(p, brush);
    for (std::size_t i = 0; i + 1 < n; ++i) Segment(p[i], p[i + 1], pen);
    Segment(p[n - 1], p[0], pen);
  }

  // A polygon inside the bitmap that is flat or within two by two pixels,
  // painted; false for any other.
  template <class Points>
  bool Small(Points p, int minX, int maxX, int minY, int maxY, std::uint32_t pen) const {
    if (maxY == minY) {
      // All on one row: no interior; the segments join up from end to end,
      // unless every point is the same.
      if (maxX > minX) FillPixels(Row(minY) + minX, maxX - minX + 1, pen);
      return true;
    }
    if (maxX - minX <= 1 && maxY - minY <= 1) {
      // Within two by two pixels every segment paints just its start, and an
      // interior pixel there would have to lie at the top end of an edge on
      // the left: a vertex, which the pen paints over.
      const std::size_t n = p.size();
#pragma GCC unroll 8
      for (std::size_t i = 0; i < n; ++i) Row(p[i].Y)[p[i].X] = pen;
      return true;
    }
    return false;
  }

  template <class Points>
  void PolygonInside(Points p, int minX, int maxX, int minY, int maxY, std::uint32_t brush,
                     std::uint32_t pen) const {
    const std::size_t n = p.size();
    if (Small(p, minX, maxX, minY, maxY, pen)) return;
    int top;
    if (!MonotoneTop(p, minY, top)) {
      Fill(p, brush);
    } else if (brush == pen) {
      OutlinedMonotone<false>(p, top, maxY, pen);
      return;
    } else {
      FillMonotoneInside(p, top, minY, maxY, brush);
    }
    for (std::size_t i = 0; i + 1 < n; ++i) SegmentInside(p[i], p[i + 1], pen);
    SegmentInside(p[n - 1], p[0], pen);
  }

  // Whether the polygon is monotone in y: from its first topmost vertex top
  // the points go down (or level) to the bottom, then up (or level) back.
  // Then it has on every row one active edge on each of its two chains from
  // the top to the bottom.
  template <class Points>
  static bool MonotoneTop(Points p, int minY, int& top) {
    const int n = static_cast<int>(p.size());
    top = 0;
    while (p[top].Y != minY) ++top;
    bool down = false;
#pragma GCC unroll 8
    for (int k = 1, i = top; k <= n; ++k) {
      const int j = i + 1 == n ? 0 : i + 1;
      if (p[j].Y < p[i].Y) {
        down = true;
      } else if (p[j].Y > p[i].Y && down) {
        return false;
      }
      i = j;
    }
    return true;
  }

  // The interior of a monotone polygon inside the bitmap, in 32 bits.
  template <class Points>
  void FillMonotoneInside(Points p, int top, int minY, int maxY, std::uint32_t px) const {
    ChainEdge a, b;
    int ia = top, ib = top;
    NextChainEdge(p, ia, 1, a);
    NextChainEdge(p, ib, -1, b);
    std::uint32_t* row = Row(minY);
    for (int y = minY;;) {
      for (const int end = std::min(a.y1, b.y1); y < end; ++y, row += width_) {
        const int lo = std::min(a.v, b.v);
        const int hi = std::max(a.v, b.v);
        FillPixels(row + lo, hi - lo, px);
        a.Step();
        b.Step();
      }
      if (y == maxY) return;
      if (a.y1 == y) NextChainEdge(p, ia, 1, a);
      if (b.y1 == y) NextChainEdge(p, ib, -1, b);
    }
  }

  // A monotone polygon whose pen and brush agree, interior and outline in one
  // pass, one span a row. On each row each chain's pen pixels form one run
  // that touches that chain's interior boundary, so the row's pixels are all
  // from the leftmost run pixel to the rightmost one. With Clip, points may
  // lie outside the bitmap, within +-kPenChainReach: the rows above it are
  // jumped over, the ones below it left out and the spans cut to it.
  template <bool Clip, class Points>
  void OutlinedMonotone(Points p, int top, int maxY, std::uint32_t px) const {
    constexpr int kNone = std::numeric_limits<int>::max();
    const int n = static_cast<int>(p.size());
    const auto paint = [&](int y, int lo, int hi) {
      if constexpr (Clip) {
        if (y < 0) return;
        lo = std::max(lo, 0);
        hi = std::min(hi, static_cast<int>(width_) - 1);
        if (lo > hi) return;
      }
      FillPixels(Row(y) + lo, hi - lo + 1, px);
    };
    PenChain a{}, b{};
    int la = kNone, ha = -kNone, lb = kNone, hb = -kNone;
    a.i = b.i = top;
    a.Next<1>(p, la, ha);
    b.Next<-1>(p, lb, hb);
    int y = p[top].Y;
    while (true) {
      paint(y, std::min(la, lb), std::max(ha, hb));
      const int end = std::min(a.y1, b.y1);
      if constexpr (Clip) {
        if (y + 1 < 0) {
          // Straight to the last row above the bitmap, or to the junction.
          const int to = std::min(end - 1, -1);
          if (to > y) {
            a.SetRow(to);
            b.SetRow(to);
            y = to;
          }
        }
      }
      // The rows strictly inside both edges, cut at the bitmap's bottom.
      const int stop = Clip ? std::min(end, static_cast<int>(height_)) : end;
      if (y + 1 < stop) ChainRows<Clip>(a, b, y + 1, stop, px);
      if constexpr (Clip) {
        if (end >= height_) return;
      }
      y = end;
      // Row end: a junction for the chains whose edge ends here.
      la = lb = kNone;
      ha = hb = -kNone;
      if (a.y1 == end) {
        a.Last(la, ha);
        if (end < maxY) a.Next<1>(p, la, ha);
      } else {
        a.Run(la, ha);
      }
      if (b.y1 == end) {
        b.Last(lb, hb);
        if (end < maxY) b.Next<-1>(p, lb, hb);
      } else {
        b.Run(lb, hb);
      }
      if (end == maxY) {
        // The bottom row also holds the level segments from a's end to b's.
        for (int i = a.i; i != b.i; i = i + 1 == n ? 0 : i + 1) {
          la = std::min(la, p[i].X);
          ha = std::max(ha, p[i].X);
        }
        paint(end, std::min(la, lb), std::max(ha, hb));
        return;
      }
    }
  }

  // Rows y0 <= y < y1 (y0 >= 0) strictly inside the current edges of both
  // chains, one span each, in a loop made for the edges' kinds.
  template <bool Clip>
  [[gnu::always_inline]] void ChainRows(PenChain& a, PenChain& b, int y0, int y1, std::uint32_t px) const {
    if (a.steep) {
      b.steep ? ChainRowsOf<true, true, Clip>(a, b, y0, y1, px)
              : ChainRowsOf<true, false, Clip>(a, b, y0, y1, px);
    } else {
      b.steep ? ChainRowsOf<false, true, Clip>(a, b, y0, y1, px)
              : ChainRowsOf<false, false, Clip>(a, b, y0, y1, px);
    }
  }

  // The stepping state is kept in locals: the pixel stores may alias it.
  template <bool SteepA, bool SteepB, bool Clip>
  [[gnu::always_inline]] void ChainRowsOf(PenStep& a, PenStep& b, int y0, int y1, std::uint32_t px) const {
    PenStep sa = a, sb = b;
    std::uint32_t* row = Row(y0);
    for (int count = y1 - y0; count > 0; --count, row += width_) {
      int la, ha, lb, hb;
      sa.RunOf<SteepA>(la, ha);
      sb.RunOf<SteepB>(lb, hb);
      int lo = std::min(la, lb), hi = std::max(ha, hb);
      if constexpr (Clip) {
        lo = std::max(lo, 0);
        hi = std::min(hi, static_cast<int>(width_) - 1);
        if (lo > hi) continue;
      }
      FillPixels(row + lo, hi - lo + 1, px);
    }
    a = sa;
    b = sb;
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

  // The first edge going down from vertex i along dir, skipping level ones,
  // set up on its top row; i becomes its lower end.
  template <class Points>
  static void NextChainEdge(Points p, int& i, int dir, ChainEdge& e) {
    const int n = static_cast<int>(p.size());
    while (true) {
      const int j = dir > 0 ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
      const TPoint u = p[i], v = p[j];
      i = j;
      if (v.Y > u.Y) {
        const int dx = v.X - u.X;
        e.dy = v.Y - u.Y;
        e.q = static_cast<int>(FloorDiv(dx, e.dy));
        e.inc = dx - e.q * e.dy;
        e.r = e.dy - 1;
        e.v = u.X;
        e.y1 = v.Y;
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
  const std::uint32_t brush = ToPixel(Brush.Color);
  const std::uint32_t pen = Pen.Color == Brush.Color ? brush : ToPixel(Pen.Color);
  if (points.size() == 4 && brush == pen) {
    raster.Quad(points.data(), pen);
  } else {
    raster.Any(points, brush, pen);
  }
  Changed();
}
