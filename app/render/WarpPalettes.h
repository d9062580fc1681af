#pragma once

#include <vector>

#include "platform/Types.h"

// A warp picture's colours as a palette: entry 0 is black, entry 1 + i is
// WarpColors[i], the ring colour index i. Every pixel of a drawing is one of
// these 33 colours.
inline constexpr int kWarpPaletteSize = 33;

// The palette with every ring's colour index shift steps further along the
// table: entry 1 + i is WarpColors[(i + shift) mod 32]; entry 0 stays black.
std::vector<TColor> WarpPalette(int shift);

// The colour tables of a looping animation of frames frames: frame k's is
// WarpPalette(k), so the shades travel outward ring by ring.
std::vector<std::vector<TColor>> WarpLoopPalettes(int frames);
