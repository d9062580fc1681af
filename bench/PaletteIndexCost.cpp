// The palette indexer beside the lookup the renderer used before it: a
// 64 Ki-entry table keyed on the red and green bytes, which only the warp
// colours could use. A default picture at 640 x 400 and 3840 x 2160; the
// three ways take turns, each the best of RUNS rounds, in nanoseconds a
// pixel:
//   red_green   the old table, the whole picture into one indexed buffer
//   palette     TPaletteIndex, the whole picture into one indexed buffer
//   palette_row TPaletteIndex row by row into one row's buffer, as the PNG
//               and GIF encoders use it
//
//   palette_index_cost [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bench/WarpScene.h"
#include "drawing/DWarp.h"
#include "platform/PaletteIndex.h"
#include "platform/Random.h"

namespace {

class RedGreenLookup {
 public:
  explicit RedGreenLookup(const std::vector<TColor>& palette) : lookup_(0x10000, -1) {
    for (std::size_t i = 0; i < palette.size(); ++i)
      lookup_[(TBitmap::ToPixel(palette[i]) >> 8) & 0xFFFFu] = static_cast<std::int16_t>(i);
  }
  void Index(const TBitmap& bitmap, std::uint8_t* to) const {
    for (int y = 0; y < bitmap.Height(); ++y) {
      const std::uint32_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x) {
        const std::uint32_t p = row[x];
        const std::int16_t index = lookup_[(p >> 8) & 0xFFFFu];
        if (index < 0 || (p & 0xFFu) != 0) throw std::runtime_error("a colour outside");
        *to++ = static_cast<std::uint8_t>(index);
      }
    }
  }

 private:
  std::vector<std::int16_t> lookup_;
};

double Seconds(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const std::pair<int, int> sizes[] = {{640, 400}, {3840, 2160}};
  std::printf("%-11s %10s %10s %12s\n", "size", "red_green", "palette", "palette_row");
  for (const auto& [width, height] : sizes) {
    WarpScene scene(kDefaultTexts);
    TImage image(width, height);
    const TScopedSeedSource seed([] { return kBenchSeed; });
    scene.warp.Draw(scene.grid, image);
    const TBitmap& bitmap = *image.Picture().Bitmap();
    const std::vector<TColor> palette = WarpPalette(0);
    const RedGreenLookup old(palette);
    const TPaletteIndex index(palette);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> whole(pixels), wholeOld(pixels),
        line(static_cast<std::size_t>(width));
    double best[3] = {1e9, 1e9, 1e9};
    unsigned checksum = 0;
    for (int run = 0; run < runs; ++run) {
      best[0] = std::min(best[0], Seconds([&] { old.Index(bitmap, wholeOld.data()); }));
      best[1] = std::min(best[1], Seconds([&] {
                           for (int y = 0; y < height; ++y)
                             index.IndexRow({bitmap.ScanLine(y), line.size()},
                                            whole.data() + static_cast<std::size_t>(y) * width);
                         }));
      best[2] = std::min(best[2], Seconds([&] {
                           for (int y = 0; y < height; ++y) {
                             index.IndexRow({bitmap.ScanLine(y), line.size()}, line.data());
                             checksum += line[static_cast<std::size_t>(y) % line.size()];
                           }
                         }));
    }
    if (whole != wholeOld) {
      std::fprintf(stderr, "the two ways disagree\n");
      return 1;
    }
    const double ns = 1e9 / static_cast<double>(pixels);
    std::printf("%5dx%-5d %10.3f %10.3f %12.3f%s\n", width, height, best[0] * ns, best[1] * ns,
                best[2] * ns, checksum == 1 ? " " : "");
  }
  return 0;
}
