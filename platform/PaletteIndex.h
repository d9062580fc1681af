#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/Types.h"

// Finds the palette index of every pixel of a row by its exact colour. A
// palette holds 1 to 256 colours; where a colour appears twice, its first
// index is used. Rows are 32-bit pixels as TBitmap holds them (0xFFRRGGBB);
// the alpha byte is not looked at.
class TPaletteIndex {
 public:
  // Raises Exception for an empty palette or one of more than 256 colours.
  explicit TPaletteIndex(std::span<const TColor> palette);

  int Size() const { return size_; }

  // Writes the index of row[x] to to[x] for every x. Raises Exception for a
  // pixel whose colour is not in the palette; to is then written only in part.
  void IndexRow(std::span<const std::uint32_t> row, std::uint8_t* to) const;

 private:
  static constexpr int kSlotBits = 10;                  // 1024 slots for at most 256 colours
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit colour

  static std::uint32_t Slot(std::uint32_t rgb) { return (rgb * 0x9E3779B1u) >> (32 - kSlotBits); }
  std::uint8_t Find(std::uint32_t pixel) const;

  int size_ = 0;
  std::array<std::uint32_t, 1u << kSlotBits> keys_;  // 0x00RRGGBB, or kEmpty
  std::array<std::uint8_t, 1u << kSlotBits> indices_;
};
