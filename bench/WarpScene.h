#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "drawing/DWarp.h"
#include "platform/Image.h"
#include "platform/StringGrid.h"

// The seed of every measured picture.
inline constexpr std::uint64_t kBenchSeed = 20260101;

// The five parameter texts of one measured picture.
using WarpTexts = std::array<const char*, 5>;
inline constexpr WarpTexts kDefaultTexts = {"2", "2", "3", "3", "1.1"};

// A warp drawing set up with the given texts, drawn on demand with the
// benchmark's seed.
struct WarpScene {
  explicit WarpScene(const WarpTexts& texts);
  void Draw();

  Draw_Warp_Object warp{0};
  TStringGrid grid{2, 5};
  TImage image{WarpWidth, WarpHeight};
};

struct ScenePolygon {
  TColor color;
  std::array<TPoint, 4> points;
};

// The polygons one Draw of the scene paints after clearing the picture, in
// order.
std::vector<ScenePolygon> ScenePolygons(const WarpTexts& texts);
