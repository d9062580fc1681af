#pragma once

// Part of the canvas's one translation unit (see Pixels.h): a monotone
// polygon whose pen and brush agree, interior and outline in one pass, one
// span a row.
//
// On each row the pen pixels of each chain form one run that touches that
// chain's interior boundary, so the row's pixels are exactly those from the
// leftmost run pixel to the rightmost one: the fill adds nothing outside
// them and leaves no gap inside them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/Types.h"
#include "platform/canvas/Pixels.h"

namespace {

// The reach of coordinates for which PenChain's 32-bit steps cannot overflow.
constexpr int kPenChainReach = 1 << 14;

// The pen's pixels of an edge T -> B, row by row from the top, in the
// stepping state a row loop keeps in locals (the pixel stores may alias the
// chain's ints, which would make the compiler reload them). The pixels do not
// depend on the direction in which the pen drew the edge.
//
// With a = |dx|: a steep edge (a <= dy) has one pixel a row, runEnd itself,
// at x = T.x + direction * floor((2*i*a + dy - 1 + bias) / (2*dy)) on row i
// (the pen line's formula, see PenLine.h). A flat one has a run a row, and
// runEnd is where it ends: the last step of row j is
// floor((2*a*(j + 1) - a) / (2*dy)). runEnd moves by runStep a row (0 when
// steep), and by direction more each time the error, 0 <= error < errorWrap,
// wraps.
//
// Int is int for the chains, and std::ptrdiff_t for the quad walk, whose runs
// then index a row without widening.
template <class Int>
struct PenStepOf {
  Int runEnd;
  Int error;
  Int errorStep;
  Int errorWrap;
  Int runStep;
  Int direction;  // +1 or -1, the sign of dx

  // Set up on the top row of the edge u -> w, u.Y < w.Y; true when steep.
  [[gnu::always_inline]] bool Start(TPoint u, TPoint w) {
    const Int dx = Int{w.X} - u.X;
    const Int dy = Int{w.Y} - u.Y;
    const Int adx = dx < 0 ? -dx : dx;
    // When dx = 0 the direction is never used: errorStep is 0 and the error
    // never wraps.
    direction = dx < 0 ? -1 : 1;
    errorWrap = 2 * dy;
    if (adx <= dy) {
      errorStep = 2 * adx;
      error = dy - 1 + (dx < 0);
      runStep = 0;
      runEnd = u.X;
      return true;
    }
    // adx = whole * errorWrap + rest, and
    // 2 * adx = (2 * whole + carry) * errorWrap + errorStep.
    const Int whole = adx / errorWrap;
    const Int rest = adx - whole * errorWrap;
    const Int carry = 2 * rest >= errorWrap;
    runStep = direction * (2 * whole + carry);
    errorStep = 2 * rest - carry * errorWrap;
    error = rest;
    runEnd = u.X + direction * whole;
    return false;
  }

  // The run [lo, hi] on the next row inside the edge.
  template <bool Steep>
  [[gnu::always_inline]] void RunOf(Int& lo, Int& hi) {
    if constexpr (Steep) {
      error += errorStep;
      if (error >= errorWrap) {
        error -= errorWrap;
        runEnd += direction;
      }
      lo = hi = runEnd;
    } else {
      const Int from = runEnd + direction;
      runEnd += runStep;
      error += errorStep;
      if (error >= errorWrap) {
        error -= errorWrap;
        runEnd += direction;
      }
      lo = std::min(from, runEnd);
      hi = std::max(from, runEnd);
    }
  }
};

using PenStep = PenStepOf<int>;

// One chain of a monotone polygon: its current edge and where it is.
struct PenChain : PenStep {
  int lower;  // the vertex at the lower end of the current edge
  int bottomX, endRow;
  int topX, topY, adx, dy;  // the edge's top end and extent
  bool steep;

  // The state on row y of the edge (topY <= y < endRow), computed directly
  // rather than stepped there.
  void SetRow(int y) {
    const i64 rows = y - topY;
    const i64 t = steep ? 2 * rows * adx + dy - 1 + (direction < 0) : 2 * adx * (rows + 1) - adx;
    const i64 whole = t / errorWrap;
    error = static_cast<int>(t - whole * errorWrap);
    runEnd = topX + direction * static_cast<int>(whole);
  }

