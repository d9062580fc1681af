#pragma once

#include <array>
#include <cstdint>

#include "drawing/WarpGeometry.h"
#include "drawing/uDraw.h"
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
  // scaled to the image's size (1 at 640 x 400).
  void DrawWedge(TImage& Image, std::int32_t CX, std::int32_t CY, double StartAngle,
                 double EndAngle, std::int32_t ColorIndex, long double Speed);
};

// Pure reds rising from 0x10 to 0xFF, then pure greens rising likewise.
extern const std::array<TColor, 32> WarpColors;

// The parameter rows: labels and default texts of rows 0 to 4.
inline constexpr std::array<const char*, 5> WarpLabels = {
    "f:線の太さ(min)", "i:線の太さ(rnd)", "f:隙間の太さ(min)", "i:隙間の太さ(rnd)", "f:ワープ速度"};
inline constexpr std::array<const char*, 5> WarpDefaults = {"2", "2", "3", "3", "1.1"};
