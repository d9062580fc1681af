#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "drawing/DFocus.h"
#include "drawing/DWarp.h"
#include "drawing/DrawingKinds.h"
#include "drawing/DrawingTrace.h"
#include "platform/Conversions.h"
#include "platform/Image.h"
#include "platform/Random.h"
#include "platform/StringGrid.h"
#include "tests/support/ScriptedEngine.h"

namespace {

// The kind's rows as SetupGrid writes them, on a table of the controller's
// five rows.
TStringGrid GridOf(const TDrawingKind& kind) {
  TStringGrid grid(2, 5);
  kind.Create(0)->SetupGrid(grid);
  return grid;
}

}  // namespace

TEST(DrawingKinds, TheWarpComesFirstAndIsFoundByItsNameAndItsObjects) {
  ASSERT_FALSE(DrawingKinds().empty());
  EXPECT_EQ(DrawingKinds().front(), &WarpKind());
  EXPECT_EQ(FindDrawingKind("warp"), &WarpKind());
  EXPECT_EQ(FindDrawingKind("focus"), &FocusKind());
  EXPECT_EQ(FindDrawingKind("Warp"), &WarpKind());
  EXPECT_EQ(FindDrawingKind("FOCUS"), &FocusKind());
  for (const char* other : {"", "warp ", "わ～ぷ", "集中線"})
    EXPECT_EQ(FindDrawingKind(other), nullptr);

  const Draw_Warp_Object warp(0);
  const Draw_Focus_Object focus(0);
  const Draw_Object base(0);
  EXPECT_EQ(KindOf(warp), &WarpKind());
  EXPECT_EQ(KindOf(focus), &FocusKind());
  EXPECT_EQ(KindOf(base), nullptr);
  EXPECT_EQ(focus.GetName(), "集中線");
  // The window program offers the warp alone.
  EXPECT_EQ(WindowDrawingKinds(), std::vector<const TDrawingKind*>{&WarpKind()});
}

// What every type promises the programs: its name, its rows as its SetupGrid
// writes them, an estimate that agrees for the defaults, and a palette that
// holds every colour it paints and loops seamlessly.
TEST(DrawingKinds, EachTypeKeepsItsPromises) {
  std::set<std::string> names;
  for (const TDrawingKind* kind : DrawingKinds()) {
    const std::string name(kind->Name());
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(std::all_of(name.begin(), name.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }));

    const auto drawing = kind->Create(0);
    EXPECT_FALSE(drawing->GetName().empty());
    EXPECT_TRUE(kind->Describes(*drawing));
    ASSERT_EQ(kind->Labels().size(), kind->Defaults().size());
    const TStringGrid grid = GridOf(*kind);
    for (std::size_t row = 0; row < kind->Labels().size(); ++row) {
      EXPECT_EQ(grid.Cells(0, static_cast<int>(row)), kind->Labels()[row]);
      EXPECT_EQ(grid.Cells(1, static_cast<int>(row)), kind->Defaults()[row]);
    }
    const TDrawingWork defaults = kind->DefaultWork(kPictureWidth, kPictureHeight);
    const TDrawingWork read = kind->Estimate(grid, kPictureWidth, kPictureHeight);
    EXPECT_EQ(defaults.seconds, read.seconds);
    EXPECT_EQ(defaults.spans, read.spans);
    EXPECT_EQ(defaults.traceBytes, read.traceBytes);
    EXPECT_GT(defaults.seconds, 0);
    EXPECT_LE(defaults.seconds, kMaxDrawingSeconds);

    // Every pixel of a drawing is a colour of the palette.
    const std::vector<TColor> palette = kind->Palette();
    ASSERT_FALSE(palette.empty());
    TStringGrid table = GridOf(*kind);
    TImage image(160, 100);
    {
      const TScopedSeedSource seed([] { return 5; });
      kind->Create(0)->Draw(table, image);
    }
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        ASSERT_NE(std::find(palette.begin(), palette.end(), image.Picture().Bitmap()->Pixel(x, y)),
                  palette.end())
            << x << "," << y;

    // The loop: frame 0 is the palette, each frame differs from the one
    // before, and the frame after the last is the first again.
    const int frames = kind->LoopFrames();
    ASSERT_GE(frames, 1);
    const auto loop = kind->LoopPalettes(frames + 1);
    ASSERT_EQ(loop.size(), static_cast<std::size_t>(frames + 1));
    EXPECT_EQ(loop.front(), palette);
    EXPECT_EQ(loop.back(), loop.front());
    for (int k = 1; k < frames; ++k) {
      EXPECT_EQ(loop[k].size(), palette.size());
      EXPECT_NE(loop[k], loop[k - 1]) << k;
    }
  }
}

// The estimate reads and checks the table as the drawing would: a text that
// is no number, values it refuses, and values beyond its bound.
TEST(DrawingKinds, TheWarpsEstimateRefusesWhatItsDrawingRefuses) {
  const TDrawingKind& warp = WarpKind();
  struct Case {
    int row;
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {4, "abc", "'abc' は浮動小数点数ではありません"},
      {1, "2.5", "'2.5' は整数ではありません"},
      {4, "1", "f:ワープ速度 は 1 より大きいか -1 より小さくしてください"},
      {0, "0.001", warp.TooSlowMessage()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringGrid grid = GridOf(warp);
    grid.SetCells(1, c.row, c.text);
    if (c.row == 0) grid.SetCells(1, 2, "0");
    try {
      warp.Estimate(grid, kPictureWidth, kPictureHeight);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// The trace holds the sweep's own values, "m k n" a wedge, in the order they
// were drawn, and is written only while one listens.
TEST(DrawingKinds, TheWarpTracesEachWedgesValues) {
  std::vector<std::int32_t> script;
  for (int i = 0; i < 3 * 800; i += 3) script.insert(script.end(), {i % 2, (7 * i) % 32, i % 3});
  ScriptedEngine engine(script);
  const TScopedRandomEngine use(engine);
  TStringGrid grid = GridOf(WarpKind());
  TImage image(64, 40);
  std::string trace;
  {
    const TScopedDrawingTrace tracing([&](std::string_view line) { trace += line; });
    WarpKind().Create(0)->Draw(grid, image);
  }
  ASSERT_EQ(engine.Used() % 3, 0u);
  std::string expected;
  for (std::size_t i = 0; i < engine.Used(); i += 3)
    expected += std::to_string(script[i]) + " " + std::to_string(script[i + 1]) + " " +
                std::to_string(script[i + 2]) + "\n";
  EXPECT_EQ(trace, expected);

  const std::size_t used = engine.Used();
  WarpKind().Create(0)->Draw(grid, image);
  EXPECT_EQ(engine.Used(), 2 * used);
  EXPECT_EQ(trace, expected);
}
