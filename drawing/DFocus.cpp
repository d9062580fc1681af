#include "drawing/DFocus.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "drawing/DrawingCentre.h"
#include "drawing/DrawingTrace.h"
#include "platform/Conversions.h"
#include "platform/Extended.h"
#include "platform/MathRt.h"
#include "platform/Random.h"

namespace {

// Each line draws three values of kSteps steps: where in its share of the
// turn it lies, how far beyond the ellipse it starts, how much narrower it
// is.
constexpr std::int32_t kSteps = 1 << 16;
// The most lines, the widest line (pixels at 640 x 400), the percent bounds.
constexpr std::int32_t kMaxLines = 1000000;
constexpr double kMaxWidth = 1000;
constexpr double kMaxPercent = 100;
// The inner ends lie this many pixels beyond the ellipse, so that neither
// their rounding nor the pen reaches into it.
constexpr double kInnerMargin = 2;
constexpr double kTurn = 6.283185307179586;

// Seconds per unit of work in the Release build: each line, each picture row
// a line spans, each pixel it paints.
// Drawings measured on a busy machine took a tenth to three fifths of it.
constexpr long double kSecondsPerLine = 0.6e-6L;
constexpr long double kSecondsPerRow = 12e-9L;
constexpr long double kSecondsPerPixel = 0.4e-9L;
// The picture cleared once: each pixel.
constexpr long double kSecondsPerClearedPixel = 0.6e-9L;

std::string Label(int row) { return FocusLabels[row]; }

[[noreturn]] void Refuse(const std::string& message) { throw EParameterError(message); }

// Where the lines of a picture of width x height converge: the scoped centre
// (DrawingCentre), or the middle; the clear ellipse's half axes; the width
// scale (1 at 640 x 400); and a radius beyond every pixel of the picture.
struct FocusFrame {
  double cx, cy, ax, ay, scale, far;

  static FocusFrame For(const FocusParameters& p, int width, int height) {
    const std::optional<TPoint> centre = DrawingCentre();
    FocusFrame f{};
    f.cx = centre ? centre->X : width / 2;
    f.cy = centre ? centre->Y : height / 2;
    f.ax = p.inner / 100 * (width / 2.0);
    f.ay = p.inner / 100 * (height / 2.0);
    f.scale = std::max(width / static_cast<double>(kPictureWidth),
                       height / static_cast<double>(kPictureHeight));
    const double dx = std::max(f.cx, width - f.cx), dy = std::max(f.cy, height - f.cy);
    f.far = std::sqrt(dx * dx + dy * dy) + 2;
    return f;
  }
};

// The polygon of one line: a wedge from its inner end to its full width,
// reached at the border or no nearer to the inner end than the width itself
// (a short line is as slender as a long one), then a strip of that width on
// beyond the circle of radius frame.far; nothing when its inner end lies
// outside the picture.
std::optional<std::array<TPoint, 5>> LinePolygon(const FocusParameters& p, const FocusFrame& f,
                                                 int width, int height, std::int32_t line,
                                                 std::int32_t at, std::int32_t out,
                                                 std::int32_t thin) {
  const double theta = kTurn * (line + at / static_cast<double>(kSteps)) / p.lines;
  Extended sine, cosine;
  SinCos(Extended(theta), sine, cosine);
  const double s = static_cast<double>(sine), c = static_cast<double>(cosine);
  // The ellipse's radius along the line, and the line's inner end beyond it.
  const double ex = c * f.ay, ey = s * f.ax;
  const double ellipse = f.ax > 0 && f.ay > 0 ? f.ax * f.ay / std::sqrt(ex * ex + ey * ey) : 0;
  const double inner = ellipse * (1 + p.innerJitter / 100 * out / kSteps) + kInnerMargin;
  // Where the line crosses the picture's border.
  double edge = f.far;
  if (c > 0) edge = std::min(edge, (width - f.cx) / c);
  if (c < 0) edge = std::min(edge, -f.cx / c);
  if (s > 0) edge = std::min(edge, (height - f.cy) / s);
  if (s < 0) edge = std::min(edge, -f.cy / s);
  if (edge <= inner) return std::nullopt;
  const double w = p.width * f.scale * (1 - p.widthJitter / 100 * thin / kSteps);
  const double full = inner + std::max(edge - inner, w), beyond = full + f.far;
  const auto point = [&](double along, double across) {
    return TPoint{static_cast<std::int32_t>(Round(Extended(f.cx + along * c - across * s))),
                  static_cast<std::int32_t>(Round(Extended(f.cy + along * s + across * c)))};
  };
  return std::array<TPoint, 5>{point(inner, 0), point(full, w / 2), point(beyond, w / 2),
                               point(beyond, -w / 2), point(full, -w / 2)};
}

// What a drawing of p at width x height costs at most. Inside the picture a
// line is never wider than its width w (with the pen), nor longer than the
// radius r to the farthest corner: it spans at most r |sin| of its angle
// rows and w more, where the angles share the turn evenly, so that the
// sines sum to at most lines * 2 / pi + 4; it paints at most its wedge,
// r long and min(w, r) wide at the end, and the strip of width w beyond.
TDrawingWork Work(const FocusParameters& p, int width, int height) {
  RefuseFocusParameters(p, width, height);
  const FocusFrame f = FocusFrame::For(p, width, height);
  const long double lines = p.lines, reach = f.far, w = p.width * f.scale + 2;
  const long double rows = std::min(lines * height, reach * (lines * 2 / 3.14159L + 4) + lines * w);
  const long double each = reach * std::min(w, reach) / 2 + w * std::max(0.0L, reach - w);
  const long double pixels = lines * std::min<long double>(1.0L * width * height, each + 2 * reach);
  TDrawingWork work;
  work.seconds = lines * kSecondsPerLine + rows * kSecondsPerRow + pixels * kSecondsPerPixel +
                 static_cast<long double>(width) * height * kSecondsPerClearedPixel;
  work.spans = rows + height;
  work.traceBytes = lines * 3 * 6;
  work.polygons = lines;
  work.points = 5 * lines;
  work.boxes = 1;
  work.reach = std::min(0x1p31L, std::ceil(3 * reach + w) + std::max(width, height) + 1);
  return work;
}

std::string TooSlow() {
  return "この設定では描画に時間がかかりすぎます（" + Label(0) + " か " + Label(1) +
         " を小さくしてください）";
}

TDrawingWork CheckedWork(const FocusParameters& p, int width, int height) {
  TDrawingWork work = Work(p, width, height);
  if (work.seconds > kMaxDrawingSeconds) Refuse(TooSlow());
  return work;
}

class TFocusKind : public TDrawingKind {
 public:
  std::string_view Name() const override { return "focus"; }
  std::unique_ptr<Draw_Object> Create(std::int32_t ATag) const override {
    return std::make_unique<Draw_Focus_Object>(ATag);
  }
  bool Describes(const Draw_Object& object) const override {
    return dynamic_cast<const Draw_Focus_Object*>(&object) != nullptr;
  }
  std::span<const char* const> Labels() const override { return FocusLabels; }
  std::span<const char* const> Defaults() const override { return FocusDefaults; }
  TDrawingWork Estimate(const TStringGrid& grid, int width, int height) const override {
    return CheckedWork(ReadFocusParameters(grid), width, height);
  }
  TDrawingWork DefaultWork(int width, int height) const override {
    return CheckedWork(FocusParameters{}, width, height);
  }
  std::string TooSlowMessage() const override { return TooSlow(); }
  std::vector<TColor> Palette() const override { return {kFocusBackground, kFocusLine}; }
};

}  // namespace