  void Run(int& lo, int& hi) { steep ? RunOf<true>(lo, hi) : RunOf<false>(lo, hi); }
  // Widens [lo, hi] by the run on the edge's bottom row, which ends at B.
  void Last(int& lo, int& hi) const {
    const int from = steep ? bottomX : runEnd + direction;
    lo = std::min(lo, std::min(from, bottomX));
    hi = std::max(hi, std::max(from, bottomX));
  }
  // From vertex lower along Dir over the level edges to the next edge going
  // down, widening [lo, hi] by these vertices and the new edge's first run.
  template <int Dir, class Points>
  void Next(Points p, int& lo, int& hi) {
    const int n = static_cast<int>(p.size());
    while (true) {
      const TPoint u = p[lower];
      lo = std::min(lo, u.X);
      hi = std::max(hi, u.X);
      lower = Dir > 0 ? (lower + 1 == n ? 0 : lower + 1) : (lower == 0 ? n - 1 : lower - 1);
      const TPoint w = p[lower];
      if (w.Y == u.Y) continue;
      dy = w.Y - u.Y;
      adx = std::abs(w.X - u.X);
      topX = u.X;
      topY = u.Y;
      bottomX = w.X;
      endRow = w.Y;
      steep = Start(u, w);
      if (!steep) {
        lo = std::min(lo, runEnd);
        hi = std::max(hi, runEnd);
      }
      return;
    }
  }
};

// Rows y0 <= y < y1 strictly inside the current edges of both chains, one
// span each. The stepping state is copied to locals, since the pixel stores
// may alias it.
template <bool SteepA, bool SteepB, bool Clip>
[[gnu::always_inline]] inline void ChainRowsOf(const Surface& s, PenStep& a, PenStep& b, int y0,
                                               int y1, std::uint32_t px) {
  PenStep sa = a, sb = b;
  std::uint32_t* row = s.Row(y0);
  for (int count = y1 - y0; count > 0; --count, row += s.width) {
    int la, ha, lb, hb;
    sa.RunOf<SteepA>(la, ha);
    sb.RunOf<SteepB>(lb, hb);
    int lo = std::min(la, lb), hi = std::max(ha, hb);
    if constexpr (Clip) {
      lo = std::max(lo, 0);
      hi = std::min(hi, static_cast<int>(s.width) - 1);
      if (lo > hi) continue;
    }
    FillPixels(row + lo, hi - lo + 1, px);
  }
  a = sa;
  b = sb;
}

// The same rows (y0 >= 0) in a loop made for the kinds of both edges, so that
// the loop itself has no branch on them.
template <bool Clip>
[[gnu::always_inline]] inline void ChainRows(const Surface& s, PenChain& a, PenChain& b, int y0,
                                             int y1, std::uint32_t px) {
  if (a.steep) {
    b.steep ? ChainRowsOf<true, true, Clip>(s, a, b, y0, y1, px)
            : ChainRowsOf<true, false, Clip>(s, a, b, y0, y1, px);
  } else {
    b.steep ? ChainRowsOf<false, true, Clip>(s, a, b, y0, y1, px)
            : ChainRowsOf<false, false, Clip>(s, a, b, y0, y1, px);
  }
}

// A monotone polygon, pen and brush alike, top its first topmost vertex.
// With Clip, points may lie outside the bitmap, within +-kPenChainReach: the
// rows above it are jumped over, the ones below it left out and the spans cut
// to it.
template <bool Clip, class Points>
inline void OutlinedMonotone(const Surface& s, Points p, int top, int maxY, std::uint32_t px) {
  constexpr int kNone = std::numeric_limits<int>::max();
  const int n = static_cast<int>(p.size());
  const auto paint = [&](int y, int lo, int hi) {
    if constexpr (Clip) {
      if (y < 0) return;
      lo = std::max(lo, 0);
      hi = std::min(hi, static_cast<int>(s.width) - 1);
      if (lo > hi) return;
    }
    FillPixels(s.Row(y) + lo, hi - lo + 1, px);
  };
  PenChain a{}, b{};
  int la = kNone, ha = -kNone, lb = kNone, hb = -kNone;
  a.lower = b.lower = top;
  a.Next<1>(p, la, ha);
  b.Next<-1>(p, lb, hb);
  int y = p[top].Y;
  while (true) {
    paint(y, std::min(la, lb), std::max(ha, hb));
    const int end = std::min(a.endRow, b.endRow);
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
    const int stop = Clip ? std::min(end, static_cast<int>(s.height)) : end;
    if (y + 1 < stop) ChainRows<Clip>(s, a, b, y + 1, stop, px);
    if constexpr (Clip) {
      if (end >= s.height) return;
    }
    y = end;
    // At the end row, a junction for each chain whose edge ends there.
    la = lb = kNone;
    ha = hb = -kNone;
    if (a.endRow == end) {
      a.Last(la, ha);
      if (end < maxY) a.Next<1>(p, la, ha);
    } else {
      a.Run(la, ha);
    }
    if (b.endRow == end) {
      b.Last(lb, hb);
      if (end < maxY) b.Next<-1>(p, lb, hb);
    } else {
      b.Run(lb, hb);
    }
    if (end == maxY) {
      // The bottom row also holds the level edges from a's end to b's.
      for (int i = a.lower; i != b.lower; i = i + 1 == n ? 0 : i + 1) {
        la = std::min(la, p[i].X);
        ha = std::max(ha, p[i].X);
      }
      paint(end, std::min(la, lb), std::max(ha, hb));
      return;
    }
  }
}

}  // namespace
