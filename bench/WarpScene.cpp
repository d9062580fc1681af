#include "bench/WarpScene.h"

#include "drawing/WarpLimits.h"
#include "platform/MathRt.h"
#include "platform/Random.h"

WarpScene::WarpScene(const WarpTexts& texts) {
  warp.SetupGrid(grid);
  for (int row = 0; row < 5; ++row) grid.SetCells(1, row, texts[row]);
}

void WarpScene::Draw() {
  TScopedSeedSource seed([] { return kBenchSeed; });
  warp.Draw(grid, image);
}

// The sweep and the rings of Draw_Warp_Object, step for step, keeping the
// corners instead of painting them.
std::vector<ScenePolygon> ScenePolygons(const WarpTexts& texts) {
  const WarpParameters p = ReadWarpParameters(WarpScene(texts).grid);
  CheckWarpParameters(p);

  SplitMix64Engine random(kBenchSeed);
  std::vector<ScenePolygon> polygons;
  constexpr std::int32_t cx = WarpWidth / 2, cy = WarpHeight / 2;
  double theta = 0;
  do {
    const std::int32_t m = random.Random(p.b);
    const double theta1 = static_cast<double>(theta + (p.a + m) * WarpAngleUnit);
    std::int32_t color = random.Random(32);
    long double sinStart, cosStart, sinEnd, cosEnd;
    SinCos(theta, sinStart, cosStart);
    SinCos(theta1, sinEnd, cosEnd);
    std::array<TPoint, 4> q{};
    q[2] = q[3] = TPoint{cx, cy};
    double r = 3.0;
    do {
      r = static_cast<double>(r * p.s);
      q[0] = q[3];
      q[1] = q[2];
      q[3] = {static_cast<std::int32_t>(Round(cx + cosStart * r)),
              static_cast<std::int32_t>(Round(cy + sinStart * r))};
      q[2] = {static_cast<std::int32_t>(Round(cx + cosEnd * r)),
              static_cast<std::int32_t>(Round(cy + sinEnd * r))};
      polygons.push_back({WarpColors[color], q});
      if (--color < 0) color = 31;
    } while (r <= WarpLastRadius);
    theta = theta1;
    const std::int32_t n = random.Random(p.d);
    theta = static_cast<double>(theta + (p.c + n) * WarpAngleUnit);
  } while (theta <= WarpFullTurn);
  return polygons;
}
