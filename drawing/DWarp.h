#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "drawing/DrawingKind.h"
#include "drawing/WarpGeometry.h"
#include "drawing/WarpParameters.h"
#include "drawing/uDraw.h"
#include "platform/Extended.h"
#include "platform/Types.h"

// The warp picture: wedges of light radiating from the centre, each a chain
// of rings whose radius grows by the warp speed from ring to ring.
class Draw_Warp_Object : public Draw_Object {
 public:
  explicit Draw_Warp_Object(std::int32_t ATag);

  void SetupGrid(TStringGrid& Grid) override;
  void Draw(TStringGrid& Grid, TImage& Image) override;

  // One wedge from StartAngle to EndAngle (radians), its innermost ring in
  // WarpColors[ColorIndex], each further ring one index lower; its radii are
  // scaled to the image's size (1 at 640 x 400) and to the centre a
  // TScopedDrawingCentre gives, if one lives.
  void DrawWedge(TImage& Image, std::int32_t CX, std::int32_t CY, double StartAngle,
                 double EndAngle, std::int32_t ColorIndex, Extended Speed);
};

// Pure reds rising from 0x10 to 0xFF, then pure greens rising likewise.
extern const std::array<TColor, WarpColorCount> WarpColors;

// A warp picture's colours as a palette: entry 0 is the black background,
// entry 1 + i is WarpColors[i], the ring colour index i.
inline constexpr int kWarpPaletteSize = 1 + WarpColorCount;

// The palette with every ring's colour index shift steps further along the
// table: entry 1 + i is WarpColors[(i + shift) mod 32]; entry 0 stays black.
std::vector<TColor> WarpPalette(int shift);

// The colour tables of a looping animation of frames frames: frame k's is
// WarpPalette(k), so the shades travel outward ring by ring; WarpColorCount
// frames loop seamlessly.
std::vector<std::vector<TColor>> WarpLoopPalettes(int frames);

// The warp as a drawing type ("warp").
const TDrawingKind& WarpKind();
