#pragma once

// The warp's parameters: the rows of its table, their values once read, and
// the counts its pictures are made of.

#include <array>
#include <cstdint>

#include "drawing/DrawingKind.h"
#include "platform/Extended.h"
#include "platform/StringGrid.h"

// The default speed, 1.1 in extended precision.
inline constexpr ExtendedBits kWarpDefaultSpeedBits = {0x3FFF, 0x8CCCCCCCCCCCCCCD};

struct WarpParameters {
  Extended a = 2;      // minimum wedge width, in angle units
  std::int32_t b = 2;  // range of the random extra wedge width
  Extended c = 3;      // minimum gap width
  std::int32_t d = 3;  // range of the random extra gap width
  Extended s = ExtendedConstant(1.1L, kWarpDefaultSpeedBits);  // warp speed
};

// The parameter rows: labels and default texts of rows 0 to WarpRowCount - 1.
inline constexpr int WarpRowCount = 5;
inline constexpr std::array<const char*, WarpRowCount> WarpLabels = {
    "f:線の太さ(min)", "i:線の太さ(rnd)", "f:隙間の太さ(min)", "i:隙間の太さ(rnd)", "f:ワープ速度"};
inline constexpr std::array<const char*, WarpRowCount> WarpDefaults = {"2", "2", "3", "3", "1.1"};
// The rows the table is given; those past WarpRowCount are neither written
// nor read.
inline constexpr int WarpTableRows = 8;

// The drawing's picture at scale 1: the window's.
inline constexpr int WarpWidth = kPictureWidth;
inline constexpr int WarpHeight = kPictureHeight;

// The ring colours: the size of the colour table, which the ring colour
// indices step through.
inline constexpr int WarpColorCount = 32;

// The values of rows 0 to 4 of the table, converted in row order; a text that
// is no number raises EConvertError.
WarpParameters ReadWarpParameters(const TStringGrid& Grid);
