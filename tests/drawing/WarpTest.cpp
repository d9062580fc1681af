#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "drawing/DWarp.h"
#include "platform/Conversions.h"
#include "platform/Exceptions.h"
#include "platform/Random.h"
#include "tests/support/CommandList.h"
#include "tests/support/ScriptedEngine.h"

namespace {

struct Drawing {
  Draw_Warp_Object warp{0};
  TStringGrid grid{2, 5};
  TImage image{640, 400};
  TProgressBar bar;
  int changes = 0;       // painting operations, plus one for the new bitmap
  int maxPosition = -1;  // highest progress position seen
  bool rangeSet = false;

  Drawing() {
    warp.SetupGrid(grid);
    warp.SetProgressBar(&bar);
    image.OnChange = [this] { ++changes; };
    bar.OnChange = [this] {
      rangeSet = bar.Min() == 0 && bar.Max() == 628;
      maxPosition = std::max(maxPosition, bar.Position());
    };
  }
  void Set(std::initializer_list<const char*> texts) {
    int row = 0;
    for (const char* t : texts) grid.SetCells(1, row++, t);
  }
  // One drawing whose random values come from the default engine and seed.
  std::vector<RecordedDraws::Draw> Draw(std::uint64_t seed) {
    RecordedDraws recorded;
    TScopedRandomEngine useEngine(recorded.engine);
    TScopedSeedSource useSeed([seed] { return seed; });
    warp.Draw(grid, image);
    return recorded.draws;
  }
};

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.Width(), b.ScanLine(y))) return false;
  return true;
}

TPoint Ring(double angle, double r) {
  return {static_cast<std::int32_t>(std::lround(320 + std::cos(angle) * r)),
          static_cast<std::int32_t>(std::lround(200 + std::sin(angle) * r))};
}

long double Distance(TPoint a, TPoint b) { return std::hypot<long double>(a.X - b.X, a.Y - b.Y); }

// Recovers the random values (m, k, n per wedge) behind a recorded default
// warp: m and n from where the outermost ring's corners lie, k from the
// innermost ring's colour.
std::vector<std::int32_t> InferDefaultTrace(const CommandList& list, int rings) {
  const std::size_t wedges = (list.commands.size() - 1) / rings;
  const double outer = 3.0 * std::pow(1.1, rings);
  std::vector<std::int32_t> trace;
  double theta = 0;
  for (std::size_t w = 0; w < wedges; ++w) {
    const auto& first = list.commands[1 + w * rings];
    const auto& last = list.commands[1 + w * rings + rings - 1];
    const auto k =
        std::find(WarpColors.begin(), WarpColors.end(), first.color) - WarpColors.begin();
    const auto endOf = [&](int m) {
      return static_cast<double>(theta + (2.0L + m) * WarpAngleUnit);
    };
    const int m = Distance(Ring(endOf(0), outer), last.points[2]) <
                          Distance(Ring(endOf(1), outer), last.points[2])
                      ? 0
                      : 1;
    const double theta1 = endOf(m);
    int n = 0;
    if (w + 1 < wedges) {
      const TPoint nextStart = list.commands[1 + (w + 1) * rings + rings - 1].points[3];
      long double best = 1e9;
      for (int candidate = 0; candidate < 3; ++candidate) {
        const auto next = static_cast<double>(theta1 + (3.0L + candidate) * WarpAngleUnit);
        if (const auto d = Distance(Ring(next, outer), nextStart); d < best) {
          best = d;
          n = candidate;
        }
      }
    } else {
      while (static_cast<double>(theta1 + (3.0L + n) * WarpAngleUnit) <= WarpFullTurn) ++n;
    }
    theta = static_cast<double>(theta1 + (3.0L + n) * WarpAngleUnit);
    trace.insert(trace.end(), {m, static_cast<std::int32_t>(k), n});
  }
  return trace;
}

}  // namespace

TEST(Warp, ColorTableRampsRedThenGreen) {
  EXPECT_EQ(WarpColors[0], 0x10u);
  EXPECT_EQ(WarpColors[14], 0xF0u);
  EXPECT_EQ(WarpColors[15], 0xFFu);
  EXPECT_EQ(WarpColors[16], 0x1000u);
  EXPECT_EQ(WarpColors[30], 0xF000u);
  EXPECT_EQ(WarpColors[31], 0xFF00u);
}

// The recorded default picture, redrawn from the random values behind it,
// must come out polygon for polygon the same: every rounded ring corner, the
// colour steps and the sweep's end.
TEST(Warp, RedrawsTheRecordedDefaultPicture) {
  const CommandList recorded = ReadCommandList(SORAMIKA_TEST_DATA "/raster/warp_default.txt");
  ASSERT_EQ(recorded.commands.size(), 1u + 220 * 54);

  TBitmap expected(640, 400);
  TCanvas canvas(expected);
  Replay(recorded, canvas);

  Drawing d;
  ScriptedEngine engine(InferDefaultTrace(recorded, 54));
  {
    TScopedRandomEngine useEngine(engine);
    d.warp.Draw(d.grid, d.image);
  }
  EXPECT_EQ(engine.Used(), 220u * 3);
  EXPECT_EQ(d.changes, 2 + 220 * 54);
  EXPECT_TRUE(SamePixels(*d.image.Picture().Bitmap(), expected));
  int black = 0, white = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      black += expected.Pixel(x, y) == clBlack;
      white += expected.Pixel(x, y) == clWhite;
    }
  EXPECT_GT(black, 640 * 400 / 10);
  EXPECT_EQ(white, 0);
}