FocusParameters ReadFocusParameters(const TStringGrid& Grid) {
  FocusParameters p;
  p.lines = StrToInt(Grid.Cells(1, 0));
  p.width = static_cast<double>(StrToFloat(Grid.Cells(1, 1)));
  p.inner = static_cast<double>(StrToFloat(Grid.Cells(1, 2)));
  p.innerJitter = static_cast<double>(StrToFloat(Grid.Cells(1, 3)));
  p.widthJitter = static_cast<double>(StrToFloat(Grid.Cells(1, 4)));
  return p;
}

void RefuseFocusParameters(const FocusParameters& p, int width, int height) {
  if (p.lines < 1 || p.lines > kMaxLines)
    Refuse(Label(0) + " は 1 から " + std::to_string(kMaxLines) + " までにしてください");
  if (!(p.width > 0 && p.width <= kMaxWidth))
    Refuse(Label(1) + " は 0 より大きく 1000 以下にしてください");
  for (const int row : {2, 3, 4}) {
    const double value = row == 2 ? p.inner : row == 3 ? p.innerJitter : p.widthJitter;
    if (!(value >= 0 && value <= kMaxPercent))
      Refuse(Label(row) + " は 0 から 100 までにしてください");
  }
  if (width < 1 || height < 1) Refuse("the picture has no pixels");
}

Draw_Focus_Object::Draw_Focus_Object(std::int32_t ATag) : Draw_Object(ATag) { FName = "集中線"; }

void Draw_Focus_Object::SetupGrid(TStringGrid& Grid) {
  Grid.SetRowCount(std::max(Grid.RowCount(), FocusRowCount));
  for (int row = 0; row < FocusRowCount; ++row) Grid.SetCells(0, row, FocusLabels[row]);
  for (int row = 0; row < FocusRowCount; ++row) Grid.SetCells(1, row, FocusDefaults[row]);
}

void Draw_Focus_Object::Draw(TStringGrid& Grid, TImage& Image) {
  const FocusParameters p = ReadFocusParameters(Grid);
  const int width = Image.Width(), height = Image.Height();
  CheckedWork(p, width, height);
  if (FProgressBar) {
    FProgressBar->SetMin(0);
    FProgressBar->SetMax(p.lines);
  }

  TCanvas& canvas = Image.Canvas();
  canvas.Brush.Color = kFocusBackground;
  canvas.Pen.Color = kFocusBackground;
  canvas.FillRect({0, 0, width, height});
  canvas.Brush.Color = kFocusLine;
  canvas.Pen.Color = kFocusLine;

  const FocusFrame frame = FocusFrame::For(p, width, height);
  const bool traced = DrawingTraced();
  Randomize();
  for (std::int32_t line = 0; line < p.lines; ++line) {
    if (FProgressBar && line % 64 == 0) FProgressBar->SetPosition(line);
    const std::int32_t at = Random(kSteps), out = Random(kSteps), thin = Random(kSteps);
    if (traced) TraceValues({at, out, thin});
    if (const auto polygon = LinePolygon(p, frame, width, height, line, at, out, thin))
      canvas.Polygon(*polygon);
  }
  if (FProgressBar) FProgressBar->SetPosition(p.lines);
}

const TDrawingKind& FocusKind() {
  static const TFocusKind kind;
  return kind;
}
