/*
 * Sets up a warp drawing from five parameter texts and rebuilds, with the same benchmark seed, the
 * polygon list its Draw paints, so that callers can time the whole drawing and the bare polygons
 * apart.
 */
#include "bench/WarpScene.h"

#include "drawing/WarpGeometry.h"
#include "drawing/WarpLimits.h"
#include "platform/Random.h"

WarpScene::WarpScene(const WarpTexts& texts) {
  warp.SetupGrid(grid);
  // SetupGrid runs first, so these texts in column 1 replace its defaults.
  for (int row = 0; row < 5; ++row) grid.SetCells(1, row, texts[row]);
}

void WarpScene::Draw() {
  TScopedSeedSource seed([] { return kBenchSeed; });
  warp.Draw(grid, image);
}

std::vector<ScenePolygon> ScenePolygons(const WarpTexts& texts) {
  const WarpParameters p = ReadWarpParameters(WarpScene(texts).grid);
  CheckWarpParameters(p);

  SplitMix64Engine random(kBenchSeed);
  std::vector<ScenePolygon> polygons;
  WalkWarpPolygons(
      p, WarpFrame{}, [&random](std::int32_t n) { return random.Random(n); },
      [&polygons](const std::array<TPoint, 4>& q, std::int32_t color) {
        polygons.push_back({WarpColors[color], q});
      });
  return polygons;
}
