#pragma once

// Part of the canvas's one translation unit (see Pixels.h): the interior of
// a polygon that is monotone in y, one span a row between its two chains.

#include <algorithm>
#include <cstdint>

#include "platform/Types.h"
#include "platform/canvas/Pixels.h"

namespace {

// Whether the polygon is monotone in y: from its first topmost vertex top the
// points go down (or level) to the bottom, then up (or level) back. Such a
// polygon has on every row one edge on each of its two chains from the top to
// the bottom, so no active list is needed and its interior is one span a row.
template <class Points>
inline bool MonotoneTop(Points p, int minY, int& top) {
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

// A chain's current edge T -> B in 32 bits, stepped row by row. boundary is
// the exact ceiling of the interior's boundary on the current row,
//   exact = T.x + (y - T.y) * dx / dy,
// and error = dy - 1 - (boundary * dy - exact * dy), 0 <= error < dy: the
// boundary moves on by one more when the error wraps.
struct ChainEdge {
  int boundary;
  int error;
  int errorStep;  // dx mod dy
  int dy;
  int step;    // floor(dx / dy)
  int endRow;  // B.y
  void Step() {
    boundary += step;
    error += errorStep;
    if (error >= dy) {
      error -= dy;
      ++boundary;
    }
  }
};

// The first edge going down from vertex i along dir, over level edges, set up
// on its top row; i becomes its lower end.
template <class Points>
inline void NextChainEdge(Points p, int& i, int dir, ChainEdge& e) {
  const int n = static_cast<int>(p.size());
  while (true) {
    const int j = dir > 0 ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
    const TPoint u = p[i], w = p[j];
    i = j;
    if (w.Y > u.Y) {
      const int dx = w.X - u.X;
      e.dy = w.Y - u.Y;
      e.step = static_cast<int>(FloorDiv(dx, e.dy));
      e.errorStep = dx - e.step * e.dy;
      e.error = e.dy - 1;
      e.boundary = u.X;
      e.endRow = w.Y;
      return;
    }
  }
}

// The interior of a monotone polygon inside the bitmap, top its first topmost
// vertex: the general fill's pixels, in 32 bits.
template <class Points>
inline void FillMonotoneInside(const Surface& s, Points p, int top, int minY, int maxY,
                               std::uint32_t px) {
  ChainEdge a, b;
  int ia = top, ib = top;
  NextChainEdge(p, ia, 1, a);
  NextChainEdge(p, ib, -1, b);
  std::uint32_t* row = s.Row(minY);
  for (int y = minY;;) {
    for (const int end = std::min(a.endRow, b.endRow); y < end; ++y, row += s.width) {
      const int lo = std::min(a.boundary, b.boundary);
      const int hi = std::max(a.boundary, b.boundary);
      FillPixels(row + lo, hi - lo, px);
      a.Step();
      b.Step();
    }
    if (y == maxY) return;
    if (a.endRow == y) NextChainEdge(p, ia, 1, a);
    if (b.endRow == y) NextChainEdge(p, ib, -1, b);
  }
}

}  // namespace
