// A default picture's loop as GIF and as WebP at each effort of libwebp's
// lossless coder: seconds (the best of the runs), bytes, and the WebP's bytes
// over the GIF's. For choosing the renderer's effort (kWebpDefaultEffort) and
// fitting its WebP estimate (app/render/OutputBudget).
//
//   webp_cost [--runs N] [--frames F] [--size WxH] [EFFORT]...
//
// Without efforts it tries 0 to 9. Exit status 1 when the renderer's own
// effort gives a loop of more than kMaxRatio times the GIF's bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/render/GifEncoder.h"
#include "app/render/WebpEncoder.h"
#include "bench/BestSeconds.h"
#include "bench/WarpScene.h"
#include "drawing/DWarp.h"
#include "platform/Random.h"

namespace {

// What the renderer promises: a WebP loop at most this part of the GIF's.
constexpr double kMaxRatio = 0.6;

}  // namespace

int main(int argc, char** argv) {
  int runs = 1, frames = 32, width = 640, height = 400;
  std::vector<int> efforts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
    } else {
      efforts.push_back(std::atoi(argv[i]));
    }
  }
  if (efforts.empty())
    for (int e = 0; e <= 9; ++e) efforts.push_back(e);

  WarpScene scene(kDefaultTexts);
  TImage image(width, height);
  image.Canvas();
  const TScopedSeedSource seed([] { return kBenchSeed; });
  scene.warp.Draw(scene.grid, image);
  const TBitmap& bitmap = *image.Picture().Bitmap();
  const auto palettes = WarpLoopPalettes(frames);

  std::size_t bytes = 0;
  const auto count = [&bytes](std::span<const std::uint8_t> b) { bytes += b.size(); };
  const double gif = BestSeconds(runs, [&] {
    bytes = 0;
    EncodeGifLoop(bitmap, palettes, 4, count);
  });
  const std::size_t gifBytes = bytes;
  std::printf("%dx%d, %d frames\ngif          %8.4f s %9zu bytes\n", width, height, frames, gif,
              gifBytes);
  int status = 0;
  for (const int effort : efforts) {
    const double webp = BestSeconds(runs, [&] {
      bytes = 0;
      EncodeWebp(bitmap, palettes, 40, count, {}, effort);
    });
    const double ratio = static_cast<double>(bytes) / static_cast<double>(gifBytes);
    std::printf("webp effort %d %7.4f s %9zu bytes %.3f of the GIF%s\n", effort, webp, bytes, ratio,
                effort == kWebpDefaultEffort ? " (the renderer's)" : "");
    if (effort == kWebpDefaultEffort && ratio > kMaxRatio) status = 1;
  }
  return status;
}
