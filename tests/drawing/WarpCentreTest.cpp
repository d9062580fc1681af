// The warp radiating from a centre other than the middle (TScopedDrawingCentre,
// WarpFrame::ForCentre), and from the middle of odd sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/DWarp.h"
#include "drawing/DrawingCentre.h"
#include "drawing/WarpLimits.h"
#include "platform/Bitmap.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "platform/StringGrid.h"

namespace {

// One Draw of the texts (rows 0 to 3; the speed stays 1.1) at width x
// height, from centre if given, with seed 1.
TBitmap Drawn(const std::vector<const char*>& texts, int width, int height,
              std::optional<TPoint> centre = std::nullopt) {
  Draw_Warp_Object warp(0);
  TStringGrid grid(2, 5);
  warp.SetupGrid(grid);
  for (std::size_t row = 0; row < texts.size(); ++row)
    grid.SetCells(1, static_cast<int>(row), texts[row]);
  TImage image(width, height);
  const TScopedSeedSource seed([] { return std::uint64_t{1}; });
  std::optional<TScopedDrawingCentre> scope;
  if (centre) scope.emplace(*centre);
  warp.Draw(grid, image);
  return *image.Picture().Bitmap();
}

bool Same(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.Width(), b.ScanLine(y))) return false;
  return true;
}

std::string Name(int width, int height, TPoint centre) {
  return std::to_string(width) + "x" + std::to_string(height) + " from " +
         std::to_string(centre.X) + "," + std::to_string(centre.Y);
}

WarpParameters Thin(long double width, long double s) {
  WarpParameters p;
  p.a = width;
  p.b = 0;
  p.c = width;
  p.d = 0;
  p.s = s;
  return p;
}

}  // namespace

// Four thin spokes, one wedge of a quarter degree every quarter turn, run
// right, down, left and up along the centre's row and column: at odd sizes
// the middle is W/2, H/2 rounded down (641 x 401 radiates from 320, 200,
// not 321, 201), and a centre given elsewhere is where they start.
TEST(WarpCentreTest, SpokesRunAlongTheCentresRowAndColumn) {
  struct Case {
    int width, height;
    std::optional<TPoint> given;  // none: the middle
    TPoint centre;
  };
  const Case cases[] = {
      {641, 401, std::nullopt, {320, 200}},   {640, 400, std::nullopt, {320, 200}},
      {201, 301, std::nullopt, {100, 150}},   {640, 400, TPoint{100, 300}, {100, 300}},
      {641, 401, TPoint{0, 0}, {0, 0}},       {641, 401, TPoint{640, 400}, {640, 400}},
      {640, 400, TPoint{639, 13}, {639, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.width, c.height, c.centre));
    const TBitmap b = Drawn({"1", "0", "359", "0"}, c.width, c.height, c.given);
    const auto lit = [&](int x, int y) { return b.Pixel(x, y) != clBlack; };
    EXPECT_TRUE(lit(c.centre.X, c.centre.Y));
    int along = 0, beside = 0;
    for (int k = 3; k < 60; ++k) {
      for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
        const int x = c.centre.X + dx * k, y = c.centre.Y + dy * k;
        if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
        along += !lit(x, y);
        // One pixel to the side, towards the bottom right: black so near
        // the centre, where a spoke is less than a pixel wide.
        const int sx = x + (dx == 0), sy = y + (dy == 0);
        if (sx < c.width && sy < c.height) beside += lit(sx, sy);
      }
    }
    EXPECT_EQ(along, 0) << "unlit pixels on the spokes";
    EXPECT_EQ(beside, 0) << "lit pixels beside them";
  }
}

// Wedges side by side cover the whole picture from any centre, out to the
// farthest corner, as they do from the middle: the radii grow with the
// distance to it. Without that growth a corner centre leaves the opposite
// corner black.
TEST(WarpCentreTest, TheWedgesReachTheFarthestCornerFromAnyCentre) {
  struct Case {
    int width, height;
    TPoint centre;
  };
  const Case cases[] = {
      {640, 400, {0, 0}},     {640, 400, {639, 399}}, {640, 400, {0, 399}},
      {640, 400, {639, 0}},   {640, 400, {100, 300}}, {640, 400, {320, 0}},
      {640, 400, {0, 200}},   {641, 401, {640, 400}}, {3000, 200, {2999, 100}},
      {200, 3000, {0, 2999}}, {7, 5, {0, 0}},         {1, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.width, c.height, c.centre));
    const TBitmap b = Drawn({"4", "0", "0.001", "0"}, c.width, c.height, c.centre);
    int black = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) black += b.Pixel(x, y) == clBlack;
    EXPECT_EQ(black, 0);
  }
}

