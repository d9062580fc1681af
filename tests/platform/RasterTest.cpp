#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "tests/support/CommandList.h"
#include "tests/support/ReferenceRaster.h"

namespace {

using i64 = std::int64_t;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr int kWidth = 640;
constexpr int kHeight = 400;

std::filesystem::path RasterData() { return std::filesystem::path(SORAMIKA_TEST_DATA) / "raster"; }

CommandList ReadFixture(const std::string& name) {
  return ReadCommandList((RasterData() / (name + ".txt")).string());
}

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(RasterData()))
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The canvas's picture of one polygon against the reference's; empty when
// equal. Brush and pen differ unless sameColor.
std::string CompareWithReference(const std::vector<TPoint>& p, bool sameColor = false) {
  const TColor fill = 0x102030, pen = sameColor ? fill : 0xC0B0A0;
  TBitmap got(kWidth, kHeight), want(kWidth, kHeight);
  TCanvas canvas(got);
  canvas.Brush.Color = fill;
  canvas.Pen.Color = pen;
  canvas.Polygon(p);
  ReferencePolygon(want, p, fill, pen);
  const std::string diff = PixelDifferences(got, want);
  if (diff.empty()) return diff;
  std::ostringstream points;
  for (const TPoint& q : p) points << " " << q.X << " " << q.Y;
  return "polygon" + points.str() + ": " + diff;
}

// --- Replaying the fixtures.

void ReplayReference(const CommandList& list, TBitmap& bm) {
  for (const CanvasCommand& c : list.commands) {
    if (c.kind == CanvasCommand::Rect)
      ReferenceFillRect(bm, {c.points[0].X, c.points[0].Y, c.points[1].X, c.points[1].Y}, c.color);
    else
      ReferencePolygon(bm, c.points, c.color, c.color);
  }
}

TBitmap Expected(const std::string& name) {
  const QImage image(QString::fromStdString((RasterData() / (name + ".png")).string()));
  if (image.isNull()) throw std::runtime_error("cannot read " + name + ".png");
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  TBitmap bm(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) bm.ScanLine(y)[x] = rgb.pixel(x, y) | 0xFF000000u;
  return bm;
}

class RasterFixture : public testing::TestWithParam<std::string> {};

TEST_P(RasterFixture, CanvasPaintsTheExpectedPicture) {
  const CommandList f = ReadFixture(GetParam());
  const TBitmap want = Expected(GetParam());
  ASSERT_EQ(f.width, want.Width());
  ASSERT_EQ(f.height, want.Height());
  TBitmap got(f.width, f.height);
  TCanvas canvas(got);
  Replay(f, canvas);
  EXPECT_EQ(PixelDifferences(got, want), "");
}

