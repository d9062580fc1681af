#pragma once

// Part of the canvas's one translation unit: included by platform/Canvas.cpp
// only, so that everything stays internal and the compiler inlines across the
// parts as if they were one file.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Bitmap.h"
#include "platform/Types.h"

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

constexpr i64 Clamp(i64 value, i64 lo, i64 hi) {
  return value < lo ? lo : (value > hi ? hi : value);
}

// Fills count pixels from p, up to four pixels per store. The two stores of a
// short run, and the last one of a long run, may overlap, which costs less
// than a loop over the odd pixels.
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

// The pixels of a bitmap as every part of the canvas writes them: height rows
// of width pixels, one after the other.
struct Surface {
  // An empty bitmap's row 0 is its data(), null or not. It is never read,
  // since nothing is painted on a bitmap without pixels.
  explicit Surface(TBitmap& bitmap)
      : pixels(bitmap.ScanLine(0)), width(bitmap.Width()), height(bitmap.Height()) {}

  std::uint32_t* Row(i64 y) const { return pixels + static_cast<std::ptrdiff_t>(y) * width; }

  std::uint32_t* pixels;
  i64 width;
  i64 height;
};

// The pixels x0 <= x < x1, y0 <= y < y1 that lie inside the bitmap.
inline void FillBox(const Surface& s, i64 x0, i64 x1, i64 y0, i64 y1, std::uint32_t px) {
  x0 = Clamp(x0, 0, s.width);
  x1 = Clamp(x1, 0, s.width);
  y0 = Clamp(y0, 0, s.height);
  y1 = Clamp(y1, 0, s.height);
  if (x0 >= x1 || y0 >= y1) return;
  if (x0 == 0 && x1 == s.width) {
    // Whole rows lie one after the other: one run.
    FillPixels(s.Row(y0), (y1 - y0) * s.width, px);
    return;
  }
  for (i64 y = y0; y < y1; ++y) FillPixels(s.Row(y) + x0, x1 - x0, px);
}

// The pixels xa <= x < xb of row y (0 <= y < height) that lie inside the bitmap.
inline void Span(const Surface& s, int y, i64 xa, i64 xb, std::uint32_t px) {
  xa = Clamp(xa, 0, s.width);
  xb = Clamp(xb, 0, s.width);
  if (xa < xb) FillPixels(s.Row(y) + xa, xb - xa, px);
}

}  // namespace
