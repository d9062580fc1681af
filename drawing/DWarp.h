#pragma once

#include <array>
#include <cstdint>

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
  // WarpColors[ColorIndex], each further ring one index lower.
  void DrawWedge(TImage& Image, std::int32_t CX, std::int32_t CY, double StartAngle,
                 double EndAngle, std::int32_t ColorIndex, long double Speed);
};

// The angle unit: a quarter degree, with 6.28318 standing for a full turn.
inline constexpr long double WarpAngleUnit = 6.28318L / 1440;
inline constexpr long double WarpFullTurn = 6.28318L;
inline constexpr int WarpWidth = 640;
inline constexpr int WarpHeight = 400;
inline constexpr double WarpFirstRadius = 3.0;
inline constexpr double WarpLastRadius = 500.0;

// The same picture on an image of any size: the centre at (width / 2,
// height / 2) and every radius scaled by max(width / 640, height / 400), so
// that the wedges reach every corner as they do at 640 x 400 (scale 1).
double WarpRadiusScale(int width, int height);

// Pure reds rising from 0x10 to 0xFF, then pure greens rising likewise.
extern const std::array<TColor, 32> WarpColors;

// The parameter rows: labels and default texts of rows 0 to 4.
inline constexpr std::array<const char*, 5> WarpLabels = {
    "f:線の太さ(min)", "i:線の太さ(rnd)", "f:隙間の太さ(min)", "i:隙間の太さ(rnd)",
    "f:ワープ速度"};
inline constexpr std::array<const char*, 5> WarpDefaults = {"2", "2", "3", "3", "1.1"};
