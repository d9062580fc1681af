#pragma once

// The warp's geometry: the sweep of wedges round the centre and the rings of
// each wedge, handed polygon by polygon to a sink. The drawing paints what it
// is handed; the benchmark, the renderer and the tests walk the same source.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "drawing/WarpParameters.h"
#include "platform/Extended.h"
#include "platform/MathRt.h"
#include "platform/Types.h"

// The angle unit: a quarter degree, with 6.28318 standing for a full turn;
// both in extended precision, as the x87 compiler rounds them (their bits for
// the portable form).
inline constexpr ExtendedBits kWarpAngleUnitBits = {0x3FF7, 0x8EFA2D286F138459};
inline constexpr ExtendedBits kWarpFullTurnBits = {0x4001, 0xC90FCF80DC33721D};
inline constexpr Extended WarpAngleUnit = ExtendedConstant(6.28318L / 1440, kWarpAngleUnitBits);
inline constexpr Extended WarpFullTurn = ExtendedConstant(6.28318L, kWarpFullTurnBits);
inline constexpr double WarpFirstRadius = 3.0;
inline constexpr double WarpLastRadius = 500.0;

// Where the wedges radiate from, and the factor on the first and the last
// ring's radius. The default frame is the 640x400 picture's.
struct WarpFrame {
  std::int32_t CX = WarpWidth / 2;
  std::int32_t CY = WarpHeight / 2;
  double Scale = 1.0;

  // A picture of Width x Height: its centre, and radii grown with the side
  // that grows most against 640x400.
  static WarpFrame ForSize(std::int32_t Width, std::int32_t Height) {
    return {
        Width / 2, Height / 2,
        std::max(static_cast<double>(Width) / WarpWidth, static_cast<double>(Height) / WarpHeight)};
  }

  // The same picture radiating from (X, Y): the middle's frame for the
  // middle, else every radius grown by how much farther the farthest corner
  // lies from (X, Y) than from the middle, so the wedges still reach it.
  static WarpFrame ForCentre(std::int32_t Width, std::int32_t Height, std::int32_t X,
                             std::int32_t Y) {
    WarpFrame frame = ForSize(Width, Height);
    if (X == frame.CX && Y == frame.CY) return frame;
    frame.Scale *=
        FarthestCorner(Width, Height, X, Y) / FarthestCorner(Width, Height, frame.CX, frame.CY);
    frame.CX = X;
    frame.CY = Y;
    return frame;
  }

  // From (X, Y) to the farthest corner of a picture of Width x Height, the
  // corners taken at the pixels' outer edges.
  static double FarthestCorner(std::int32_t Width, std::int32_t Height, std::int32_t X,
                               std::int32_t Y) {
    return std::hypot(static_cast<double>(std::max(X, Width - X)),
                      static_cast<double>(std::max(Y, Height - Y)));
  }

  // Whether the wedges radiate from the middle, as ForSize puts them.
  bool Centred(std::int32_t Width, std::int32_t Height) const {
    return CX == Width / 2 && CY == Height / 2;
  }
};

namespace warp_geometry {

// One wedge's rings from the centre out.
struct WedgeRings {
  std::int32_t CX, CY;
#if SORAMIKA_PORTABLE_EXTENDED
  double startAngle, endAngle;  // radians: the sines and cosines only where needed
#else
  Extended sinStart, cosStart, sinEnd, cosEnd;
#endif
  Extended Speed;
  double first, last;  // the radius the rings start from, and the last one

  // With Fits, every corner is known to round into 32 bits, and the FPU
  // stores it straight into the point; otherwise the rounded 64-bit value is
  // cut to 32 bits.
  template <bool Fits, class Sink>
  void Walk(Sink& sink, std::int32_t ColorIndex) const {
    const auto round = [](std::int32_t& to, Extended x) {
      if constexpr (Fits) {
        RoundInto(to, x);
      } else {
        to = static_cast<std::int32_t>(Round(x));
      }
    };
    std::array<TPoint, 4> p{};
    p[2] = p[3] = TPoint{CX, CY};
    double r = first;
#if SORAMIKA_PORTABLE_EXTENDED
    // The integer form is slow: the quick double forms where they are sure
    // of their rounding; the integer form, sines and cosines included, only
    // where they are not.
    // The same speed for every wedge of a picture: its doubles made once.
    thread_local TPortableExtended lastSpeed = TPortableExtended::DefaultNaN();
    thread_local TExtendedDoubles speed;
    if (Speed.SignExponent() != lastSpeed.SignExponent() ||
        Speed.Mantissa() != lastSpeed.Mantissa()) {
      speed = TExtendedDoubles::Of(Speed);
      lastSpeed = Speed;
    }
    TExtendedDoubles ss, cs, se, ce;
    QuickSinCos(startAngle, ss, cs);
    QuickSinCos(endAngle, se, ce);
    bool exact = false;
    Extended sinStart, cosStart, sinEnd, cosEnd;
    const auto corner = [&](std::int32_t& to, std::int32_t c, const TExtendedDoubles& quick,
                            const Extended& k) {
      if (Fits && QuickRoundedSum(c, quick, r, to)) return;
      if (!exact) {
        SinCos(Extended(startAngle), sinStart, cosStart);
        SinCos(Extended(endAngle), sinEnd, cosEnd);
        exact = true;
      }
      round(to, c + k * r);
    };
    do {
      if (!QuickProductToDouble(r, speed, r)) r = static_cast<double>(r * Speed);
      p[0] = p[3];
      p[1] = p[2];
      corner(p[3].X, CX, cs, cosStart);
      corner(p[3].Y, CY, ss, sinStart);
      corner(p[2].X, CX, ce, cosEnd);
      corner(p[2].Y, CY, se, sinEnd);
      sink(p, ColorIndex);
      if (--ColorIndex < 0) ColorIndex = WarpColorCount - 1;
    } while (r <= last);
#else
    do {
      r = static_cast<double>(r * Speed);
      p[0] = p[3];
      p[1] = p[2];
      round(p[3].X, CX + cosStart * r);
      round(p[3].Y, CY + sinStart * r);
      round(p[2].X, CX + cosEnd * r);
      round(p[2].Y, CY + sinEnd * r);
      sink(p, ColorIndex);
      if (--ColorIndex < 0) ColorIndex = WarpColorCount - 1;
    } while (r <= last);
#endif
  }
};

}  // namespace warp_geometry

