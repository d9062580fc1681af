// One warp drawing's estimated and real cost: the estimate of its work, the
// polygons, rows and pixels its polygons really span in the picture, and the
// time of a whole Draw (best of the runs asked for). For searching the values
// the check accepts for the slowest ones, and for counting a scene's
// instructions under callgrind (--no-count: the Draw alone).
//
//   warp_cost [--runs N] [--no-count] [--estimate] [--size WxH] a b c d s
//
// --size: the estimate, the check and the Draw for a picture of that size
// (the real counts only for 640 x 400).
//
// --estimate: the estimate and the check alone, no drawing. The exit status
// is 1 when the values are refused.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/WarpScene.h"
#include "drawing/WarpLimits.h"
#include "platform/Exceptions.h"
#include "platform/Random.h"

namespace {

struct Real {
  double polygons = 0, rows = 0, pixels = 0;
};

// Rows of the picture each polygon's corners span, when its box meets the
// picture, and the pixels between its leftmost and rightmost corner on
// those rows, cut to the picture: what the canvas walks and fills.
Real Count(const std::vector<ScenePolygon>& polygons) {
  Real real;
  for (const ScenePolygon& p : polygons) {
    ++real.polygons;
    long long x0 = p.points[0].X, x1 = x0, y0 = p.points[0].Y, y1 = y0;
    for (const TPoint& q : p.points) {
      x0 = std::min<long long>(x0, q.X);
      x1 = std::max<long long>(x1, q.X);
      y0 = std::min<long long>(y0, q.Y);
      y1 = std::max<long long>(y1, q.Y);
    }
    if (x1 < 0 || y1 < 0 || x0 >= WarpWidth || y0 >= WarpHeight) continue;
    const long long rows = std::min<long long>(y1, WarpHeight - 1) - std::max<long long>(y0, 0) + 1;
    real.rows += static_cast<double>(rows);
    const long long cols = std::min<long long>(x1, WarpWidth - 1) - std::max<long long>(x0, 0) + 1;
    real.pixels += static_cast<double>(rows * cols);
  }
  return real;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  bool count = true;
  bool draw = true;
  int width = WarpWidth, height = WarpHeight;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--no-count") == 0) {
      count = false;
    } else if (std::strcmp(argv[i], "--estimate") == 0) {
      draw = false;
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
               std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
      ++i;
    } else {
      std::fprintf(stderr, "warp_cost: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc - i != 5) {
    std::fprintf(stderr,
                 "usage: warp_cost [--runs N] [--no-count] [--estimate] [--size WxH] a b c d s\n");
    return 2;
  }
  const WarpTexts texts = {argv[i], argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4]};
  WarpScene scene(texts);
  try {
    const WarpParameters p = ReadWarpParameters(scene.grid);
    const WarpWork w = EstimateWarpWork(p, width, height);
    std::printf(
        "estimate: wedges %.4Lg polygons %.4Lg rows %.4Lg pixels %.4Lg pen %.4Lg seconds %.4Lg\n",
        w.wedges, w.polygons, w.rows, w.pixels, w.penPixels, w.cost);
    CheckWarpParameters(p, width, height);
  } catch (const Exception& e) {
    std::printf("refused: %s\n", e.Message().c_str());
    return 1;
  }
  if (!draw) return 0;
  if (count && width == WarpWidth && height == WarpHeight) {
    const Real real = Count(ScenePolygons(texts));
    std::printf("real: polygons %.4g rows %.4g box pixels %.4g\n", real.polygons, real.rows,
                real.pixels);
  }
  TImage image(width, height);
  image.Canvas();
  const TScopedSeedSource seed([] { return kBenchSeed; });
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    scene.warp.Draw(scene.grid, image);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  std::printf("draw: %.4f s (best of %d)\n", best, runs);
  return 0;
}
