/*
 * Turns a bitmap drawn only in warp colours into a picture of palette indices, and builds the
 * 33-entry palette with the ring colours rotated. IndexPicture finds each pixel's index through a
 * 65536-entry table keyed on bits 8 to 23 of the pixel; the table is built once on first use.
 */
#include "app/render/IndexedPicture.h"

#include <memory>

#include "drawing/DWarp.h"
#include "platform/Exceptions.h"

namespace {

// The warp colours differ in their red and green bytes alone, so those two
// bytes find a pixel's index; -1 marks any other colour.
std::unique_ptr<std::int16_t[]> MakeLookup() {
  auto lookup = std::make_unique<std::int16_t[]>(0x10000);
  for (int key = 0; key < 0x10000; ++key) lookup[key] = -1;
  const auto key = [](TColor c) { return (TBitmap::ToPixel(c) >> 8) & 0xFFFFu; };
  lookup[key(clBlack)] = 0;
  for (int i = 0; i < 32; ++i) lookup[key(WarpColors[i])] = static_cast<std::int16_t>(1 + i);
  return lookup;
}

}  // namespace

TIndexedPicture IndexPicture(const TBitmap& bitmap) {
  // A function-local static is built on the first call only, and C++ makes that first construction
  // thread-safe.
  static const std::unique_ptr<std::int16_t[]> lookup = MakeLookup();
  TIndexedPicture picture;
  picture.width = bitmap.Width();
  picture.height = bitmap.Height();
  picture.pixels.resize(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height));
  std::uint8_t* to = picture.pixels.data();
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = row[x];
      const std::int16_t index = lookup[(p >> 8) & 0xFFFFu];
      // The table key leaves out the low byte, so that byte must be zero for a real match.
      if (index < 0 || (p & 0xFFu) != 0)
        throw Exception("The picture has a colour outside the warp colours.");
      *to++ = static_cast<std::uint8_t>(index);
    }
  }
  return picture;
}

std::array<TColor, kWarpPaletteSize> WarpPalette(int shift) {
  std::array<TColor, kWarpPaletteSize> palette{};
  palette[0] = clBlack;
  // Brings a negative shift into 0 to 31: shift -1 gives ((-1 % 32) + 32) % 32 = 31, so entry 1
  // becomes WarpColors[31].
  const int s = ((shift % 32) + 32) % 32;
  for (int i = 0; i < 32; ++i) palette[1 + i] = WarpColors[(i + s) % 32];
  return palette;
}
