#include "drawing/DWarp.h"

#include <algorithm>
#include <cmath>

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

// One wedge's rings from the centre out.
struct WedgeRings {
  std::int32_t CX, CY;
  long double sinStart, cosStart, sinEnd, cosEnd;
  long double Speed;
  double firstRadius, lastRadius;

  // With Fits, every corner is known to round into 32 bits, and the FPU
  // stores it straight into the point; otherwise the rounded 64-bit value is
  // cut to 32 bits.
  template <bool Fits>
  void Paint(TCanvas& canvas, std::int32_t ColorIndex) const {
    const auto round = [](std::int32_t& to, long double x) {
      if constexpr (Fits) {
        RoundInto(to, x);
      } else {
        to = static_cast<std::int32_t>(Round(x));
      }
    };
    std::array<TPoint, 4> p{};
    p[2] = p[3] = TPoint{CX, CY};
    double r = firstRadius;
    do {
      r = static_cast<double>(r * Speed);
      p[0] = p[3];
      p[1] = p[2];
      round(p[3].X, CX + cosStart * r);
      round(p[3].Y, CY + sinStart * r);
      round(p[2].X, CX + cosEnd * r);
      round(p[2].Y, CY + sinEnd * r);
      canvas.Brush.Color = WarpColors[ColorIndex];
      canvas.Pen.Color = WarpColors[ColorIndex];
      canvas.Polygon(p);
      if (--ColorIndex < 0) ColorIndex = 31;
    } while (r <= lastRadius);
  }
};

}  // namespace

const std::array<TColor, 32> WarpColors = MakeWarpColors();

double WarpRadiusScale(int width, int height) {
  return std::max(width / static_cast<double>(WarpWidth), height / static_cast<double>(WarpHeight));
}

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

  const WarpParameters p = ReadWarpParameters(Grid);
  CheckWarpParameters(p, Image.Width(), Image.Height());

  TCanvas& canvas = Image.Canvas();
  canvas.Brush.Color = clBlack;
  canvas.Pen.Color = clBlack;
  canvas.FillRect({0, 0, Image.Width(), Image.Height()});

  Randomize();
  double theta = 0;
  do {
    if (FProgressBar) FProgressBar->SetPosition(static_cast<int>(Round(theta * 100.0L)));
    const std::int32_t m = Random(p.b);
    const double theta1 = static_cast<double>(theta + (p.a + m) * WarpAngleUnit);
    const std::int32_t k = Random(32);
    DrawWedge(Image, Image.Width() / 2, Image.Height() / 2, theta, theta1, k, p.s);
    theta = theta1;
    const std::int32_t n = Random(p.d);
    theta = static_cast<double>(theta + (p.c + n) * WarpAngleUnit);
  } while (theta <= WarpFullTurn);
}

void Draw_Warp_Object::DrawWedge(TImage& Image, std::int32_t CX, std::int32_t CY,
                                 double StartAngle, double EndAngle, std::int32_t ColorIndex,
                                 long double Speed) {
  WedgeRings rings;
  rings.CX = CX;
  rings.CY = CY;
  SinCos(StartAngle, rings.sinStart, rings.cosStart);
  SinCos(EndAngle, rings.sinEnd, rings.cosEnd);
  rings.Speed = Speed;
  const double scale = WarpRadiusScale(Image.Width(), Image.Height());
  rings.firstRadius = WarpFirstRadius * scale;
  rings.lastRadius = WarpLastRadius * scale;
  // Every radius stays within the last radius * |Speed| (the ring past the
  // last radius), or the last radius * Speed^2 when the sign alternates.
  const long double s = std::fabs(Speed);
  const long double reach = rings.lastRadius * s * std::max(1.0L, s) +
                            std::max(std::fabs(static_cast<long double>(CX)),
                                     std::fabs(static_cast<long double>(CY)));
  TCanvas& canvas = Image.Canvas();
  ColorIndex = ((ColorIndex % 32) + 32) % 32;
  if (reach < 0x1p31L - 1) {
    rings.Paint<true>(canvas, ColorIndex);
  } else {
    rings.Paint<false>(canvas, ColorIndex);
  }
}
