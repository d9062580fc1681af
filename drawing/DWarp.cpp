#include "drawing/DWarp.h"

#include "drawing/WarpLimits.h"
#include "platform/MathRt.h"
#include "platform/Random.h"

namespace {

constexpr std::array<TColor, 32> MakeWarpColors() {
  std::array<TColor, 32> colors{};
  for (int i = 0; i < 15; ++i) {
    colors[i] = static_cast<TColor>(16 * (i + 1));
    colors[16 + i] = static_cast<TColor>(16 * (i + 1)) << 8;
  }
  colors[15] = 0xFF;
  colors[31] = 0xFF00;
  return colors;
}

constexpr int kTableRows = 8;

}  // namespace

const std::array<TColor, 32> WarpColors = MakeWarpColors();

Draw_Warp_Object::Draw_Warp_Object(std::int32_t ATag) : Draw_Object(ATag) { FName = "わ～ぷ"; }

void Draw_Warp_Object::SetupGrid(TStringGrid& Grid) {
  Grid.SetRowCount(kTableRows);
  for (int row = 0; row < 5; ++row) Grid.SetCells(0, row, WarpLabels[row]);
  for (int row = 0; row < 5; ++row) Grid.SetCells(1, row, WarpDefaults[row]);
}

void Draw_Warp_Object::Draw(TStringGrid& Grid, TImage& Image) {
  if (FProgressBar) {
    FProgressBar->SetMin(0);
    FProgressBar->SetMax(628);
  }

  // The window's image is 640 x 400; another size gets the same picture,
  // centred and with its radii scaled (WarpFrame::ForSize).
  const WarpParameters p = ReadWarpParameters(Grid);
  CheckWarpParameters(p, Image.Width(), Image.Height());
  const WarpFrame frame = WarpFrame::ForSize(Image.Width(), Image.Height());

  TCanvas& canvas = Image.Canvas();
  canvas.Brush.Color = clBlack;
  canvas.Pen.Color = clBlack;
  canvas.FillRect({0, 0, Image.Width(), Image.Height()});

  Randomize();
  WalkWarpSweep(
      p,
      [this](double theta) {
        if (FProgressBar) FProgressBar->SetPosition(static_cast<int>(Round(theta * 100.0L)));
      },
      [](std::int32_t n) { return Random(n); },
      [this, &Image, &frame, s = p.s](double theta, double theta1, std::int32_t k) {
        DrawWedge(Image, frame.CX, frame.CY, theta, theta1, k, s);
      });
}

void Draw_Warp_Object::DrawWedge(TImage& Image, std::int32_t CX, std::int32_t CY, double StartAngle,
                                 double EndAngle, std::int32_t ColorIndex, long double Speed) {
  TCanvas& canvas = Image.Canvas();
  const double scale = WarpFrame::ForSize(Image.Width(), Image.Height()).Scale;
  WalkWarpWedge(CX, CY, StartAngle, EndAngle, ColorIndex, Speed, scale,
                [&canvas](const std::array<TPoint, 4>& p, std::int32_t color) {
                  canvas.Brush.Color = WarpColors[color];
                  canvas.Pen.Color = WarpColors[color];
                  canvas.Polygon(p);
                });
}