// Hands the rings of one wedge from StartAngle to EndAngle (radians) to
// sink(const std::array<TPoint, 4>& corners, std::int32_t colorIndex), from
// the centre out: the innermost ring's colour index is ColorIndex taken
// modulo 32, each further ring's one lower, 31 after 0.
template <class Sink>
inline void WalkWarpWedge(std::int32_t CX, std::int32_t CY, double StartAngle, double EndAngle,
                          std::int32_t ColorIndex, Extended Speed, double Scale, Sink&& sink) {
  warp_geometry::WedgeRings rings;
  rings.CX = CX;
  rings.CY = CY;
#if SORAMIKA_PORTABLE_EXTENDED
  rings.startAngle = StartAngle;
  rings.endAngle = EndAngle;
#else
  SinCos(Extended(StartAngle), rings.sinStart, rings.cosStart);
  SinCos(Extended(EndAngle), rings.sinEnd, rings.cosEnd);
#endif
  rings.Speed = Speed;
  rings.first = WarpFirstRadius * Scale;
  rings.last = WarpLastRadius * Scale;
  // Every radius stays within the last radius times |Speed| (the ring past
  // it), or times Speed^2 when the sign alternates.
  const auto fits = [&] {
    const Extended s = Abs(Speed);
    const Extended reach = WarpLastRadius * Scale * s * std::max(Extended(1), s) +
                           std::max(Abs(Extended(CX)), Abs(Extended(CY)));
    return reach < Extended(0x7FFFFFFF);
  };
#if SORAMIKA_PORTABLE_EXTENDED
  // The same in doubles, within 2^-50 of it (a few roundings of 2^-53 and
  // 2^-64 each): decided by the integer form only within 2^-48 of the bound.
  const double sd = std::fabs(static_cast<double>(Speed));
  const double quick =
      WarpLastRadius * Scale * sd * std::max(1.0, sd) +
      std::max(std::fabs(static_cast<double>(CX)), std::fabs(static_cast<double>(CY)));
  constexpr double kBound = 0x7FFFFFFF;
  const bool inReach = quick < kBound * (1 - 0x1p-48)   ? true
                       : quick > kBound * (1 + 0x1p-48) ? false
                                                        : fits();
#else
  const bool inReach = fits();
#endif
  ColorIndex = ((ColorIndex % WarpColorCount) + WarpColorCount) % WarpColorCount;
  if (inReach) {
    rings.Walk<true>(sink, ColorIndex);
  } else {
    rings.Walk<false>(sink, ColorIndex);
  }
}

// The sweep from angle 0 past 6.28318: for each wedge, step(theta) with its
// start angle, then random(n) for the width's extra m and the first colour k,
// wedge(theta, theta1, k), and random(n) for the gap's extra; then
// chosen(m, k, n). random(n) gives an integer in 0 .. n - 1 (0 for n of 0 or
// 1).
template <class Step, class Random, class Wedge, class Chosen>
inline void WalkWarpSweep(const WarpParameters& p, Step&& step, Random&& random, Wedge&& wedge,
                          Chosen&& chosen) {
#if SORAMIKA_PORTABLE_EXTENDED
  const TExtendedDoubles a = TExtendedDoubles::Of(p.a), c = TExtendedDoubles::Of(p.c);
#else
  const int a = 0, c = 0;
#endif
  // The angle extra units past width past from.
  const auto next = [](double from, const Extended& width, [[maybe_unused]] const auto& quick,
                       std::int32_t extra) {
#if SORAMIKA_PORTABLE_EXTENDED
    // The integer form is slow: the quick one where it decides the rounding.
    static const TExtendedDoubles unit = TExtendedDoubles::Of(WarpAngleUnit);
    if (double to = 0; QuickAngleStep(from, quick, extra, unit, to)) return to;
#endif
    return static_cast<double>(from + (width + extra) * WarpAngleUnit);
  };
  double theta = 0;
  do {
    step(theta);
    const std::int32_t m = random(p.b);
    const double theta1 = next(theta, p.a, a, m);
    const std::int32_t k = random(WarpColorCount);
    wedge(theta, theta1, k);
    theta = theta1;
    const std::int32_t n = random(p.d);
    theta = next(theta, p.c, c, n);
    chosen(m, k, n);
  } while (theta <= WarpFullTurn);
}

template <class Step, class Random, class Wedge>
inline void WalkWarpSweep(const WarpParameters& p, Step&& step, Random&& random, Wedge&& wedge) {
  WalkWarpSweep(p, step, random, wedge, [](std::int32_t, std::int32_t, std::int32_t) {});
}

// Every polygon of one warp picture in frame, in painting order, with its
// colour index: the sweep and each wedge's rings.
template <class Random, class Sink>
inline void WalkWarpPolygons(const WarpParameters& p, const WarpFrame& frame, Random&& random,
                             Sink&& sink) {
  WalkWarpSweep(
      p, [](double) {}, random,
      [&](double start, double end, std::int32_t k) {
        WalkWarpWedge(frame.CX, frame.CY, start, end, k, p.s, frame.Scale, sink);
      });
}
