// The cost of one default picture by size, from 640 x 400 to 7680 x 4320:
// the whole Draw on the canvas, the pixels turned into palette indices row by
// row (as the GIF encoder does, into one row's buffer), the PNG encoder on
// one thread and on every thread there is (AvailableThreads), and the BMP
// encoder, each writing to a sink that only counts, each the best of several
// runs, in milliseconds and nanoseconds per pixel.
//
//   size_cost [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/render/PngEncoder.h"
#include "bench/BestSeconds.h"
#include "bench/WarpScene.h"
#include "drawing/DWarp.h"
#include "platform/BmpFile.h"
#include "platform/PaletteIndex.h"
#include "platform/Random.h"
#include "platform/Threads.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::pair<int, int> sizes[] = {{640, 400},   {1280, 800},  {1920, 1080},
                                       {2560, 1600}, {3840, 2160}, {7680, 4320}};
  const int threads = AvailableThreads();
  std::printf("%-11s %9s %9s %8s %9s %9s %9s %9s %10s\n", "size", "pixels", "Draw_ms", "ns/px",
              "index_ms", "png_ms", ("png_" + std::to_string(threads) + "t_ms").c_str(), "bmp_ms",
              "png_bytes");
  for (const auto& [width, height] : sizes) {
    WarpScene scene(kDefaultTexts);
    TImage image(width, height);
    const TScopedSeedSource seed([] { return kBenchSeed; });
    const double draw = BestSeconds(runs, [&] { scene.warp.Draw(scene.grid, image); });
    const TBitmap& bitmap = *image.Picture().Bitmap();
    const std::vector<TColor> palette = WarpPalette(0);
    const TPaletteIndex paletteIndex(palette);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width));
    unsigned checksum = 0;  // keeps the indexing from being optimised away
    const double index = BestSeconds(runs, [&] {
      for (int y = 0; y < height; ++y) {
        paletteIndex.IndexRow({bitmap.ScanLine(y), line.size()}, line.data());
        checksum += line[static_cast<std::size_t>(y) % line.size()];
      }
    });
    std::size_t pngBytes = 0;
    const double png = BestSeconds(runs, [&] {
      pngBytes = 0;
      EncodePng(bitmap, palette, [&](std::span<const std::uint8_t> b) { pngBytes += b.size(); });
    });
    std::size_t allBytes = 0;
    const double pngAll = BestSeconds(runs, [&] {
      allBytes = 0;
      EncodePng(
          bitmap, palette, palette, std::nullopt,
          [&](std::span<const std::uint8_t> b) { allBytes += b.size(); }, threads);
    });
    if (allBytes != pngBytes) std::printf("the PNG's bytes differ by the threads\n");
    std::size_t bmpBytes = 0;
    const double bmp = BestSeconds(runs, [&] {
      EncodeBmp(bitmap, [&](std::span<const std::uint8_t> b) { bmpBytes += b.size(); });
    });
    if (checksum == 1 && bmpBytes == 1) std::printf("\n");
    const double pixels = static_cast<double>(width) * height;
    std::printf("%5dx%-5d %9.0f %9.2f %8.2f %9.2f %9.2f %9.2f %9.2f %10zu\n", width, height, pixels,
                draw * 1e3, draw / pixels * 1e9, index * 1e3, png * 1e3, pngAll * 1e3, bmp * 1e3,
                pngBytes);
  }
  return 0;
}
