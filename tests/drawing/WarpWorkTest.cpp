// The work estimate against drawings measured to run long, and against what
// drawings really cost.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/DWarp.h"
#include "drawing/DrawingCentre.h"
#include "drawing/WarpGeometry.h"
#include "drawing/WarpLimits.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "tests/support/ScriptedEngine.h"

namespace {
WarpParameters Parameters(long double a, long double c, long double s) {
  WarpParameters p;
  p.a = a;
  p.b = 0;
  p.c = c;
  p.d = 0;
  p.s = s;
  return p;
}

// What one drawing really does: its polygons, the picture rows each spans
// when its box meets the picture, the pixels each paints alone, and the
// steps of its outline inside the picture.
struct RealWork {
  double polygons = 0, rows = 0, pixels = 0, pen = 0;
};

// Steps of the segment P -> Q inside the picture: the longer side of the
// part of it that lies within the picture (cut by Liang and Barsky's method).
double PenSteps(TPoint P, TPoint Q, int width, int height) {
  double t0 = 0, t1 = 1;
  const double dx = Q.X - P.X, dy = Q.Y - P.Y;
  const auto cut = [&](double d, double q) {  // keeps d * t <= q
    if (d == 0) return q >= 0;
    const double t = q / d;
    if (d > 0) {
      t1 = std::min(t1, t);
    } else {
      t0 = std::max(t0, t);
    }
    return t0 <= t1;
  };
  if (!cut(-dx, P.X + 0.5) || !cut(dx, width - 0.5 - P.X) || !cut(-dy, P.Y + 0.5) ||
      !cut(dy, height - 0.5 - P.Y))
    return 0;
  return std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0) + 1;
}

class WorkMeter {
 public:
  WorkMeter(int width, int height) : bitmap_(width, height) {}

  void Add(const std::array<TPoint, 4>& q) {
    const int width = bitmap_.Width(), height = bitmap_.Height();
    ++work.polygons;
    for (std::size_t i = 0; i < 4; ++i) work.pen += PenSteps(q[i], q[(i + 1) % 4], width, height);
    int x0 = q[0].X, x1 = x0, y0 = q[0].Y, y1 = y0;
    for (const TPoint& t : q) {
      x0 = std::min(x0, t.X);
      x1 = std::max(x1, t.X);
      y0 = std::min(y0, t.Y);
      y1 = std::max(y1, t.Y);
    }
    if (x1 < 0 || y1 < 0 || x0 >= width || y0 >= height) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height - 1);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width - 1);
    work.rows += y1 - y0 + 1;
    canvas_.Brush.Color = canvas_.Pen.Color = clWhite;
    canvas_.Polygon(q);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) work.pixels += bitmap_.ScanLine(y)[x] != kBlack;
    canvas_.Brush.Color = canvas_.Pen.Color = clBlack;
    canvas_.FillRect({x0, y0, x1 + 1, y1 + 1});
  }
  RealWork work;

 private:
  static constexpr std::uint32_t kBlack = TBitmap::ToPixel(clBlack);
  TBitmap bitmap_;
  TCanvas canvas_{bitmap_};
};

// Polygons one Draw of the texts paints (after clearing the picture), from
// centre if given.
int PolygonsDrawn(const std::array<const char*, 5>& texts, int width = WarpWidth,
                  int height = WarpHeight, std::optional<TPoint> centre = std::nullopt) {
  std::optional<TScopedDrawingCentre> scope;
  if (centre) scope.emplace(*centre);
  Draw_Warp_Object warp(0);
  TStringGrid grid(2, 5);
  warp.SetupGrid(grid);
  for (int row = 0; row < 5; ++row) grid.SetCells(1, row, texts[row]);
  TImage image(width, height);
  int painted = 0;
  image.OnChange = [&] { ++painted; };
  warp.Draw(grid, image);
  return painted - 2;  // the new bitmap, and clearing it
}

WarpParameters Read(const std::array<const char*, 5>& texts) {
  TStringGrid grid(2, 5);
  for (int row = 0; row < 5; ++row) grid.SetCells(1, row, texts[row]);
  return ReadWarpParameters(grid);
}

