// The warp drawn on pictures of other sizes than the window's 640 x 400.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "drawing/DWarp.h"
#include "drawing/WarpLimits.h"
#include "platform/Bitmap.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "platform/StringGrid.h"

namespace {

WarpParameters Parameters(const char* a, const char* b, const char* c, const char* d,
                          const char* s) {
  TStringGrid grid(2, 5);
  const char* texts[] = {a, b, c, d, s};
  for (int row = 0; row < 5; ++row) grid.SetCells(1, row, texts[row]);
  return ReadWarpParameters(grid);
}

}  // namespace

// Wedges side by side with hardly a gap cover the whole picture out to its
// corners at every size, as they do at 640 x 400: the centre moves to the
// middle and the radii grow with the longer side.
TEST(WarpSizeTest, TheWedgesReachEveryCornerAtAnySize) {
  for (const auto& [width, height] :
       {std::pair{640, 400}, {3000, 200}, {200, 3000}, {1920, 1080}, {7, 5}, {641, 401}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Draw_Warp_Object warp(0);
    TStringGrid grid(2, 5);
    warp.SetupGrid(grid);
    for (const auto& [row, text] : {std::pair{0, "4"}, {1, "0"}, {2, "0.001"}, {3, "0"}})
      grid.SetCells(1, row, text);
    TImage image(width, height);
    const TScopedSeedSource seed([] { return std::uint64_t{1}; });
    warp.Draw(grid, image);
    const TBitmap& bitmap = *image.Picture().Bitmap();
    ASSERT_EQ(bitmap.Width(), width);
    ASSERT_EQ(bitmap.Height(), height);
    int black = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) black += bitmap.Pixel(x, y) == clBlack;
    EXPECT_EQ(black, 0);
  }
}

// The bound on the work counts the picture's size: what is just accepted at
// 640 x 400 is refused where the same drawing covers a picture of 36 times
// the pixels and radii six times as long; the defaults draw at every size.
TEST(WarpSizeTest, TheWorkBoundGrowsWithThePicture) {
  const WarpParameters defaults = Parameters("2", "2", "3", "3", "1.1");
  EXPECT_NO_THROW(CheckWarpParameters(defaults, 16384, 16384));
  EXPECT_NO_THROW(CheckWarpParameters(defaults, 16384, 1));
  EXPECT_LT(EstimateWarpSeconds(defaults), EstimateWarpSeconds(defaults, 3840, 2160));
  EXPECT_EQ(EstimateWarpWork(defaults).polygons, EstimateWarpWork(defaults, 3840, 2160).polygons);

  for (const WarpParameters& p :
       {Parameters("0.0015526443598962536", "0", "0.0015526443598962536", "0", "16000"),
        Parameters("0.004541583904737561", "0", "0.004541583904737561", "0", "-1000"),
        Parameters("100", "0", "-99.5", "0", "-1.0428260586526434")}) {
    SCOPED_TRACE(static_cast<double>(p.s));
    EXPECT_NO_THROW(CheckWarpParameters(p));
    EXPECT_THROW(CheckWarpParameters(p, 3840, 2160), EParameterError);
  }
  // Radii six times as long leave the coordinates' range sooner.
  const WarpParameters far =
      Parameters("0.0024152726005353163", "0", "0.0024152726005353163", "0", "7e8");
  EXPECT_NO_THROW(CheckWarpParameters(far));
  EXPECT_THROW(CheckWarpParameters(far, 3840, 2160), EParameterError);
}
