#pragma once

// Part of the canvas's one translation unit (see Pixels.h): a monotone quad
// inside the bitmap whose pen and brush agree, with less set-up than
// OutlinedMonotone and the same pixels. The side forward from the first
// topmost corner down to a bottommost one records its run of pen pixels on
// every row; the side backward then paints each row from the leftmost pixel
// of both runs to the rightmost.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/Assert.h"
#include "platform/Types.h"
#include "platform/canvas/OutlinedMonotone.h"
#include "platform/canvas/Pixels.h"

namespace {

// The most rows of a quad that the walk takes: its runs are kept on the stack.
constexpr int kQuadRows = 256;

// A monotone quad inside the bitmap on two rows, pen and brush alike, y its
// top row. An edge from T on the top row to B below paints T.x + s * i for
// the steps i <= |dx| / 2 there and the rest below (PenStepOf's formula for
// one row), so each row is painted from the leftmost of its points and its
// edges' split points to the rightmost.
[[gnu::noinline]] inline void TwoRows(std::uint32_t* row, std::ptrdiff_t width, const TPoint* q,
                                      int y, std::uint32_t px) {
  int topLo = std::numeric_limits<int>::max(), topHi = std::numeric_limits<int>::min();
  int bottomLo = topLo, bottomHi = topHi;
  for (int i = 0; i < 4; ++i) {
    const TPoint u = q[i], w = q[(i + 1) & 3];
    const bool up = u.Y == y;
    if (up) {
      topLo = std::min(topLo, u.X);
      topHi = std::max(topHi, u.X);
    } else {
      bottomLo = std::min(bottomLo, u.X);
      bottomHi = std::max(bottomHi, u.X);
    }
    if (u.Y == w.Y) continue;
    const TPoint t = up ? u : w, b = up ? w : u;
    const int dx = b.X - t.X, s = dx < 0 ? -1 : 1;
    const int split = t.X + s * ((dx < 0 ? -dx : dx) / 2);
    topLo = std::min(topLo, split);
    topHi = std::max(topHi, split);
    if (dx != 0) {
      bottomLo = std::min(bottomLo, split + s);
      bottomHi = std::max(bottomHi, split + s);
    }
  }
  FillPixels(row + topLo, topHi - topLo + 1, px);
  FillPixels(row + width + bottomLo, bottomHi - bottomLo + 1, px);
}

// The edge u -> w of a side, going down or level, after the rows above u.Y:
// its first row joins the run so far [lo, hi], which it hands on; its last
// row starts the next one.
template <class Emit>
[[gnu::always_inline]] inline void SideEdge(TPoint u, TPoint w, int y0, std::ptrdiff_t& lo,
                                            std::ptrdiff_t& hi, Emit& emit) {
  if (w.Y == u.Y) {
    lo = std::min<std::ptrdiff_t>(lo, w.X);
    hi = std::max<std::ptrdiff_t>(hi, w.X);
    return;
  }
  const int k0 = u.Y - y0, k1 = w.Y - y0;
  PenStepOf<std::ptrdiff_t> e;
  std::ptrdiff_t runLo, runHi;
  if (e.Start(u, w)) {
    emit(k0, lo, hi);
    for (int k = k0 + 1; k < k1; ++k) {
      e.RunOf<true>(runLo, runHi);
      emit(k, runLo, runHi);
    }
    lo = hi = w.X;
  } else {
    emit(k0, std::min(lo, e.runEnd), std::max(hi, e.runEnd));
    for (int k = k0 + 1; k < k1; ++k) {
      e.RunOf<false>(runLo, runHi);
      emit(k, runLo, runHi);
    }
    lo = std::min<std::ptrdiff_t>(e.runEnd + e.direction, w.X);
    hi = std::max<std::ptrdiff_t>(e.runEnd + e.direction, w.X);
  }
}

// A side of a monotone quad, its points going down (or level) from the top
// to a bottommost one: emit(k, lo, hi) gets the run [lo, hi] of its pen
// pixels on every row top.Y + k, once each, in order.
template <std::size_t N, class Emit>
[[gnu::always_inline]] inline void QuadSide(const std::array<TPoint, N>& side, Emit emit) {
  const int y0 = side[0].Y;
  std::ptrdiff_t lo = side[0].X, hi = lo;  // the run on the current row so far
#pragma GCC unroll 4
  for (std::size_t i = 0; i + 1 < N; ++i) SideEdge(side[i], side[i + 1], y0, lo, hi, emit);
  emit(side[N - 1].Y - y0, lo, hi);
}

// Everything here and in QuadSide is inlined, the emit lambdas too: the
// compiler's own budget would leave some of it out of line in some of the
// copies of QuadInsideFrom, at a third more instructions.
template <std::size_t N, std::size_t M>
[[gnu::always_inline]] inline void QuadSides(const std::array<TPoint, N>& forward,
                                             const std::array<TPoint, M>& backward,
                                             std::uint32_t* row, std::ptrdiff_t width,
                                             std::uint32_t px) {
  int forwardLo[kQuadRows], forwardHi[kQuadRows];
  QuadSide(
      forward, [&](int k, std::ptrdiff_t lo, std::ptrdiff_t hi) __attribute__((always_inline)) {
        forwardLo[k] = static_cast<int>(lo);
        forwardHi[k] = static_cast<int>(hi);
      });
  // The backward side's rows come in order, once each, like the forward's.
  QuadSide(
      backward, [&](int k, std::ptrdiff_t lo, std::ptrdiff_t hi) __attribute__((always_inline)) {
        lo = std::min<std::ptrdiff_t>(lo, forwardLo[k]);
        hi = std::max<std::ptrdiff_t>(hi, forwardHi[k]);
        // Both runs have one pixel at least.
        SORAMIKA_ASSERT(lo <= hi);
        FillPixels(row + lo, hi - lo + 1, px);
        row += width;
      });
}

// One copy for each first topmost corner, so that the order of the corners is
// known when compiled.
template <int Top>
[[gnu::noinline]] inline void QuadInsideFrom(std::uint32_t* row, std::ptrdiff_t width,
                                             const TPoint* q, int maxY, std::uint32_t px) {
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

// A monotone quad inside the bitmap on fewer than kQuadRows rows, pen and
// brush alike, top its first topmost corner; row is its top row.
inline void QuadInside(std::uint32_t* row, std::ptrdiff_t width, const TPoint* q, int top, int maxY,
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

}  // namespace