// Draws the texts with the default engine and a fixed seed on a picture of
// width x height, then measures the polygons of that drawing, walked again
// from the random values it drew. Their number must be the number of
// polygons Draw painted.
RealWork Measure(const std::array<const char*, 5>& texts, int width = WarpWidth,
                 int height = WarpHeight, std::optional<TPoint> centre = std::nullopt) {
  RecordedDraws recorded;
  TScopedRandomEngine useEngine(recorded.engine);
  TScopedSeedSource useSeed([] { return std::uint64_t{5}; });
  const int painted = PolygonsDrawn(texts, width, height, centre);

  WorkMeter meter(width, height);
  std::size_t next = 0;
  WalkWarpPolygons(
      Read(texts),
      centre ? WarpFrame::ForCentre(width, height, centre->X, centre->Y)
             : WarpFrame::ForSize(width, height),
      [&](std::int32_t n) {
        EXPECT_EQ(recorded.draws.at(next).range, n);
        return recorded.draws.at(next++).value;
      },
      [&meter](const std::array<TPoint, 4>& q, std::int32_t) { meter.Add(q); });
  EXPECT_EQ(next, recorded.draws.size());
  EXPECT_EQ(meter.work.polygons, painted);
  return meter.work;
}

}  // namespace

// With a negative speed every ring is a bow-tie through the centre, so the
// rings of one wedge overlap; the first four ran from 15 s to more than a
// minute, the last two for 2.4 s and 3.9 s on a busy machine, too close to
// five.
TEST(WarpWorkTest, NegativeSpeedsThatRunLongAreRefused) {
  for (const WarpParameters& p :
       {Parameters(100, -99.5L, -1.001L), Parameters(719, -714, -1.00005L),
        Parameters(200, -195, -1.0002L), Parameters(3, 3, -1.00007L), Parameters(3, 3, -1.0003L),
        Parameters(20, -15, -1.0004L)}) {
    SCOPED_TRACE(static_cast<double>(p.s));
    try {
      CheckWarpParameters(p);
      ADD_FAILURE() << "accepted";
    } catch (const EParameterError& e) {
      EXPECT_EQ(e.Message().rfind("この設定では描画に時間がかかりすぎます", 0), 0u) << e.Message();
    }
  }
}

// Negative speeds that draw within half a second stay allowed.
TEST(WarpWorkTest, NegativeSpeedsThatDrawQuicklyAreAccepted) {
  for (const WarpParameters& p : {Parameters(2, 3, -1.1L), Parameters(3, 3, -1.003L),
                                  Parameters(20, -15, -1.006L), Parameters(700, -650, -1.05L)}) {
    SCOPED_TRACE(static_cast<double>(p.s));
    EXPECT_NO_THROW(CheckWarpParameters(p));
  }
}

// Thin wedges at large speeds: few polygons, each spanning half the picture
// or more. Counting only polygons and pixels let such sets through, and they
// drew for many seconds.
TEST(WarpWorkTest, ThinWedgesAtLargeSpeedsThatRunLongAreRefused) {
  for (const WarpParameters& p :
       {Parameters(0.0001L, 0.0001L, 1000), Parameters(0.0001L, 0.0001L, 1e8L),
        Parameters(0.0002L, 0.0002L, -1000), Parameters(0.0003L, 0.0003L, 16000),
        Parameters(-100, 100.0002L, -1000)}) {
    SCOPED_TRACE(static_cast<double>(p.s));
    EXPECT_THROW(CheckWarpParameters(p), EParameterError);
  }
}

// The estimate bounds what each drawing really does, and not by much: every
// count at least the real one and within the case's slack of it, and the
// time it stands for under the bound.
TEST(WarpWorkTest, EstimateBoundsTheRealWork) {
  struct Case {
    std::array<const char*, 5> texts;
    double slack;  // the most the estimate may exceed each real count by
  };
  const Case cases[] = {
      {{"2", "2", "3", "3", "1.1"}, 4},      // the defaults
      {{"2", "0", "3", "0", "-1.1"}, 2},     // bow-ties
      {{"1", "0", "1", "0", "1000"}, 2},     // thin, one ring each, far out
      {{"1", "0", "1", "0", "1e6"}, 2.5},    // beyond the pen's 32-bit reach
      {{"1", "0", "1", "0", "-1000"}, 2.5},  // thin bow-ties across the picture
      {{"100", "0", "-90", "0", "-2"}, 2},   // wide bow-ties, overlapping
      {{"800", "0", "3", "0", "1.3"}, 4},    // wider than half a turn
      {{"-20", "0", "25", "0", "1.2"}, 4},   // a negative minimum width
      // Thousands of rings, counted in groups; most are a pixel or two, and
      // each of the four steps of their outlines is counted as a pixel.
      {{"1", "0", "359", "0", "1.001"}, 12},
      {{"1", "0", "359", "0", "-1.001"}, 4},  // the same as bow-ties
      // The bound counts wedges as if every random extra were 0 and sizes
      // each as if it were the largest: some thirty times a real drawing.
      {{"2", "50", "3", "0", "1.2"}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.texts[0]) + " " + c.texts[1] + " " + c.texts[2] + " " + c.texts[3] +
                 " " + c.texts[4]);
    const RealWork real = Measure(c.texts);
    const WarpWork w = EstimateWarpWork(Read(c.texts));
    EXPECT_GE(w.polygons, real.polygons);
    EXPECT_LE(w.polygons, c.slack * real.polygons);
    EXPECT_GE(w.rows, real.rows);
    EXPECT_LE(w.rows, c.slack * real.rows);
    EXPECT_GE(w.pixels, real.pixels);
    EXPECT_LE(w.pixels, c.slack * real.pixels);
    EXPECT_GE(w.penPixels, real.pen);
    EXPECT_LE(w.penPixels, c.slack * real.pen);
    EXPECT_LT(w.cost, kMaxWarpCost);
  }
}

