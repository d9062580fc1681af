// The polygons the warp is made of: corners, ring counts, colour steps, the
// frame of other picture sizes, and the sweep's random values.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "drawing/WarpGeometry.h"

namespace {

struct Ring {
  std::array<TPoint, 4> corners;
  std::int32_t color;
};

std::vector<Ring> Rings(std::int32_t cx, std::int32_t cy, double start, double end,
                        std::int32_t color, long double speed, double scale = 1.0) {
  std::vector<Ring> rings;
  WalkWarpWedge(cx, cy, start, end, color, speed, scale,
                [&rings](const std::array<TPoint, 4>& p, std::int32_t c) {
                  rings.push_back({p, c});
                });
  return rings;
}

}  // namespace

// Along angle 0 every corner is centre + r exactly, so the rounding shows:
// halves go to the even neighbour, on both sides of the centre, and each ring
// starts where the one inside it ended.
TEST(WarpGeometry, CornersRoundHalvesToEvenAndRingsJoin) {
  struct Case {
    long double speed;
    std::array<std::int32_t, 3> x;  // the first three rings' start-side x: r = 4.5, 6.75, 10.125
    std::size_t rings;              // up to the first radius past 500: 3 * 1.5^13, or 3 * 1.5^14
  };
  for (const Case c : {Case{1.5L, {4, 7, 10}, 13}, Case{-1.5L, {-4, 7, -10}, 14}}) {
    const std::vector<Ring> rings = Rings(0, 0, 0.0, 0.5, 0, c.speed);
    ASSERT_EQ(rings.size(), c.rings);
    EXPECT_EQ(rings[0].corners[0], (TPoint{0, 0}));
    EXPECT_EQ(rings[0].corners[1], (TPoint{0, 0}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rings[i].corners[3], (TPoint{c.x[i], 0}));
    for (std::size_t i = 1; i < rings.size(); ++i) {
      EXPECT_EQ(rings[i].corners[0], rings[i - 1].corners[3]);
      EXPECT_EQ(rings[i].corners[1], rings[i - 1].corners[2]);
    }
  }
}

// A corner past 32 bits is cut to its low 32 bits: one ring of radius 2^32
// along angle 0 comes back onto the centre.
TEST(WarpGeometry, CornersPast32BitsAreCut) {
  const std::vector<Ring> rings = Rings(320, 200, 0.0, 0.05, 0, 0x1p32L / 3);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].corners[3], (TPoint{320, 200}));
}

// The colour index starts at the given one taken modulo 32 and falls by one a
// ring, 31 after 0.
TEST(WarpGeometry, ColourIndexFallsAndWrapsRoundTheTable) {
  for (const std::int32_t first : {1, 33, -31}) {
    const std::vector<Ring> rings = Rings(320, 200, 1.0, 1.1, first, 2.0L);
    ASSERT_EQ(rings.size(), 8u);
    const std::int32_t expected[] = {1, 0, 31, 30, 29, 28, 27, 26};
    for (std::size_t i = 0; i < rings.size(); ++i) EXPECT_EQ(rings[i].color, expected[i]) << first;
  }
}

// Other picture sizes: the centre is the picture's, and every radius, the
// last one included, grows by the larger of the two sides' factors.
TEST(WarpGeometry, FrameScalesTheRadiiWithThePicture) {
  struct Case {
    std::int32_t width, height;
    std::int32_t cx, cy;
    double scale;
  };
  for (const Case c : {Case{640, 400, 320, 200, 1.0}, Case{1280, 400, 640, 200, 2.0},
                       Case{640, 1000, 320, 500, 2.5}, Case{320, 200, 160, 100, 0.5}}) {
    const WarpFrame frame = WarpFrame::ForSize(c.width, c.height);
    EXPECT_EQ(frame.CX, c.cx);
    EXPECT_EQ(frame.CY, c.cy);
    EXPECT_EQ(frame.Scale, c.scale);
  }
  const WarpFrame frame = WarpFrame::ForSize(1280, 800);
  const std::vector<Ring> rings = Rings(frame.CX, frame.CY, 0.0, 0.5, 0, 1.5L, frame.Scale);
  ASSERT_EQ(rings.size(), 13u);
  EXPECT_EQ(rings[0].corners[3], (TPoint{640 + 9, 400}));  // 6 * 1.5
  EXPECT_GT(rings.back().corners[3].X - 640, 1000);
  EXPECT_LE(rings[rings.size() - 2].corners[3].X - 640, 1000);
}

// The sweep draws m, k and n for every wedge, in that order, and hands on
// the widths they make; it stops once the angle passes the decimal 6.28318.
TEST(WarpGeometry, SweepDrawsWidthColourAndGapInOrder) {
  WarpParameters p;
  p.a = 2.5;
  p.b = 2;
  p.c = 3;
  p.d = 3;
  std::vector<std::int32_t> asked;
  std::vector<double> steps;
  struct Wedge {
    double start, end;
    std::int32_t k;
  };
  std::vector<Wedge> wedges;
  WalkWarpSweep(
      p, [&](double theta) { steps.push_back(theta); },
      [&](std::int32_t n) {
        asked.push_back(n);
        return n == 32 ? 5 : n - 1;
      },
      [&](double start, double end, std::int32_t k) {
        wedges.push_back({start, end, k});
      });
  // Every wedge spans 3.5 units and every gap 5: 170 steps of 8.5 pass 1440.
  ASSERT_EQ(wedges.size(), 170u);
  ASSERT_EQ(asked.size(), 3 * wedges.size());
  for (std::size_t i = 0; i < wedges.size(); ++i) {
    EXPECT_EQ(asked[3 * i], 2);
    EXPECT_EQ(asked[3 * i + 1], 32);
    EXPECT_EQ(asked[3 * i + 2], 3);
    EXPECT_EQ(wedges[i].k, 5);
    EXPECT_EQ(steps[i], wedges[i].start);
    EXPECT_EQ(wedges[i].end, static_cast<double>(wedges[i].start + 3.5L * WarpAngleUnit));
    if (i > 0) {
      EXPECT_EQ(wedges[i].start, static_cast<double>(wedges[i - 1].end + 5 * WarpAngleUnit));
    }
  }
  EXPECT_LE(wedges.back().start, static_cast<double>(WarpFullTurn));
  EXPECT_GT(static_cast<double>(wedges.back().end + 5 * WarpAngleUnit),
            static_cast<double>(WarpFullTurn));
}
