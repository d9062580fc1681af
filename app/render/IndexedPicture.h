#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"

// Where an encoder's bytes go, in order.
using TByteSink = std::function<void(std::span<const std::uint8_t>)>;

// A warp picture as palette indices: 0 is black, 1 + i is WarpColors[i], the
// ring colour index i. Every pixel of a drawing is one of these 33 colours.
struct TIndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row by row, top row first

  const std::uint8_t* Row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
};

inline constexpr int kWarpPaletteSize = 33;

// Raises Exception for a pixel of any other colour.
TIndexedPicture IndexPicture(const TBitmap& bitmap);

// The palette with every ring's colour index shift steps further along the
// table: entry 1 + i is WarpColors[(i + shift) mod 32]; entry 0 stays black.
std::array<TColor, kWarpPaletteSize> WarpPalette(int shift);
