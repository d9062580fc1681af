#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Types.h"

// Finds the palette index of every pixel of a row by its exact colour. A
// palette holds 1 to 256 colours; where a colour appears twice, its first
// index is used. Rows are 32-bit pixels as TBitmap holds them (0xFFRRGGBB);
// the alpha byte is not looked at.
class TPaletteIndex {
 public:
  // Raises Exception for an empty palette or one of more than 256 colours.
  explicit TPaletteIndex(std::span<const TColor> palette);

  int Size() const { return static_cast<int>(colors_.size()); }

  // The hash multipliers tried in turn for each table size (see Slot).
  static constexpr int kTries = 16;
  static std::uint32_t Multiplier(int attempt);

  // Writes the index of row[x] to to[x] for every x. Raises Exception for a
  // pixel whose colour is not in the palette; to is then written only in part.
  void IndexRow(std::span<const std::uint32_t> row, std::uint8_t* to) const;

 private:
  // The table's slot of a pixel: the top bits of its colour times the
  // multiplier. The multiplier's low byte is 0, so the alpha byte is
  // multiplied out.
  template <int kSlotBits>
  static std::uint32_t Slot(std::uint32_t pixel, std::uint32_t multiplier) {
    return (pixel * multiplier) >> (32 - kSlotBits);
  }
  template <int kSlotBits>
  bool Fits(std::uint32_t multiplier);
  template <int kSlotBits>
  std::uint32_t IndexRowFast(std::span<const std::uint32_t> row, std::uint8_t* to) const;
  void IndexRowExactly(std::span<const std::uint32_t> row, std::uint8_t* to) const;

  std::vector<std::uint32_t> colors_;  // the palette as 0x00RRGGBB
  // One entry a slot, (rgb << 8) | index, for the colour that hashes there;
  // a slot no colour took holds a colour of another slot, so no pixel
  // matches it.
  std::vector<std::uint32_t> table_;
  std::uint32_t multiplier_ = 0;
  bool large_ = false;  // the table has 2^16 slots, else 2^12
};
