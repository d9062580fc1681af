/*
 * Builds the warp palettes: black first, then the 32 ring colours rotated by a shift, with one
 * palette per animation frame.
 */
#include "app/render/WarpPalettes.h"

#include "drawing/DWarp.h"

std::vector<TColor> WarpPalette(int shift) {
  std::vector<TColor> palette(kWarpPaletteSize);
  palette[0] = clBlack;
  // Wraps any shift into 0 to 31, so -1 gives 31.
  const int s = ((shift % 32) + 32) % 32;
  for (int i = 0; i < 32; ++i) palette[1 + i] = WarpColors[(i + s) % 32];
  return palette;
}

std::vector<std::vector<TColor>> WarpLoopPalettes(int frames) {
  std::vector<std::vector<TColor>> palettes;
  for (int k = 0; k < frames; ++k) palettes.push_back(WarpPalette(k));
  return palettes;
}
