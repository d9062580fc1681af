// One value set's picture at one size, step by step as the renderer makes
// it: the estimate of its work, the Draw, the pixels turned into palette
// indices, the colour runs of its rows, and each encoder (PNG, a GIF of one
// frame and of F frames, BMP) with the bytes it gives. Each step the best of
// the runs, in seconds; the encoders' bytes are counted, not kept. For
// fitting the renderer's output estimate (app/render/OutputBudget).
//
//   encode_cost [--runs N] [--frames F] WxH a b c d s
//   encode_cost --check FILE [RENDERER OPTION]... -- a b c d s
//
// --check: the renderer's own estimate and check for the command, nothing
// drawn: prints the estimated seconds (drawing, the rest), bytes and the
// bound, and the time the check took; exit status 1 when the renderer would
// refuse it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/render/GifEncoder.h"
#include "app/render/OutputBudget.h"
#include "app/render/PngEncoder.h"
#include "app/render/RenderOptions.h"
#include "bench/BestSeconds.h"
#include "bench/WarpScene.h"
#include "drawing/DWarp.h"
#include "drawing/WarpLimits.h"
#include "platform/BmpFile.h"
#include "platform/Exceptions.h"
#include "platform/PaletteIndex.h"
#include "platform/Random.h"

namespace {

// The picture's palette indices, row after row, as the encoders make them.
std::vector<std::uint8_t> IndexAll(const TBitmap& bitmap) {
  const std::vector<TColor> palette = WarpPalette(0);
  const TPaletteIndex index(palette);
  const auto width = static_cast<std::size_t>(bitmap.Width());
  std::vector<std::uint8_t> indices(width * static_cast<std::size_t>(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y)
    index.IndexRow({bitmap.ScanLine(y), width}, indices.data() + y * width);
  return indices;
}

// Runs of equal indices along the rows, each row's first one counted.
double ColourRuns(const std::vector<std::uint8_t>& indices, int width, int height) {
  double runs = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * width;
    runs += 1;
    for (int x = 1; x < width; ++x) runs += row[x] != row[x - 1];
  }
  return runs;
}

int Check(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  RenderOptions options;
  std::vector<std::string> names;
  if (const std::string problem = ParseRenderOptions(args, options, names); !problem.empty()) {
    std::fprintf(stderr, "encode_cost: %s\n", problem.c_str());
    return 2;
  }
  Draw_Warp_Object warp(0);
  TStringGrid grid(2, 5);
  options.SetUpGrid(warp, grid);
  try {
    const TPictureFormat format = options.Format();
    const int frames =
        format == TPictureFormat::Gif || format == TPictureFormat::Webp ? options.Frames() : 1;
    const TDrawingKind& kind = options.Kind();
    const TDrawingWork work = kind.Estimate(grid, options.width, options.height);
    const OutputCost cost = EstimateOutputCost(work, format, options.width, options.height, frames,
                                               static_cast<int>(kind.Palette().size()));
    std::printf("estimate: draw %.4Lg s rest %.4Lg s total %.4Lg s bytes %.6Lg bound %.4Lg s\n",
                cost.drawSeconds, cost.encodeSeconds, cost.Seconds(), cost.bytes,
                options.timeLimit ? static_cast<long double>(*options.timeLimit)
                                  : MaxOutputSeconds(kind, format, options.width, options.height));
    const auto t0 = std::chrono::steady_clock::now();
    CheckOutputBudget(grid, options, names);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("check: %.1f us\n", std::chrono::duration<double>(t1 - t0).count() * 1e6);
  } catch (const Exception& e) {
    std::printf("refused: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) return Check(argc - 1, argv + 1);
  int runs = 1, frames = 32;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--frames") == 0) {
      frames = std::max(1, std::atoi(argv[i + 1]));
    } else {
      break;
    }
  }
  int width = 0, height = 0;
  if (argc - i != 6 || std::sscanf(argv[i], "%dx%d", &width, &height) != 2 || width <= 0 ||
      height <= 0) {
    std::fprintf(stderr, "usage: encode_cost [--runs N] [--frames F] WxH a b c d s\n");
    return 2;
  }
  const WarpTexts texts = {argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4], argv[i + 5]};
  WarpScene scene(texts);
  try {
    const WarpWork w = EstimateWarpWork(ReadWarpParameters(scene.grid), width, height);
    std::printf("estimate: polygons %.4Lg rows %.4Lg pixels %.4Lg pen %.4Lg seconds %.4Lg\n",
                w.polygons, w.rows, w.pixels, w.penPixels, w.cost);
    TImage image(width, height);
    image.Canvas();
    const TScopedSeedSource seed([] { return kBenchSeed; });
    const double draw = BestSeconds(runs, [&] { scene.warp.Draw(scene.grid, image); });
    const TBitmap& bitmap = *image.Picture().Bitmap();
    std::vector<std::uint8_t> indices;
    const double index = BestSeconds(runs, [&] { indices = IndexAll(bitmap); });
    std::size_t bytes = 0;
    const auto count = [&bytes](std::span<const std::uint8_t> b) { bytes += b.size(); };
    const double png = BestSeconds(runs, [&] {
      bytes = 0;
      EncodePng(bitmap, WarpPalette(0), count);
    });
    const std::size_t pngBytes = bytes;
    const double gif1 = BestSeconds(runs, [&] {
      bytes = 0;
      EncodeGifLoop(bitmap, WarpLoopPalettes(1), 4, count);
    });
    const std::size_t gif1Bytes = bytes;
    const double gifF = BestSeconds(runs, [&] {
      bytes = 0;
      EncodeGifLoop(bitmap, WarpLoopPalettes(frames), 4, count);
    });
    const std::size_t gifFBytes = bytes;
    std::size_t bmpBytes = 0;
    const double bmp = BestSeconds(runs, [&] { bmpBytes = EncodeBmp(bitmap).size(); });
    std::printf("draw %.4f s  index %.4f s  runs %.6g\n", draw, index,
                ColourRuns(indices, width, height));
    std::printf("png %.4f s %zu bytes\n", png, pngBytes);
    std::printf("gif 1 frame %.4f s %zu bytes\n", gif1, gif1Bytes);
    std::printf("gif %d frames %.4f s %zu bytes\n", frames, gifF, gifFBytes);
    std::printf("bmp %.4f s %zu bytes\n", bmp, bmpBytes);
  } catch (const Exception& e) {
    std::printf("refused: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
