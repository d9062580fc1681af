#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/StringGrid.h"

TEST(ShownMessage, AppendsAPeriodAfterCharactersAboveIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  for (const Case c :
       {Case{"", ""}, Case{"'abc' は整数ではありません", "'abc' は整数ではありません."},
        Case{"done.", "done."}, Case{"what?", "what?."}, Case{"wow!", "wow!"}, Case{"(x)", "(x)"},
        Case{"a-", "a-"}, Case{"a/", "a/."}, Case{"7", "7."}, Case{"ｱ", "ｱ."}}) {
    EXPECT_EQ(ShownMessage(c.message), c.shown) << c.message;
  }
}

TEST(ProgressBar, KeepsThePositionInsideTheRangeAndReportsChanges) {
  TProgressBar bar;
  int changes = 0;
  bar.OnChange = [&] { ++changes; };
  bar.SetMin(0);
  bar.SetMax(628);
  EXPECT_EQ(changes, 1);
  bar.SetPosition(700);
  EXPECT_EQ(bar.Position(), 628);
  bar.SetPosition(628);
  EXPECT_EQ(changes, 2);
  bar.SetMax(100);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetMin(200);
  EXPECT_EQ(bar.Max(), 200);
  EXPECT_EQ(bar.Position(), 200);
}

TEST(StringGrid, CellsOutsideReadEmptyAndRowsResize) {
  TStringGrid grid(2, 2);
  grid.SetCells(1, 1, "x");
  grid.SetCells(2, 0, "ignored");
  grid.SetCells(0, 5, "ignored");
  EXPECT_EQ(grid.Cells(1, 1), "x");
  EXPECT_EQ(grid.Cells(2, 0), "");
  EXPECT_EQ(grid.Cells(-1, 0), "");
  EXPECT_EQ(grid.Cells(0, 5), "");
  grid.SetRowCount(1);
  grid.SetRowCount(3);
  EXPECT_EQ(grid.Cells(1, 1), "");
  EXPECT_EQ(grid.RowCount(), 3);
}

TEST(Image, FirstCanvasUseCreatesOneWhiteBitmapOfTheControlSize) {
  TImage image(640, 400);
  EXPECT_TRUE(image.Picture().Empty());
  TCanvas& canvas = image.Canvas();
  const TBitmap* bitmap = image.Picture().Bitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 640);
  EXPECT_EQ(bitmap->Height(), 400);
  EXPECT_EQ(bitmap->Pixel(0, 0), clWhite);
  EXPECT_EQ(bitmap->Pixel(639, 399), clWhite);
  EXPECT_EQ(&image.Canvas(), &canvas);
  EXPECT_EQ(image.Picture().Bitmap(), bitmap);
}
