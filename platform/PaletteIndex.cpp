#include "platform/PaletteIndex.h"

#include <cstdio>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

namespace {

// Two table sizes, so that the row loop shifts by a constant: 2^12 slots
// (16 KiB) take up to 64 colours without two in a slot for about every other
// multiplier; 2^16 slots (256 KiB) take 256 colours so.
constexpr int kSmallBits = 12;
constexpr int kLargeBits = 16;
constexpr std::size_t kSmallLimit = 64;

}  // namespace

std::uint32_t TPaletteIndex::Multiplier(int attempt) {
  return (0x9E3779B1u + 0x3C6EF372u * static_cast<std::uint32_t>(attempt)) << 8;
}

// Whether the palette's colours take different slots with this multiplier;
// the table is filled either way, a repeated colour with its first index.
template <int kSlotBits>
bool TPaletteIndex::Fits(std::uint32_t multiplier) {
  constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  std::vector<std::int16_t> taken(kSlots, -1);  // the index in a slot, or -1
  bool fits = true;
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    std::int16_t& slot = taken[Slot<kSlotBits>(colors_[i], multiplier)];
    if (slot < 0)
      slot = static_cast<std::int16_t>(i);
    else if (colors_[static_cast<std::size_t>(slot)] != colors_[i])
      fits = false;
  }
  // A free slot holds a colour that hashes elsewhere: 0 (slot 0), or in slot
  // 0 the first colour that does not hash there.
  std::uint32_t elsewhere = 1;
  while (Slot<kSlotBits>(elsewhere, multiplier) == 0) ++elsewhere;
  table_.resize(kSlots);
  for (std::size_t s = 0; s < kSlots; ++s) {
    const std::int16_t i = taken[s];
    const std::uint32_t rgb = i >= 0   ? colors_[static_cast<std::size_t>(i)]
                              : s == 0 ? elsewhere
                                       : 0;
    table_[s] = rgb << 8 | static_cast<std::uint32_t>(i >= 0 ? i : 0);
  }
  multiplier_ = multiplier;
  large_ = kSlotBits == kLargeBits;
  return fits;
}

// The table is direct-mapped, so a pixel costs one load and one comparison.
// Should no multiplier fit, the colours that lost their slot are found by
// IndexRowExactly.
TPaletteIndex::TPaletteIndex(std::span<const TColor> palette) {
  if (palette.empty() || palette.size() > 256)
    throw Exception("A palette holds 1 to 256 colours, not " + std::to_string(palette.size()) +
                    ".");
  for (const TColor c : palette) colors_.push_back(TBitmap::ToPixel(c) & 0xFFFFFFu);
  if (colors_.size() <= kSmallLimit)
    for (int attempt = 0; attempt < kTries; ++attempt)
      if (Fits<kSmallBits>(Multiplier(attempt))) return;
  for (int attempt = 0; attempt < kTries; ++attempt)
    if (Fits<kLargeBits>(Multiplier(attempt))) return;
}

// No branch a pixel: the differences are gathered, and the row is gone
// through again only when a pixel missed. Returns them; a pixel missed where
// bits above the lowest byte are set.
template <int kSlotBits>
std::uint32_t TPaletteIndex::IndexRowFast(std::span<const std::uint32_t> row,
                                          std::uint8_t* to) const {
  // The members are read once: a store through to may alias them.
  const std::uint32_t* table = table_.data();
  const std::uint32_t multiplier = multiplier_;
  std::uint32_t differences = 0;
  const auto one = [&](std::size_t x) {
    const std::uint32_t pixel = row[x];
    const std::uint32_t entry = table[Slot<kSlotBits>(pixel, multiplier)];
    to[x] = static_cast<std::uint8_t>(entry);
    return entry ^ (pixel << 8);  // the alpha byte is shifted out
  };
  std::size_t x = 0;
  for (; x + 4 <= row.size(); x += 4) differences |= one(x) | one(x + 1) | one(x + 2) | one(x + 3);
  for (; x < row.size(); ++x) differences |= one(x);
  return differences;
}

void TPaletteIndex::IndexRow(std::span<const std::uint32_t> row, std::uint8_t* to) const {
  const std::uint32_t differences =
      large_ ? IndexRowFast<kLargeBits>(row, to) : IndexRowFast<kSmallBits>(row, to);
  if ((differences >> 8) != 0) IndexRowExactly(row, to);
}

void TPaletteIndex::IndexRowExactly(std::span<const std::uint32_t> row, std::uint8_t* to) const {
  for (std::size_t x = 0; x < row.size(); ++x) {
    const std::uint32_t rgb = row[x] & 0xFFFFFFu;
    const std::uint32_t entry =
        table_[large_ ? Slot<kLargeBits>(rgb, multiplier_) : Slot<kSmallBits>(rgb, multiplier_)];
    if ((entry >> 8) == rgb) {
      to[x] = static_cast<std::uint8_t>(entry);
      continue;
    }
    std::size_t i = 0;
    while (i < colors_.size() && colors_[i] != rgb) ++i;
    if (i == colors_.size()) {
      char text[80];
      std::snprintf(text, sizeof text, "The picture has a colour outside its palette: #%06X.",
                    static_cast<unsigned>(rgb));
      throw Exception(text);
    }
    to[x] = static_cast<std::uint8_t>(i);
  }
}
