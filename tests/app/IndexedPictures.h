#pragma once

// Small pictures of every colour of a palette, for the encoders' tests.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "tests/app/PictureDecoders.h"

namespace indexed_pictures {

// count colours from first, step apart (in the 0x00BBGGRR form).
inline std::vector<TColor> Ramp(int count, TColor first, TColor step) {
  std::vector<TColor> palette;
  for (int i = 0; i < count; ++i)
    palette.push_back((first + static_cast<TColor>(i) * step) & 0xFFFFFF);
  return palette;
}

// Every colour of the palette at least once: pixel (x, y) is colour
// (x + 3y) mod n, in a picture of odd width.
inline constexpr int kWidth = 37;
inline constexpr int kHeight = 9;
inline int IndexAt(int x, int y, std::size_t n) { return (x + 3 * y) % static_cast<int>(n); }

inline TBitmap Painted(const std::vector<TColor>& palette, int width = kWidth,
                       int height = kHeight) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.ScanLine(y)[x] = TBitmap::ToPixel(palette[IndexAt(x, y, palette.size())]);
  return bitmap;
}

// What a reader shows where every index i is drawn in colours[i].
inline RgbPicture Shown(const std::vector<TColor>& colours, std::size_t n) {
  RgbPicture p{kWidth, kHeight, {}};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const TColor c = colours[IndexAt(x, y, n)];
      p.rgb.insert(p.rgb.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                 static_cast<std::uint8_t>(c >> 16)});
    }
  return p;
}

}  // namespace indexed_pictures
