// The default picture's polygon walk (the sweep, each wedge's sines and
// cosines and every ring's corners) in whichever extended arithmetic the
// build chose: the x87's, or the portable form. bench/walk_cost.sh builds it
// both ways, and for WebAssembly, and runs them side by side.
//
// walk_cost [PICTURES [RUNS]]: the best of RUNS timings of PICTURES walks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/BestSeconds.h"
#include "drawing/WarpGeometry.h"
#include "platform/Random.h"

int main(int argc, char** argv) {
  const int pictures = argc > 1 ? std::atoi(argv[1]) : 200;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const WarpParameters p;
  const WarpFrame frame = WarpFrame::ForSize(WarpWidth, WarpHeight);
  std::uint64_t polygons = 0, sum = 0;
  const double seconds = BestSeconds(runs, [&] {
    polygons = 0;
    for (int i = 0; i < pictures; ++i) {
      SplitMix64Engine engine(static_cast<std::uint64_t>(i));
      WalkWarpPolygons(
          p, frame, [&engine](std::int32_t n) { return engine.Random(n); },
          [&](const std::array<TPoint, 4>& corners, std::int32_t color) {
            sum += static_cast<std::uint32_t>(corners[3].X + corners[2].Y + color);
            ++polygons;
          });
    }
  });
  std::printf("%s: %.1f us a picture, %.1f ns a polygon (%llu polygons a picture, check %llx)\n",
              SORAMIKA_PORTABLE_EXTENDED ? "portable" : "x87", seconds / pictures * 1e6,
              seconds / static_cast<double>(polygons) * 1e9,
              static_cast<unsigned long long>(polygons / pictures),
              static_cast<unsigned long long>(sum));
  return 0;
}
