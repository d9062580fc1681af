#pragma once

// Part of the canvas's one translation unit (see Pixels.h): the general
// even-odd fill of any polygon with any 32-bit points, the rule the other
// routes are held to.
//
// On row y the interior of an edge T -> U (T above) begins at the exact
// ceiling of T.x + (y - T.y) * dx / dy; every row's boundaries are sorted and
// paired, and each pair [x0, x1) is painted.

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "platform/Types.h"
#include "platform/canvas/Pixels.h"

namespace {

// One non-horizontal edge, stepped row by row. On the current row its
// boundary is x + (remainder != 0), the exact ceiling.
struct Edge {
  i64 x;
  i64 remainder;  // 0 <= remainder < dy
  i64 dy;
  i64 xStep;          // floor(dx / dy)
  i64 remainderStep;  // dx mod dy
  int firstRow;       // the first row inside the bitmap
  int endRow;         // one past the last row inside the bitmap

  i64 Boundary() const { return x + (remainder != 0); }
  void Step() {
    x += xStep;
    remainder += remainderStep;
    if (remainder >= dy) {
      remainder -= dy;
      ++x;
    }
  }
};

// Up to this many edges live on the stack.
constexpr std::size_t kLocalEdges = 8;

// The work space of the polygons with more edges, kept from call to call so
// that a long polygon costs no allocation after the first.
struct Scratch {
  std::vector<Edge> edges;
  std::vector<Edge*> active;
  std::vector<i64> xs;
};

// Two edges: on every row they share, the span between them.
inline void FillTwo(const Surface& s, Edge a, Edge b, std::uint32_t px) {
  const int y0 = std::max(a.firstRow, b.firstRow);
  const int y1 = std::min(a.endRow, b.endRow);
  for (int y = a.firstRow; y < y0; ++y) a.Step();
  for (int y = b.firstRow; y < y0; ++y) b.Step();
  for (int y = y0; y < y1; ++y) {
    const i64 xa = a.Boundary();
    const i64 xb = b.Boundary();
    if (xa < xb) {
      Span(s, y, xa, xb, px);
    } else {
      Span(s, y, xb, xa, px);
    }
    a.Step();
    b.Step();
  }
}

// Edges sorted by their first row: an active list, its boundaries sorted and
// paired on every row.
inline void Scan(const Surface& s, Edge* edges, std::size_t count, std::uint32_t px,
                 Scratch& scratch) {
  Edge* localActive[kLocalEdges];
  i64 localXs[kLocalEdges];
  Edge** active = localActive;
  i64* xs = localXs;
  if (count > kLocalEdges) {
    scratch.active.resize(count);
    scratch.xs.resize(count);
    active = scratch.active.data();
    xs = scratch.xs.data();
  }
  std::size_t next = 0;  // the first edge not yet active
  std::size_t activeCount = 0;
  int y = edges[0].firstRow;
  while (true) {
    if (activeCount == 0) {
      // Straight to the next edge's first row, over any gap between them.
      if (next == count) break;
      y = edges[next].firstRow;
    }
    while (next < count && edges[next].firstRow == y) active[activeCount++] = &edges[next++];
    for (std::size_t i = 0; i < activeCount; ++i) {
      const i64 x = active[i]->Boundary();
      std::size_t at = i;
      for (; at > 0 && xs[at - 1] > x; --at) xs[at] = xs[at - 1];
      xs[at] = x;
    }
    for (std::size_t i = 0; i + 1 < activeCount; i += 2) Span(s, y, xs[i], xs[i + 1], px);
    ++y;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < activeCount; ++i) {
      Edge* e = active[i];
      if (e->endRow > y) {
        e->Step();
        active[kept++] = e;
      }
    }
    activeCount = kept;
  }
}

// The even-odd interior of the closed polygon p, any 32-bit points.
inline void Fill(const Surface& s, std::span<const TPoint> p, std::uint32_t px) {
  static thread_local Scratch scratch;
  const std::size_t n = p.size();
  Edge local[kLocalEdges];
  Edge* edges = local;
  if (n > kLocalEdges) {
    scratch.edges.resize(n);
    edges = scratch.edges.data();
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint& a = p[i == 0 ? n - 1 : i - 1];
    const TPoint& b = p[i];
    if (a.Y == b.Y) continue;
    const TPoint& t = a.Y < b.Y ? a : b;
    const TPoint& u = a.Y < b.Y ? b : a;
    const i64 y0 = std::max<i64>(t.Y, 0);
    const i64 y1 = std::min<i64>(u.Y, s.height);
    if (y0 >= y1) continue;
    Edge& e = edges[count++];
    const i64 dx = i64{u.X} - t.X;
    e.dy = i64{u.Y} - t.Y;
    e.xStep = FloorDiv(dx, e.dy);
    e.remainderStep = dx - e.xStep * e.dy;
    e.x = t.X;
    e.remainder = 0;
    if (y0 > t.Y) {
      // (y0 - T.y) <= 2^31 and |dx| < 2^32, so the product fits; q * dy may
      // pass -2^63 by up to dy, so the remainder is taken in 128 bits.
      const i64 num = (y0 - t.Y) * dx;
      const i64 q = FloorDiv(num, e.dy);
      e.x += q;
      e.remainder = static_cast<i64>(i128{num} - i128{q} * e.dy);
    }
    e.firstRow = static_cast<int>(y0);
    e.endRow = static_cast<int>(y1);
  }
  if (count < 2) return;
  if (count == 2) {
    FillTwo(s, edges[0], edges[1], px);
    return;
  }
  const auto byTop = [](const Edge& a, const Edge& b) { return a.firstRow < b.firstRow; };
  if (edges == local) {
    // A few edges: insertion sort. std::sort here would also trip GCC's
    // bounds warning at -O3, which cannot see that count <= kLocalEdges.
    for (std::size_t i = 1; i < count; ++i)
      for (std::size_t j = i; j > 0 && byTop(edges[j], edges[j - 1]); --j)
        std::swap(edges[j], edges[j - 1]);
  } else {
    std::sort(edges, edges + count, byTop);
  }
  Scan(s, edges, count, px, scratch);
}

}  // namespace
