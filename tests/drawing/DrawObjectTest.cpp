/*
 * Checks that the base drawing object empties both cells of every row, keeps the row count and
 * paints nothing. It also checks that the warp object writes its labels and defaults into rows 0
 * to 4, grows the table to eight rows, and leaves later cells alone.
 */
#include <gtest/gtest.h>

#include "drawing/DWarp.h"
#include "drawing/uDraw.h"

TEST(DrawObject, BaseEmptiesEveryRowKeepsTheCountAndDrawsNothing) {
  // One row and five rows, so the emptying shows at both sizes.
  for (const int rows : {1, 5}) {
    TStringGrid grid(2, rows);
    for (int r = 0; r < rows; ++r) {
      grid.SetCells(0, r, "label");
      grid.SetCells(1, r, "value");
    }
    Draw_Object base(0);
    EXPECT_EQ(base.GetName(), "");
    base.SetupGrid(grid);
    EXPECT_EQ(grid.RowCount(), rows);
    for (int r = 0; r < rows; ++r) {
      EXPECT_EQ(grid.Cells(0, r), "");
      EXPECT_EQ(grid.Cells(1, r), "");
    }

    TImage image(640, 400);
    TProgressBar bar;
    int changes = 0;
    // The image and the bar count into the same variable, so a zero shows that Draw neither
    // painted nor moved the bar.
    image.OnChange = bar.OnChange = [&] { ++changes; };
    base.SetProgressBar(&bar);
    base.Draw(grid, image);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(image.Picture().Empty());
  }
}

TEST(DrawObject, WarpFillsEightRowsWithLabelsAndDefaultsAndLeavesTheRest) {
  Draw_Warp_Object warp(0);
  EXPECT_EQ(warp.GetName(), "わ～ぷ");

  TStringGrid grid(2, 5);
  grid.SetCells(1, 4, "typed");
  // The default 1.1 overwrites row 4's typed text, while row 6 lies past the warp's rows and keeps
  // its text.
  grid.SetRowCount(7);
  grid.SetCells(1, 6, "kept");
  warp.SetupGrid(grid);

  const char* labels[] = {"f:線の太さ(min)", "i:線の太さ(rnd)", "f:隙間の太さ(min)",
                          "i:隙間の太さ(rnd)", "f:ワープ速度"};
  const char* values[] = {"2", "2", "3", "3", "1.1"};
  ASSERT_EQ(grid.RowCount(), 8);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(grid.Cells(0, r), labels[r]);
    EXPECT_EQ(grid.Cells(1, r), values[r]);
  }
  EXPECT_EQ(grid.Cells(0, 5), "");
  EXPECT_EQ(grid.Cells(1, 6), "kept");
  EXPECT_EQ(grid.Cells(1, 7), "");
}
