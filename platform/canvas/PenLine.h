#pragma once

// Part of the canvas's one translation unit (see Pixels.h): the pen's line
// from one point to the next, clipped or inside the bitmap.
//
// A segment P -> Q without the pixel at Q takes one pixel for each step i,
// 0 <= i < a, along its major axis (the one of the longer extent a; the
// other extent is b). Step i lies at the minor offset
//   j = floor((2*i*b + a - 1 + bias) / (2*a)),
// bias 1 when the minor axis runs backwards, so that a step halfway between
// two pixels always takes the one of the lower coordinate. The walk keeps
// the error
//   2*i*b + a - 1 + bias - 2*a*j,   0 <= error < 2*a,
// and steps the minor axis each time it wraps.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/Types.h"
#include "platform/canvas/Pixels.h"

namespace {

// count pen pixels from pixel: the major step each time, the minor one as
// well when the error passes errorWrap.
inline void Walk(std::uint32_t* pixel, i64 count, i64 error, i64 errorWrap, i64 errorStep,
                 std::ptrdiff_t stepMaj, std::ptrdiff_t stepMin, std::uint32_t px) {
  for (; count > 0; --count) {
    *pixel = px;
    pixel += stepMaj;
    error += errorStep;
    if (error >= errorWrap) {
      error -= errorWrap;
      pixel += stepMin;
    }
  }
}

// Narrows the steps [first, last] to those whose minor offset j lies in
// [jlo, jhi], and gives j and the error at the new first step. False when no
// step is left. T is wide enough for 2*a*j: i64 for a < 2^30, else i128.
template <class T>
inline bool ClipSteps(i64 a, i64 b, i64 bias, i64 jlo, i64 jhi, i64& first, i64& last, i64& j,
                      i64& error) {
  const T A = a, B = b;
  if (jlo > 0) first = std::max<i64>(first, CeilDiv<T>(2 * A * jlo - A + 1 - bias, 2 * B));
  if (jhi < b) last = std::min<i64>(last, FloorDiv<T>(2 * A * (jhi + 1) - A - bias, 2 * B));
  if (first > last) return false;
  const T t = 2 * T{first} * B + A - 1 + bias;
  const T q = t / (2 * A);
  j = static_cast<i64>(q);
  error = static_cast<i64>(t - q * 2 * A);
  return true;
}

// The pen's segment P -> Q without the pixel at Q, any 32-bit points. Only
// the steps inside the bitmap are walked: the others are skipped by
// arithmetic, since a line may be billions of pixels long.
inline void Segment(const Surface& s, TPoint P, TPoint Q, std::uint32_t px) {
  const i64 dx = i64{Q.X} - P.X;
  const i64 dy = i64{Q.Y} - P.Y;
  if (dy == 0) {
    if (P.Y < 0 || P.Y >= s.height || dx == 0) return;
    const i64 x0 = dx > 0 ? P.X : i64{Q.X} + 1;
    const i64 x1 = dx > 0 ? i64{Q.X} : i64{P.X} + 1;
    FillBox(s, x0, x1, P.Y, i64{P.Y} + 1, px);
    return;
  }
  const bool xMajor = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
  const i64 dMaj = xMajor ? dx : dy;
  const i64 dMin = xMajor ? dy : dx;
  const i64 pMaj = xMajor ? P.X : P.Y;
  const i64 pMin = xMajor ? P.Y : P.X;
  const i64 limMaj = xMajor ? s.width : s.height;
  const i64 limMin = xMajor ? s.height : s.width;
  const i64 sMaj = dMaj > 0 ? 1 : -1;
  const i64 sMin = dMin > 0 ? 1 : (dMin < 0 ? -1 : 0);
  const i64 a = dMaj * sMaj;
  const i64 b = dMin * sMin;
  const i64 bias = sMin < 0 ? 1 : 0;

  // The steps whose major coordinate lies inside.
  i64 first = std::max<i64>(0, sMaj > 0 ? -pMaj : pMaj - limMaj + 1);
  i64 last = std::min<i64>(a - 1, sMaj > 0 ? limMaj - 1 - pMaj : pMaj);
  if (first > last) return;
  // The minor offsets j (0 <= j <= b) that lie inside.
  const i64 jlo = sMin >= 0 ? -pMin : pMin - limMin + 1;
  const i64 jhi = sMin >= 0 ? limMin - 1 - pMin : pMin;
  if (jhi < 0 || jlo > b) return;
  i64 j = 0;
  i64 error = a - 1 + bias;
  if (first > 0 || jlo > 0 || jhi < b) {
    const bool any = a < (i64{1} << 30)
                         ? ClipSteps<i64>(a, b, bias, jlo, jhi, first, last, j, error)
                         : ClipSteps<i128>(a, b, bias, jlo, jhi, first, last, j, error);
    if (!any) return;
  }
  const i64 maj = pMaj + sMaj * first;
  const i64 min = pMin + sMin * j;
  std::uint32_t* pixel = xMajor ? s.Row(min) + maj : s.Row(maj) + min;
  const std::ptrdiff_t stepMaj = xMajor ? sMaj : sMaj * s.width;
  const std::ptrdiff_t stepMin = xMajor ? sMin * s.width : sMin;
  Walk(pixel, last - first + 1, error, 2 * a, 2 * b, stepMaj, stepMin, px);
}

// The pen's segment P -> Q without the pixel at Q, both inside the bitmap:
// the same pixels in 32 bits, without clipping.
inline void SegmentInside(const Surface& s, TPoint P, TPoint Q, std::uint32_t px) {
  const int dx = Q.X - P.X;
  const int dy = Q.Y - P.Y;
  if ((dx | dy) == 0) return;
  std::uint32_t* pixel = s.Row(P.Y) + P.X;
  if (dy == 0) {
    if (dx > 0) FillPixels(pixel, dx, px);
    if (dx < 0) FillPixels(pixel + dx + 1, -dx, px);
    return;
  }
  const int adx = dx < 0 ? -dx : dx;
  const int ady = dy < 0 ? -dy : dy;
  const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(s.width);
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
  Walk(pixel, a, a - 1 + bias, 2 * a, 2 * b, stepMaj, stepMin, px);
}

}  // namespace