// The reference is trusted below only because it matches every fixture too.
TEST_P(RasterFixture, ReferencePaintsTheExpectedPicture) {
  const CommandList f = ReadFixture(GetParam());
  TBitmap got(f.width, f.height);
  ReplayReference(f, got);
  EXPECT_EQ(PixelDifferences(got, Expected(GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RasterFixture, testing::ValuesIn(FixtureNames()),
                         [](const auto& info) { return info.param; });

// --- Cases no fixture reaches: the ends of the 32-bit range.

struct RectCase {
  TRect rect;
  int x0, y0, x1, y1;  // the painted part of the bitmap
};

TEST(FillRect, ExtremeSidesPaintExactlyTheirVisiblePart) {
  const RectCase cases[] = {
      {{kMin, kMin, kMax, kMax}, 0, 0, kWidth, kHeight},
      {{kMax, kMax, kMin, kMin}, 0, 0, kWidth, kHeight},  // [kMin + 1, kMax + 1)
      {{kMax, 0, kWidth - 1, 10}, 0, 0, 0, 0},            // [640, kMax + 1)
      {{-1, -1, kMin, kMin}, 0, 0, 0, 0},                 // [kMin + 1, 0)
      {{0, 0, -1, -1}, 0, 0, 1, 1},                       // [0, 1)
      {{kWidth - 1, kHeight - 1, kMin, kMin}, 0, 0, kWidth, kHeight},
      {{kMin, 5, kMax, 6}, 0, 5, kWidth, 6},
      {{kMax, kMax, kMax, kMax}, 0, 0, 0, 0},
  };
  for (const RectCase& c : cases) {
    TBitmap bm(kWidth, kHeight);
    TCanvas canvas(bm);
    canvas.Brush.Color = 0x123456;
    canvas.FillRect(c.rect);
    TBitmap want(kWidth, kHeight);
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x) want.ScanLine(y)[x] = TBitmap::ToPixel(0x123456);
    EXPECT_EQ(PixelDifferences(bm, want), "")
        << c.rect.Left << " " << c.rect.Top << " " << c.rect.Right << " " << c.rect.Bottom;
  }
}

// Random polygons of every size up to the whole 32-bit range, each against
// the reference. Walking outside the bitmap instead of clipping would take
// hours here, so the test's time-out catches it too.
struct Scale {
  const char* name;
  i64 reach;      // points within the centre +- reach
  bool extremes;  // some points exactly at the ends of the range
};

void PrintTo(const Scale& s, std::ostream* os) { *os << s.name; }

class RandomPolygons : public testing::TestWithParam<Scale> {};

TEST_P(RandomPolygons, MatchTheReference) {
  const Scale scale = GetParam();
  std::mt19937_64 rng(12345);
  const auto coord = [&](i64 centre) {
    if (scale.extremes && rng() % 3 == 0) return rng() % 2 ? kMin : kMax;
    const i64 v = centre - scale.reach + static_cast<i64>(rng() % (2 * scale.reach + 1));
    return static_cast<std::int32_t>(std::clamp<i64>(v, kMin, kMax));
  };
  for (int round = 0; round < 120; ++round) {
    std::vector<TPoint> p(2 + rng() % 6);
    for (TPoint& q : p) q = {coord(kWidth / 2), coord(kHeight / 2)};
    if (rng() % 4 == 0)
      p[rng() % p.size()] = {static_cast<std::int32_t>(rng() % kWidth),
                             static_cast<std::int32_t>(rng() % kHeight)};
    ASSERT_EQ(CompareWithReference(p, round % 2 == 0), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, RandomPolygons,
    testing::Values(Scale{"Tiny", 1, false}, Scale{"Small", 4, false}, Scale{"Inside", 150, false},
                    Scale{"Near", 400, false}, Scale{"Thousands", 5000, false},
                    Scale{"Reach", 16400, false}, Scale{"Millions", 3000000, false},
                    Scale{"Billions", 2000000000, false}, Scale{"RangeEnds", 2000000000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Quads and triangles of a few pixels up to a few hundred, the warp's kind of
// polygon, inside, across every border and corner of the bitmap and beyond
// it, with pen and brush alike and apart. Small boxes give many level edges,
// repeated points, zigzags and bow-ties.
struct QuadPlace {
  const char* name;
  int cx, cy;  // the centre of the points' box
};

void PrintTo(const QuadPlace& q, std::ostream* os) { *os << q.name; }

class RandomQuads : public testing::TestWithParam<QuadPlace> {};

TEST_P(RandomQuads, MatchTheReference) {
  const QuadPlace place = GetParam();
  std::mt19937_64 rng(4242 + place.cx * 7 + place.cy);
  for (const int reach : {1, 2, 4, 9, 40, 300, 20000}) {
    for (int round = 0; round < 24; ++round) {
      std::vector<TPoint> p(round % 5 == 0 ? 3 : 4);
      for (TPoint& q : p)
        q = {place.cx - reach + static_cast<std::int32_t>(rng() % (2 * reach + 1)),
             place.cy - reach + static_cast<std::int32_t>(rng() % (2 * reach + 1))};
      if (round % 7 == 0) p[1] = p[0];  // the warp's first quad of a wedge
      ASSERT_EQ(CompareWithReference(p, round % 4 != 3), "") << "reach " << reach;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Places, RandomQuads,
                         testing::Values(QuadPlace{"Inside", 320, 200}, QuadPlace{"TopLeft", 0, 0},
                                         QuadPlace{"Top", 300, 0},
                                         QuadPlace{"TopRight", kWidth - 1, 0},
                                         QuadPlace{"Right", kWidth, 150},
                                         QuadPlace{"BottomRight", kWidth - 1, kHeight - 1},
                                         QuadPlace{"Bottom", 200, kHeight},
                                         QuadPlace{"BottomLeft", 0, kHeight - 1},
                                         QuadPlace{"Left", -1, 250}, QuadPlace{"Above", 320, -300},
                                         QuadPlace{"Below", 100, 700}),
                         [](const auto& info) { return std::string(info.param.name); });

// Polygons between the ends of the range that cross the bitmap, where every
// intermediate product needs more than 64 bits.
TEST(RangeEnds, CrossingPolygonsMatchTheReference) {
  const std::vector<std::vector<TPoint>> cases = {
      {{kMin, kMin}, {kMax, kMax}},
      {{kMax, kMin}, {kMin, kMax}},
      {{kMin, kMin + 7}, {kMax, kMax - 3}, {100, 300}},
      {{kMin, 200}, {kMax, 201}, {kMax, 260}},
      {{kMin, -1000}, {kMax, 1000}, {320, kMax}},
      {{-7, kMin}, {9, kMax}, {kMax, kMax}, {kMin, 3}},
      {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}},
      {{kMax, kMax}, {kMin, kMin}, {kMin, kMax}, {kMax, kMin}},
      {{kMin / 3, kMin}, {kMax / 5, kMax}, {kMax, kMin / 7}},
  };
  for (const auto& p : cases) {
    EXPECT_EQ(CompareWithReference(p), "");
    EXPECT_EQ(CompareWithReference(p, true), "");
  }
}

// A pen line from far outside paints exactly the pixels of the whole line, as
// the error-term walk over every step gives them.
TEST(PenLine, ClippedLineKeepsThePixelsOfTheUnclippedOne) {
  std::mt19937_64 rng(777);
  const auto pick = [&](i64 lo, i64 hi) { return lo + static_cast<i64>(rng() % (hi - lo + 1)); };
  for (int round = 0; round < 200; ++round) {
    // From far away through a point C of the bitmap, ending beyond it or in it.
    const i64 cx = pick(0, kWidth - 1), cy = pick(0, kHeight - 1);
    const i64 px = pick(-60000, 60000), py = pick(-60000, 60000);
    const i64 f = round % 5 == 0 ? 0 : pick(1, 100);
    const TPoint P{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
    const TPoint Q{static_cast<std::int32_t>(cx + (cx - px) * f / 100),
                   static_cast<std::int32_t>(cy + (cy - py) * f / 100)};
    TBitmap got(kWidth, kHeight), want(kWidth, kHeight);
    TCanvas canvas(got);
    canvas.Pen.Color = 0x0000FF;
    const TPoint line[] = {P, Q};
    canvas.Polygon(line);
    for (const auto& [from, to] : {std::pair{P, Q}, std::pair{Q, P}}) {
      const i64 dx = i64{to.X} - from.X, dy = i64{to.Y} - from.Y;
      const bool xMajor = std::abs(dx) > std::abs(dy);
      const i64 a = std::abs(xMajor ? dx : dy), b = std::abs(xMajor ? dy : dx);
      const i64 sMaj = (xMajor ? dx : dy) > 0 ? 1 : -1;
      const i64 dMin = xMajor ? dy : dx;
      const i64 sMin = dMin > 0 ? 1 : (dMin < 0 ? -1 : 0), bias = sMin < 0 ? 1 : 0;
      i64 maj = xMajor ? from.X : from.Y, min = xMajor ? from.Y : from.X;
      i64 err = 2 * b - a;
      for (i64 i = 0; i < a; ++i) {
        const i64 x = xMajor ? maj : min, y = xMajor ? min : maj;
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
          want.ScanLine(static_cast<int>(y))[x] = TBitmap::ToPixel(0x0000FF);
        if (err + bias > 0) {
          min += sMin;
          err += 2 * b - 2 * a;
        } else {
          err += 2 * b;
        }
        maj += sMaj;
      }
    }
    ASSERT_EQ(PixelDifferences(got, want), "")
        << "line " << P.X << " " << P.Y << " " << Q.X << " " << Q.Y;
  }
}

}  // namespace