// On other sizes the bound follows the picture: its rows, its area, the reach
// to its corners and radii scaled with it.
TEST(WarpWorkTest, EstimateBoundsTheRealWorkAtOtherSizes) {
  const std::array<const char*, 5> cases[] = {
      {"2", "2", "3", "3", "1.1"},
      {"1", "0", "1", "0", "1000"},
      {"800", "0", "3", "0", "1.3"},
      {"20", "0", "30", "0", "-1.5"},
  };
  for (const auto& [width, height] : {std::pair{1280, 300}, {300, 800}, {1300, 810}}) {
    for (const auto& texts : cases) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + texts[4] + " " +
                   texts[0]);
      const RealWork real = Measure(texts, width, height);
      const WarpWork w = EstimateWarpWork(Read(texts), width, height);
      EXPECT_GE(w.polygons, real.polygons);
      EXPECT_GE(w.rows, real.rows);
      EXPECT_GE(w.pixels, real.pixels);
      EXPECT_GE(w.penPixels, real.pen);
      EXPECT_LE(w.pixels, 40 * real.pixels);
    }
  }
}

// From a centre off the middle the bound follows it: the reach to the
// farthest corner, the rows to the farther edge and the radii grown with
// them; checked at the corners, an edge and inside, on even and odd sizes.
TEST(WarpWorkTest, EstimateBoundsTheRealWorkFromAnyCentre) {
  const std::array<const char*, 5> cases[] = {
      {"2", "2", "3", "3", "1.1"},    {"1", "0", "1", "0", "1000"}, {"800", "0", "3", "0", "1.3"},
      {"20", "0", "30", "0", "-1.5"}, {"2", "0", "3", "0", "-1.1"},
  };
  struct Centre {
    int width, height;
    TPoint at;
  };
  const Centre centres[] = {{640, 400, {0, 0}},    {640, 400, {639, 399}}, {640, 400, {320, 0}},
                            {640, 400, {50, 300}}, {641, 401, {640, 0}},   {300, 800, {299, 400}}};
  for (const Centre& c : centres) {
    for (const auto& texts : cases) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " from " +
                   std::to_string(c.at.X) + "," + std::to_string(c.at.Y) + ": " + texts[0] + " " +
                   texts[4]);
      const RealWork real = Measure(texts, c.width, c.height, c.at);
      const WarpWork w = EstimateWarpWork(Read(texts), c.width, c.height,
                                          WarpFrame::ForCentre(c.width, c.height, c.at.X, c.at.Y));
      EXPECT_GE(w.polygons, real.polygons);
      EXPECT_GE(w.rows, real.rows);
      EXPECT_GE(w.pixels, real.pixels);
      EXPECT_GE(w.penPixels, real.pen);
      EXPECT_LE(w.pixels, 40 * real.pixels);
      EXPECT_LT(w.cost, kMaxWarpCost);
    }
  }
  // One wedge of 75 degrees from angle 0, right and down: from the top left
  // corner it sweeps most of the picture out to the far corner, more than a
  // wedge reaching only as far as the middle's corners could.
  for (const TPoint at : {TPoint{0, 0}, TPoint{0, 200}, TPoint{320, 0}}) {
    SCOPED_TRACE(std::to_string(at.X) + "," + std::to_string(at.Y));
    const std::array<const char*, 5> texts = {"300", "0", "1141", "0", "1.1"};
    const RealWork real = Measure(texts, 640, 400, at);
    const WarpWork w =
        EstimateWarpWork(Read(texts), 640, 400, WarpFrame::ForCentre(640, 400, at.X, at.Y));
    EXPECT_GE(w.rows, real.rows);
    EXPECT_GE(w.pixels, real.pixels);
    EXPECT_GE(w.penPixels, real.pen);
  }
}

