#include "platform/PaletteIndex.h"

#include <cstdio>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

TPaletteIndex::TPaletteIndex(std::span<const TColor> palette) {
  if (palette.empty() || palette.size() > 256)
    throw Exception("A palette holds 1 to 256 colours, not " + std::to_string(palette.size()) +
                    ".");
  size_ = static_cast<int>(palette.size());
  keys_.fill(kEmpty);
  indices_.fill(0);
  for (int i = 0; i < size_; ++i) {
    const std::uint32_t rgb = TBitmap::ToPixel(palette[i]) & 0xFFFFFFu;
    std::uint32_t slot = Slot(rgb);
    while (keys_[slot] != kEmpty && keys_[slot] != rgb) slot = (slot + 1) & (keys_.size() - 1);
    if (keys_[slot] == rgb) continue;  // the first index stays
    keys_[slot] = rgb;
    indices_[slot] = static_cast<std::uint8_t>(i);
  }
}

std::uint8_t TPaletteIndex::Find(std::uint32_t pixel) const {
  const std::uint32_t rgb = pixel & 0xFFFFFFu;
  // At most a quarter of the slots are taken, so every probe ends at an
  // empty slot soon.
  for (std::uint32_t slot = Slot(rgb);; slot = (slot + 1) & (keys_.size() - 1)) {
    if (keys_[slot] == rgb) return indices_[slot];
    if (keys_[slot] == kEmpty) break;
  }
  char text[80];
  std::snprintf(text, sizeof text, "The picture has a colour outside its palette: #%06X.",
                static_cast<unsigned>(rgb));
  throw Exception(text);
}

void TPaletteIndex::IndexRow(std::span<const std::uint32_t> row, std::uint8_t* to) const {
  // Pictures are long runs of one colour: the last pixel's index is kept.
  if (row.empty()) return;
  std::uint32_t last = row[0];
  std::uint8_t lastIndex = Find(last);
  for (const std::uint32_t pixel : row) {
    if (pixel != last) {
      lastIndex = Find(pixel);
      last = pixel;
    }
    *to++ = lastIndex;
  }
}
