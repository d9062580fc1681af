#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing/DFocus.h"
#include "drawing/DrawingCentre.h"
#include "drawing/DrawingKinds.h"
#include "drawing/DrawingTrace.h"
#include "platform/Bitmap.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "platform/StringGrid.h"
#include "tests/support/ScriptedEngine.h"

namespace {

constexpr std::uint32_t kBlack = TBitmap::ToPixel(kFocusLine);

// The focus lines' table with the defaults, or texts in their place.
TStringGrid Grid(const std::vector<std::string>& texts = {}) {
  TStringGrid grid(2, FocusRowCount);
  Draw_Focus_Object(0).SetupGrid(grid);
  for (std::size_t row = 0; row < texts.size(); ++row)
    grid.SetCells(1, static_cast<int>(row), texts[row]);
  return grid;
}

// The picture of texts at width x height drawn from seed.
std::unique_ptr<TImage> Drawn(int width, int height, std::uint64_t seed,
                              const std::vector<std::string>& texts = {}) {
  auto image = std::make_unique<TImage>(width, height);
  TStringGrid grid = Grid(texts);
  const TScopedSeedSource source([seed] { return seed; });
  Draw_Focus_Object(0).Draw(grid, *image);
  return image;
}

const TBitmap& Bitmap(const TImage& image) { return *image.Picture().Bitmap(); }

// Black pixels strictly inside the ellipse of half axes ax and ay round
// (cx, cy).
long BlackInside(const TImage& image, double cx, double cy, double ax, double ay) {
  const TBitmap& bitmap = Bitmap(image);
  long black = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* row = bitmap.ScanLine(y);
    const double dy = (y - cy) / ay;
    if (dy * dy >= 1) continue;
    for (int x = 0; x < bitmap.Width(); ++x) {
      const double dx = (x - cx) / ax;
      if (dx * dx + dy * dy < 1 && row[x] == kBlack) ++black;
    }
  }
  return black;
}

// Black pixels in each eighth of the turn round (cx, cy) between the
// ellipse of half axes ax and ay and the one margin pixels wider.
std::vector<long> BlackJustOutside(const TImage& image, double cx, double cy, double ax, double ay,
                                   double margin) {
  const TBitmap& bitmap = Bitmap(image);
  std::vector<long> eighths(8);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const double dx = x - cx, dy = y - cy;
      const auto within = [&](double a, double b) {
        return (dx / a) * (dx / a) + (dy / b) * (dy / b) < 1;
      };
      if (bitmap.ScanLine(y)[x] != kBlack || within(ax, ay) || !within(ax + margin, ay + margin))
        continue;
      const double turn = std::atan2(dy, dx) / (2 * std::acos(-1.0)) + 1;
      ++eighths[static_cast<std::size_t>(turn * 8) % 8];
    }
  return eighths;
}

// The lengths of the runs of black pixels met going once round the
// picture's border.
std::vector<int> BorderRuns(const TImage& image) {
  const TBitmap& bitmap = Bitmap(image);
  const int w = bitmap.Width(), h = bitmap.Height();
  std::vector<std::uint32_t> ring;
  for (int x = 0; x < w; ++x) ring.push_back(bitmap.ScanLine(0)[x]);
  for (int y = 1; y < h; ++y) ring.push_back(bitmap.ScanLine(y)[w - 1]);
  for (int x = w - 2; x >= 0; --x) ring.push_back(bitmap.ScanLine(h - 1)[x]);
  for (int y = h - 2; y > 0; --y) ring.push_back(bitmap.ScanLine(y)[0]);
  std::size_t start = 0;
  while (start < ring.size() && ring[start] == kBlack) ++start;
  std::vector<int> runs;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const std::size_t i = (start + k) % ring.size();
    if (ring[i] != kBlack) continue;
    if (ring[(i + ring.size() - 1) % ring.size()] != kBlack) runs.push_back(0);
    ++runs.back();
  }
  return runs;
}

}  // namespace

TEST(FocusLines, ASeedGivesItsPictureAgain) {
  const auto a = Drawn(320, 200, 11), b = Drawn(320, 200, 11), c = Drawn(320, 200, 12);
  long differing = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(Bitmap(*a).Pixel(x, y), Bitmap(*b).Pixel(x, y)) << x << "," << y;
      differing += Bitmap(*a).Pixel(x, y) != Bitmap(*c).Pixel(x, y);
    }
  EXPECT_GT(differing, 1000);
}

