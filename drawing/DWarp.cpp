#include "drawing/DWarp.h"

#include <cmath>
#include <memory>
#include <optional>

#include "drawing/DrawingCentre.h"
#include "drawing/DrawingTrace.h"
#include "drawing/WarpLimits.h"
#include "platform/MathRt.h"
#include "platform/Random.h"

namespace {

// Two ramps of WarpColorCount / 2: fifteen steps of 16 and the full shade.
constexpr std::array<TColor, WarpColorCount> MakeWarpColors() {
  constexpr int ramp = WarpColorCount / 2;
  std::array<TColor, WarpColorCount> colors{};
  for (int i = 0; i < ramp - 1; ++i) {
    colors[i] = static_cast<TColor>(16 * (i + 1));
    colors[ramp + i] = static_cast<TColor>(16 * (i + 1)) << 8;
  }
  colors[ramp - 1] = 0xFF;
  colors[WarpColorCount - 1] = 0xFF00;
  return colors;
}

// The progress bar counts 100 steps a radian, up to the last wedge's start.
constexpr int kProgressMax = 628;

// The progress bar's position at angle theta, 100 steps a radian.
int ProgressPosition(double theta) {
#if SORAMIKA_PORTABLE_EXTENDED
  // The integer form is slow: the quick one where it decides the rounding.
  static const TExtendedDoubles hundred = TExtendedDoubles::Of(100);
  if (std::int32_t position = 0; QuickRoundedSum(0, hundred, theta, position)) return position;
#endif
  return static_cast<int>(Round(Extended(theta) * 100));
}

// The bytes of a trace: a line "m k n" for each wedge, m below the first
// random range, k below the colour count, n below the second.
long double TraceBytes(const WarpParameters& p, const WarpWork& work) {
  const auto digits = [](std::int32_t range) {
    return std::floor(std::log10(static_cast<long double>(std::max(range, 2) - 1))) + 1;
  };
  return work.wedges * (digits(p.b) + 1 + digits(WarpColorCount) + 1 + digits(p.d) + 1);
}

// The frame of a picture drawn on this thread now: radiating from the
// scoped centre (DrawingCentre), or from the middle.
WarpFrame FrameFor(int width, int height) {
  const std::optional<TPoint> centre = DrawingCentre();
  return centre ? WarpFrame::ForCentre(width, height, centre->X, centre->Y)
                : WarpFrame::ForSize(width, height);
}

TDrawingWork Work(const WarpParameters& p, int width, int height) {
  const WarpWork work = CheckWarpParameters(p, width, height, FrameFor(width, height));
  // Every ring a quad; the picture cleared once; each point within the
  // largest radius of the centre, and in 32 bits.
  const long double reach =
      std::min(0x1p31L, std::ceil(work.maxRadius) + std::max(width, height) + 1);
  return {work.cost, work.spans, TraceBytes(p, work), work.polygons, 4 * work.polygons, 1, reach};
}

class TWarpKind : public TDrawingKind {
 public:
  std::string_view Name() const override { return "warp"; }
  std::unique_ptr<Draw_Object> Create(std::int32_t ATag) const override {
    return std::make_unique<Draw_Warp_Object>(ATag);
  }
  bool Describes(const Draw_Object& object) const override {
    return dynamic_cast<const Draw_Warp_Object*>(&object) != nullptr;
  }
  std::span<const char* const> Labels() const override { return WarpLabels; }
  std::span<const char* const> Defaults() const override { return WarpDefaults; }
  TDrawingWork Estimate(const TStringGrid& grid, int width, int height) const override {
    return Work(ReadWarpParameters(grid), width, height);
  }
  TDrawingWork DefaultWork(int width, int height) const override {
    return Work(WarpParameters{}, width, height);
  }
  std::string TooSlowMessage() const override { return WarpTooSlowMessage(); }
  bool InWindow() const override { return true; }
  std::vector<TColor> Palette() const override { return WarpPalette(0); }
};

}  // namespace

const std::array<TColor, WarpColorCount> WarpColors = MakeWarpColors();

Draw_Warp_Object::Draw_Warp_Object(std::int32_t ATag) : Draw_Object(ATag) { FName = "わ～ぷ"; }

void Draw_Warp_Object::SetupGrid(TStringGrid& Grid) {
  Grid.SetRowCount(WarpTableRows);
  for (int row = 0; row < WarpRowCount; ++row) Grid.SetCells(0, row, WarpLabels[row]);
  for (int row = 0; row < WarpRowCount; ++row) Grid.SetCells(1, row, WarpDefaults[row]);
}

void Draw_Warp_Object::Draw(TStringGrid& Grid, TImage& Image) {
  if (FProgressBar) {
    FProgressBar->SetMin(0);
    FProgressBar->SetMax(kProgressMax);
  }

  // The window's image is 640 x 400; another size gets the same picture,
  // centred and with its radii scaled (WarpFrame::ForSize), or radiating
  // from the scoped centre (WarpFrame::ForCentre).
  const WarpParameters p = ReadWarpParameters(Grid);
  const WarpFrame frame = FrameFor(Image.Width(), Image.Height());
  CheckWarpParameters(p, Image.Width(), Image.Height(), frame);

  TCanvas& canvas = Image.Canvas();
  canvas.Brush.Color = clBlack;
  canvas.Pen.Color = clBlack;
  canvas.FillRect({0, 0, Image.Width(), Image.Height()});

  Randomize();
  WalkWarpSweep(
      p,
      [this](double theta) {
        if (FProgressBar) FProgressBar->SetPosition(ProgressPosition(theta));
      },
      [](std::int32_t n) { return Random(n); },
      [this, &Image, &frame, s = p.s](double theta, double theta1, std::int32_t k) {
        DrawWedge(Image, frame.CX, frame.CY, theta, theta1, k, s);
      },
      [traced = DrawingTraced()](std::int32_t m, std::int32_t k, std::int32_t n) {
        if (traced) TraceValues({m, k, n});
      });
}

void Draw_Warp_Object::DrawWedge(TImage& Image, std::int32_t CX, std::int32_t CY, double StartAngle,
                                 double EndAngle, std::int32_t ColorIndex, Extended Speed) {
  TCanvas& canvas = Image.Canvas();
  const double scale = FrameFor(Image.Width(), Image.Height()).Scale;
  WalkWarpWedge(CX, CY, StartAngle, EndAngle, ColorIndex, Speed, scale,
                [&canvas](const std::array<TPoint, 4>& p, std::int32_t color) {
                  canvas.Brush.Color = WarpColors[color];
                  canvas.Pen.Color = WarpColors[color];
                  canvas.Polygon(p);
                });
}

std::vector<TColor> WarpPalette(int shift) {
  std::vector<TColor> palette(kWarpPaletteSize);
  palette[0] = clBlack;
  const int s = ((shift % WarpColorCount) + WarpColorCount) % WarpColorCount;
  for (int i = 0; i < WarpColorCount; ++i) palette[1 + i] = WarpColors[(i + s) % WarpColorCount];
  return palette;
}

std::vector<std::vector<TColor>> WarpLoopPalettes(int frames) {
  return WarpKind().LoopPalettes(frames);
}

const TDrawingKind& WarpKind() {
  static const TWarpKind kind;
  return kind;
}