// DrawWedge paints the wedge's polygons in their colours: speeds whose corners
// all round into 32 bits, both signs, and one whose only ring reaches 2^32
// past the centre, where only the cut brings the corner back into the picture.
TEST(Warp, DrawWedgePaintsTheWedgesRingsInTheirColours) {
  struct Case {
    long double speed;
    double start, end;
  };
  for (const Case c : {Case{1.1L, 0.3, 0.35}, Case{-1.1L, 2.0, 2.1}, Case{-2000.0L, 4.0, 4.02},
                       Case{0x1p32L / 3, 0.0, 0.05}}) {
    TImage image(640, 400);
    Draw_Warp_Object warp(0);
    warp.DrawWedge(image, 320, 200, c.start, c.end, 7, c.speed);

    TBitmap expected(640, 400);
    TCanvas canvas(expected);
    int color = 7;
    WalkWarpWedge(320, 200, c.start, c.end, 7, c.speed, 1.0,
                  [&](const std::array<TPoint, 4>& p, std::int32_t index) {
                    EXPECT_EQ(index, color);
                    color = (color + 31) % 32;
                    canvas.Brush.Color = canvas.Pen.Color = WarpColors[index];
                    canvas.Polygon(p);
                  });
    EXPECT_TRUE(SamePixels(*image.Picture().Bitmap(), expected)) << static_cast<double>(c.speed);
  }
}

TEST(Warp, DefaultsGiveNarrowWedgesOf54RingsAndProgressUpTo628) {
  Drawing d;
  const auto draws = d.Draw(11);
  ASSERT_EQ(draws.size() % 3, 0u);
  const auto wedges = static_cast<int>(draws.size() / 3);
  for (std::size_t i = 0; i < draws.size(); i += 3) {
    EXPECT_EQ(draws[i].range, 2);  // wedge: 2 + 0..1 units
    EXPECT_EQ(draws[i + 1].range, 32);
    EXPECT_EQ(draws[i + 2].range, 3);  // gap: 3 + 0..2 units
  }
  // Wedge plus gap spans 5..8 units of the 1440 in a turn.
  EXPECT_GE(wedges, 1440 / 8);
  EXPECT_LE(wedges, 1440 / 5 + 1);
  EXPECT_EQ(d.changes, 2 + wedges * 54);
  EXPECT_TRUE(d.rangeSet);
  EXPECT_GT(d.maxPosition, 600);
  EXPECT_LE(d.maxPosition, 628);
}

TEST(Warp, RingCountFollowsTheSpeed) {
  struct Case {
    const char* speed;
    int rings;
  };
  for (const Case c :
       {Case{"1.1", 54}, Case{"40", 2}, Case{"2", 8}, Case{"-2", 8}, Case{"200", 1}}) {
    Drawing d;
    d.Set({"2", "2", "3", "3", c.speed});
    const auto wedges = static_cast<int>(d.Draw(3).size() / 3);
    EXPECT_EQ(d.changes, 2 + wedges * c.rings) << "speed " << c.speed;
  }
}

// Random ranges 0 and 1 both give no extra, and the values are still drawn in
// the order m, k, n, so the same seed paints the same picture.
TEST(Warp, RandomRangesZeroAndOneGiveTheMinimumWidths) {
  Drawing zero, one;
  zero.Set({"2.5", "0", "3", "0", "1.1"});
  one.Set({"2.5", "1", "3", "1", "1.1"});
  const auto draws = zero.Draw(5);
  one.Draw(5);
  // Every step is exactly 5.5 units.
  EXPECT_EQ(draws.size() / 3, static_cast<std::size_t>(std::ceil(1440 / 5.5)));
  for (std::size_t i = 0; i < draws.size(); i += 3) {
    EXPECT_EQ(draws[i].value, 0);
    EXPECT_EQ(draws[i + 2].value, 0);
  }
  EXPECT_TRUE(SamePixels(*zero.image.Picture().Bitmap(), *one.image.Picture().Bitmap()));
}

TEST(Warp, SecondDrawLeavesNothingOfTheFirst) {
  Drawing twice, once;
  twice.Set({"40", "2", "3", "3", "1.5"});
  twice.Draw(1);
  twice.Set({"2", "2", "3", "3", "1.1"});
  twice.Draw(2);
  once.Draw(2);
  EXPECT_TRUE(SamePixels(*twice.image.Picture().Bitmap(), *once.image.Picture().Bitmap()));
}

TEST(Warp, BadTextStopsAfterTheRangeIsSetAndBeforeThePictureIsTouched) {
  Drawing d;
  d.Set({"2", "2", "3", "3", "abc"});
  try {
    d.Draw(1);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' は浮動小数点数ではありません");
  }
  EXPECT_TRUE(d.rangeSet);
  EXPECT_TRUE(d.image.Picture().Empty());
  EXPECT_EQ(d.changes, 0);

  // An earlier picture stays as it was.
  d.Set({"2", "2", "3", "3", "1.1"});
  d.Draw(1);
  const TBitmap before = *d.image.Picture().Bitmap();
  d.Set({"2", "2x", "3", "3", "1.1"});
  EXPECT_THROW(d.Draw(1), EConvertError);
  EXPECT_TRUE(SamePixels(*d.image.Picture().Bitmap(), before));
}