// The ellipse of the inner size stays clear, and the lines come in from the
// border: at the window's size, at a print size, round a centre off the
// middle. Without the inner ends' variation every line begins just beyond
// the ellipse, so black lies within a few pixels of it all round; without
// the widths' variation a line crosses the border at least its width wide
// (more where it meets the border aslant).
TEST(FocusLines, TheEllipseStaysClearAndTheLinesReachTheBorder) {
  struct Case {
    int width, height;
    std::vector<std::string> texts;
    std::optional<TPoint> centre;
    bool tight;     // every inner end just beyond the ellipse
    int lineWidth;  // every line's width at the border, or 0 for widths that vary
  };
  const Case cases[] = {
      {640, 400, {}, std::nullopt, false, 0},
      {640, 400, {"180", "4", "50", "0", "0"}, std::nullopt, true, 4},
      {640, 400, {"120", "8", "70", "0", "50"}, TPoint{400, 150}, true, 0},
      {4961, 7016, {}, std::nullopt, false, 0},
      {4961, 7016, {"240", "3", "40", "0", "0"}, std::nullopt, true, 3 * 7016 / 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                 (c.texts.empty() ? "defaults" : c.texts[0] + " " + c.texts[2]));
    std::optional<TScopedDrawingCentre> scope;
    if (c.centre) scope.emplace(*c.centre);
    const auto image = Drawn(c.width, c.height, 2026, c.texts);
    const double inner = std::stod(c.texts.empty() ? FocusDefaults[2] : c.texts[2]) / 100;
    const double cx = c.centre ? c.centre->X : c.width / 2;
    const double cy = c.centre ? c.centre->Y : c.height / 2;
    const double ax = inner * c.width / 2, ay = inner * c.height / 2;
    EXPECT_EQ(BlackInside(*image, cx, cy, ax, ay), 0);
    if (c.tight) {
      for (const long black : BlackJustOutside(*image, cx, cy, ax, ay, 5)) EXPECT_GT(black, 0);
    }
    const int lines = std::stoi(c.texts.empty() ? FocusDefaults[0] : c.texts[0]);
    std::vector<int> runs = BorderRuns(*image);
    EXPECT_GE(runs.size(), static_cast<std::size_t>(lines / 2));
    if (c.lineWidth > 0 && !runs.empty()) {
      std::sort(runs.begin(), runs.end());
      EXPECT_GE(runs[runs.size() / 10], c.lineWidth - 1);
      EXPECT_LE(runs[runs.size() / 2], 3 * c.lineWidth);
    }
  }
}

// The estimate reads and checks the table as the drawing does, and the
// drawing refuses the same values before it touches the picture: each
// bound's last accepted value and first refused.
TEST(FocusLines, TheEstimateAndTheDrawingRefuseTheSameValues) {
  const TDrawingKind& focus = FocusKind();
  const std::string lines = "i:線の数 は 1 から 1000000 までにしてください";
  const std::string width = "f:線の太さ は 0 より大きく 1000 以下にしてください";
  const auto percent = [](int row) {
    return std::string(FocusLabels[row]) + " は 0 から 100 までにしてください";
  };
  struct Case {
    int row;
    const char* text;
    std::string message;  // empty: accepted
  };
  const Case cases[] = {
      {0, "abc", "'abc' は整数ではありません"},
      {1, "4,5", "'4,5' は浮動小数点数ではありません"},
      {0, "1.5", "'1.5' は整数ではありません"},
      {0, "0", lines},
      {0, "1", ""},
      {0, "1000000", focus.TooSlowMessage()},
      {0, "1000001", lines},
      {1, "0", width},
      {1, "0.01", ""},
      {1, "1000", ""},
      {1, "1000.001", width},
      {2, "-0.001", percent(2)},
      {2, "0", ""},
      {2, "100", ""},
      {2, "100.001", percent(2)},
      {3, "-0.001", percent(3)},
      {3, "100", ""},
      {3, "100.001", percent(3)},
      {4, "-0.001", percent(4)},
      {4, "100", ""},
      {4, "100.001", percent(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + ": " + c.text);
    TStringGrid grid = Grid();
    grid.SetCells(1, c.row, c.text);
    std::string estimated, drawn;
    try {
      focus.Estimate(grid, kPictureWidth, kPictureHeight);
    } catch (const Exception& e) {
      estimated = e.Message();
    }
    TImage image(kPictureWidth, kPictureHeight);
    image.Canvas().Brush.Color = 0x0000FF;
    image.Canvas().FillRect({0, 0, kPictureWidth, kPictureHeight});
    try {
      Draw_Focus_Object(0).Draw(grid, image);
    } catch (const Exception& e) {
      drawn = e.Message();
    }
    EXPECT_EQ(estimated, c.message);
    EXPECT_EQ(drawn, c.message);
    if (!c.message.empty()) {
      for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) ASSERT_EQ(Bitmap(image).Pixel(x, y), 0x0000FFu);
    }
  }
}

// The bar runs from 0 to the lines, moving often enough to stop a drawing
// of many lines; the trace holds each line's three values in the order they
// were drawn, within the bytes the estimate allows.
TEST(FocusLines, TheBarAndTheTraceFollowTheLines) {
  std::vector<std::int32_t> script;
  for (int i = 0; i < 3 * 1000; ++i) script.push_back((i * 7919) % 65536);
  ScriptedEngine engine(script);
  const TScopedRandomEngine use(engine);
  TStringGrid grid = Grid({"1000", "4", "50", "40", "80"});
  TImage image(320, 200);
  TProgressBar bar;
  int changes = 0;
  bar.OnChange = [&] { ++changes; };
  std::string trace;
  Draw_Focus_Object drawing(0);
  drawing.SetProgressBar(&bar);
  {
    const TScopedDrawingTrace tracing([&](std::string_view line) { trace += line; });
    drawing.Draw(grid, image);
  }
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 1000);
  EXPECT_EQ(bar.Position(), 1000);
  EXPECT_GE(changes, 1000 / 64);
  ASSERT_EQ(engine.Used(), script.size());
  std::string expected;
  for (std::size_t i = 0; i < script.size(); i += 3)
    expected += std::to_string(script[i]) + " " + std::to_string(script[i + 1]) + " " +
                std::to_string(script[i + 2]) + "\n";
  EXPECT_EQ(trace, expected);
  EXPECT_LE(trace.size(), FocusKind().Estimate(grid, 320, 200).traceBytes);
}