// The sweep ends past 6.28318, not past 2 pi: one wedge of 1440.0005 units
// ends between the two, and no second wedge follows it.
TEST(WarpWorkTest, SweepEndsPastTheDecimalTurn) {
  const std::array<const char*, 5> texts = {"1440.0005", "0", "0", "0", "1.1"};
  const double end = static_cast<double>(Read(texts).a * WarpAngleUnit);
  ASSERT_GT(end, 6.28318);
  ASSERT_LT(end, 2 * 3.14159265358979323846);
  const WarpWork w = EstimateWarpWork(Read(texts));
  EXPECT_EQ(PolygonsDrawn(texts), w.ringsPerWedge);
  EXPECT_GE(w.polygons, w.ringsPerWedge);
}

// A ring exactly on the last radius is followed by one more, in the drawing
// and in the estimate: the first ring of 500/3 lies on 500 exactly, and so
// does the second of this negative speed, which two more follow.
TEST(WarpWorkTest, RingOnTheLastRadiusIsNotTheLast) {
  struct Case {
    const char* speed;
    int onLast;  // the ring that lies on 500
    int rings;
  };
  for (const Case c : {Case{"166.666666666666666667", 1, 2}, Case{"-12.9099444873580563", 2, 4}}) {
    SCOPED_TRACE(c.speed);
    const std::array<const char*, 5> texts = {"2", "0", "3", "0", c.speed};
    const WarpParameters p = Read(texts);
    double r = 3.0;
    for (int ring = 0; ring < c.onLast; ++ring) r = static_cast<double>(r * p.s);
    ASSERT_EQ(r, 500.0);
    const WarpWork w = EstimateWarpWork(p);
    EXPECT_EQ(w.ringsPerWedge, c.rings);
    const int drawn = PolygonsDrawn(texts);
    EXPECT_EQ(drawn % c.rings, 0);
    EXPECT_EQ(drawn / c.rings, 289);  // 1440 / 5 wedges, the last starting at 1440 units
  }
}

// Thousands of rings a wedge are counted in groups, at the largest ring of
// each: just past the speed where the counting changes, the estimate is not
// below the ring-by-ring one just before it, for both signs.
TEST(WarpWorkTest, RingGroupsCountNoLessThanRingByRing) {
  for (const long double sign : {1.0L, -1.0L}) {
    const WarpWork exact = EstimateWarpWork(Parameters(2, 3, sign * 1.00503L));
    const WarpWork grouped = EstimateWarpWork(Parameters(2, 3, sign * 1.00501L));
    ASSERT_LT(exact.ringsPerWedge, 1024);
    ASSERT_GT(grouped.ringsPerWedge, 1024);
    EXPECT_GE(grouped.rows, exact.rows);
    EXPECT_GE(grouped.pixels, exact.pixels);
    EXPECT_GE(grouped.penPixels, exact.penPixels);
    EXPECT_GE(grouped.maxRadius, exact.maxRadius);
    EXPECT_LE(grouped.cost, 1.2L * exact.cost);
  }
}

// The estimate against drawings timed on the shared 2-core machine (Release,
// bench/warp_cost --runs 3 --size, best of 3 at a load average of about 8):
// never below the time, and not far above it. Wide wedges at 16384 x 16384
// are nearly all filled pixels and the clear; thin spokes and bow-ties are
// rows and pen steps, each a row a page or more away from the last.
TEST(WarpWorkTest, EstimateIsAtLeastTheTimeOfTheDrawing) {
  struct Case {
    std::array<const char*, 5> texts;
    int width, height;
    double seconds;  // the drawing, measured
  };
  const Case cases[] = {
      {{"800", "0", "3", "0", "1.3"}, 16384, 16384, 0.42},
      {{"40", "2", "3", "3", "1.1"}, 16384, 16384, 0.69},
      {{"0.05637773080879045", "0", "0.05637773080879045", "0", "5000"}, 16384, 16384, 3.62},
      {{"0.05637773080879045", "0", "0.05637773080879045", "0", "5000"}, 4096, 4096, 0.34},
      {{"0.05637773080879045", "0", "0.05637773080879045", "0", "5000"}, 640, 400, 0.016},
      {{"0.37716081721354877", "0", "0.37716081721354877", "0", "-3"}, 16384, 16384, 3.44},
      {{"0.37716081721354877", "0", "0.37716081721354877", "0", "-3"}, 8192, 8192, 0.91},
      {{"0.17707820958790638", "0", "0.17707820958790638", "0", "-1000"}, 8192, 8192, 1.32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.texts[0] + " " +
                 c.texts[4]);
    const long double cost = EstimateWarpSeconds(Read(c.texts), c.width, c.height);
    EXPECT_GE(cost, c.seconds);
    EXPECT_LE(cost, 8 * c.seconds);
  }
}
