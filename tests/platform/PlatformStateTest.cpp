/*
 * Checks small pieces of platform state, one test each: ShownMessage's closing period, a progress
 * bar's clamping and change reports, a string grid's bounds and resizing, an image's first canvas,
 * and bitmap copies.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/StringGrid.h"

TEST(ShownMessage, AppendsAPeriodAfterCharactersAboveIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  // A period follows only a last character above '.': '?', '/', a digit and a non-ASCII character
  // get one, while '!', ')', '-' and '.' itself do not, and empty stays empty.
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
  // Only one of the two range settings counts as a change.
  EXPECT_EQ(changes, 1);
  bar.SetPosition(700);
  EXPECT_EQ(bar.Position(), 628);
  // Setting the clamped value again reports nothing; the two changes are the range and the clamped
  // set of 700.
  bar.SetPosition(628);
  EXPECT_EQ(changes, 2);
  bar.SetMax(100);
  EXPECT_EQ(bar.Position(), 100);
  // A minimum above the maximum lifts the maximum, and the position, to it.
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
  // Shrinking and growing back drops the removed row, so the earlier cell reads empty.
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

// Small pictures live on the heap, large ones (4 MiB on) in pages of their
// own: either is white when new, keeps every pixel written, and copies and
// moves into a bitmap of its own.
TEST(Bitmap, SmallAndLargeBitmapsAreWhiteAndCopyAndMoveWhole) {
  // 1024 by 1023 pixels at four bytes is 4,190,208 bytes, just under 4 MiB; 1024 by 1024 is
  // exactly 4 MiB, so they straddle the large storage.
  for (const auto& [width, height] :
       {std::pair{3, 2}, std::pair{1024, 1023}, std::pair{1024, 1024}, std::pair{1500, 1100}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    TBitmap bitmap(width, height);
    EXPECT_EQ(bitmap.Pixel(0, 0), clWhite);
    EXPECT_EQ(bitmap.Pixel(width - 1, height - 1), clWhite);
    bitmap.ScanLine(height - 1)[width - 1] = TBitmap::ToPixel(0x123456);
    TBitmap copy = bitmap;
    copy.ScanLine(0)[0] = TBitmap::ToPixel(0x654321);
    // The original stays white, so the copy owns separate pixels.
    EXPECT_EQ(bitmap.Pixel(0, 0), clWhite);
    EXPECT_EQ(copy.Pixel(width - 1, height - 1), 0x123456u);
    const TBitmap moved = std::move(copy);
    EXPECT_EQ(moved.Pixel(0, 0), 0x654321u);
    EXPECT_EQ(moved.Pixel(width - 1, height - 1), 0x123456u);
    bitmap = moved;
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x654321u);
  }
}