// The middle given as the centre is the picture without one, pixel for
// pixel, at even and odd sizes; one pixel off it is another picture.
TEST(WarpCentreTest, TheMiddleGivenIsThePictureWithoutACentre) {
  for (const auto& [width, height] : {std::pair{640, 400}, {641, 401}, {37, 23}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::vector<const char*> defaults = {"2", "2", "3", "3"};
    const TBitmap plain = Drawn(defaults, width, height);
    const TPoint middle{width / 2, height / 2};
    EXPECT_TRUE(Same(Drawn(defaults, width, height, middle), plain));
    EXPECT_FALSE(Same(Drawn(defaults, width, height, TPoint{middle.X + 1, middle.Y}), plain));
    const WarpFrame frame = WarpFrame::ForCentre(width, height, middle.X, middle.Y);
    EXPECT_EQ(frame.Scale, WarpFrame::ForSize(width, height).Scale);
  }
}

// The radii grow by the farthest corner's distance against the middle's:
// twice from a corner of an even picture, not at all from the middle.
TEST(WarpCentreTest, TheRadiiGrowWithTheDistanceToTheFarthestCorner) {
  struct Case {
    int width, height, x, y;
    double scale;
  };
  const Case cases[] = {
      {640, 400, 0, 0, 2.0},
      {640, 400, 639, 399, std::hypot(639.0, 399.0) / std::hypot(320.0, 200.0)},
      {1280, 400, 0, 200, 2.0 * std::hypot(1280.0, 200.0) / std::hypot(640.0, 200.0)},
      {640, 400, 320, 0, std::hypot(320.0, 400.0) / std::hypot(320.0, 200.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.width, c.height, {c.x, c.y}));
    const WarpFrame frame = WarpFrame::ForCentre(c.width, c.height, c.x, c.y);
    EXPECT_EQ(frame.CX, c.x);
    EXPECT_EQ(frame.CY, c.y);
    EXPECT_NEAR(frame.Scale, c.scale, 1e-12);
  }
}

// The bound on the work counts the centre: thin spokes just accepted from
// the middle are refused from a corner, where every radius is twice as long
// and the spokes cross the whole picture; the drawing type's estimate, which
// the renderer's budget asks, reads the scoped centre; without one it is the
// middle's, as the window program asks it.
TEST(WarpCentreTest, TheWorkBoundCountsTheCentre) {
  // WarpSizeTest's spokes at the bound, and far out at the coordinates' edge.
  const WarpParameters spokes = Thin(0.0015526443598962536L, 16000);
  const WarpParameters far = Thin(0.0024152726005353163L, 7e8L);
  for (const WarpParameters& p : {spokes, far}) {
    SCOPED_TRACE(static_cast<double>(p.s));
    EXPECT_NO_THROW(CheckWarpParameters(p));
    EXPECT_NO_THROW(CheckWarpParameters(p, 640, 400, WarpFrame::ForSize(640, 400)));
  }
  const WarpFrame corner = WarpFrame::ForCentre(640, 400, 0, 0);
  EXPECT_THROW(CheckWarpParameters(spokes, 640, 400, corner), EParameterError);
  // Radii twice as long leave the coordinates' range sooner.
  EXPECT_THROW(CheckWarpParameters(far, 640, 400, corner), EParameterError);
  EXPECT_EQ(EstimateWarpWork(WarpParameters{}, 640, 400, corner).polygons,
            EstimateWarpWork(WarpParameters{}).polygons);

  // One ring a wedge, whose corners lie 2^31 - 501 from the centre: from
  // 1, 1 they stay within 32 bits, from 639, 399 (the same distance to the
  // farthest corner, so the same radii) they do not.
  const WarpFrame near = WarpFrame::ForCentre(640, 400, 1, 1);
  const WarpFrame off = WarpFrame::ForCentre(640, 400, 639, 399);
  ASSERT_EQ(near.Scale, off.Scale);
  const WarpParameters edge =
      Thin(1, (2147483647.0L - 500) / static_cast<double>(WarpFirstRadius * near.Scale));
  EXPECT_NO_THROW(CheckWarpParameters(edge, 640, 400, near));
  EXPECT_THROW(CheckWarpParameters(edge, 640, 400, off), EParameterError);

  TStringGrid grid(2, 5);
  Draw_Warp_Object warp(0);
  warp.SetupGrid(grid);
  const long double middle = WarpKind().Estimate(grid, 640, 400).seconds;
  EXPECT_EQ(middle, EstimateWarpSeconds(WarpParameters{}));
  {
    const TScopedDrawingCentre scope({0, 0});
    EXPECT_EQ(WarpKind().Estimate(grid, 640, 400).seconds,
              EstimateWarpWork(WarpParameters{}, 640, 400, corner).cost);
    EXPECT_GT(WarpKind().Estimate(grid, 640, 400).seconds, middle);
  }
  EXPECT_EQ(WarpKind().Estimate(grid, 640, 400).seconds, middle);
}
