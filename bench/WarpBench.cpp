// Time per warp picture: a whole Draw; the same polygons replayed on our
// canvas; and, side by side, on QPainter (aliased, solid brush, cosmetic
// one-pixel pen of the same colour) with the ratio ours / QPainter.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/WarpScene.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace {

struct BenchCase {
  const char* name;
  WarpTexts texts;
};

// main registers each case twice, as Draw/<name> and CanvasVsQPainter/<name>, so both measures see
// the same five parameter texts.
const BenchCase kCases[] = {
    {"default", kDefaultTexts},
    {"speed_1.01", {"2", "2", "3", "3", "1.01"}},
    {"wide_wedges", {"40", "2", "3", "3", "1.1"}},
    {"speed_40", {"2", "2", "3", "3", "40"}},
};

void ReplayOnCanvas(TCanvas& canvas, const std::vector<ScenePolygon>& polygons) {
  // The picture is cleared to black before the polygons, so every replay starts from the same
  // state whatever the previous iteration left in the bitmap.
  canvas.Brush.Color = clBlack;
  canvas.Pen.Color = clBlack;
  canvas.FillRect({0, 0, WarpWidth, WarpHeight});
  for (const ScenePolygon& p : polygons) {
    // Brush and pen both take the polygon's colour, so the outline is painted in the fill colour,
    // as with the one-pixel cosmetic pen QPainter gets.
    canvas.Brush.Color = p.color;
    canvas.Pen.Color = p.color;
    canvas.Polygon(p.points);
  }
}

struct QtPolygon {
  QColor color;
  std::array<QPoint, 4> points;
};

// Colours and points are converted once, here, outside the timed loop, so QPainter's measured time
// covers only the painting.
std::vector<QtPolygon> ToQt(const std::vector<ScenePolygon>& polygons) {
  std::vector<QtPolygon> out;
  out.reserve(polygons.size());
  for (const ScenePolygon& p : polygons) {
    const std::uint32_t rgb = TBitmap::ToPixel(p.color);
    QtPolygon q{QColor::fromRgb(rgb), {}};
    for (std::size_t i = 0; i < 4; ++i) q.points[i] = QPoint(p.points[i].X, p.points[i].Y);
    out.push_back(q);
  }
  return out;
}

void ReplayOnQPainter(QImage& image, const std::vector<QtPolygon>& polygons) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(image.rect(), Qt::black);
  for (const QtPolygon& p : polygons) {
    painter.setBrush(p.color);
    painter.setPen(QPen(p.color, 0));  // width 0: cosmetic, one pixel
    painter.drawPolygon(p.points.data(), static_cast<int>(p.points.size()), Qt::OddEvenFill);
  }
}

void WholeDraw(benchmark::State& state, WarpTexts texts) {
  WarpScene scene(texts);
  for (auto _ : state) {
    scene.Draw();
    // Passing the first scan line to DoNotOptimize and clobbering memory keep the compiler from
    // dropping the drawing as unused work.
    benchmark::DoNotOptimize(scene.image.Picture().Bitmap()->ScanLine(0));
    benchmark::ClobberMemory();
  }
  // The polygon count is computed after the loop, so its extra walk stays out of the timing.
  state.counters["polygons"] = static_cast<double>(ScenePolygons(texts).size());
}

// Ours and QPainter alternately on the same list; the reported time is ours.
void CanvasVsQPainter(benchmark::State& state, WarpTexts texts) {
  const std::vector<ScenePolygon> polygons = ScenePolygons(texts);
  const std::vector<QtPolygon> qtPolygons = ToQt(polygons);

  // The list must be the one Draw paints: same pixels.
  WarpScene scene(texts);
  scene.Draw();
  TBitmap bitmap(WarpWidth, WarpHeight);
  TCanvas canvas(bitmap);
  ReplayOnCanvas(canvas, polygons);
  const TBitmap& drawn = *scene.image.Picture().Bitmap();
  // The comparison runs before any timing: one differing row skips the benchmark with an error
  // rather than timing work that differs from Draw's.
  for (int y = 0; y < WarpHeight; ++y)
    if (!std::equal(drawn.ScanLine(y), drawn.ScanLine(y) + WarpWidth, bitmap.ScanLine(y))) {
      state.SkipWithError("the replayed list differs from Draw's picture");
      return;
    }

  QImage image(WarpWidth, WarpHeight, QImage::Format_RGB32);
  using Clock = std::chrono::steady_clock;
  double oursTotal = 0, qtTotal = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ReplayOnCanvas(canvas, polygons);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    ReplayOnQPainter(image, qtPolygons);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double ours = std::chrono::duration<double>(t1 - t0).count();
    oursTotal += ours;
    qtTotal += std::chrono::duration<double>(t2 - t1).count();
    // main sets UseManualTime, so only the canvas replay becomes the iteration time; QPainter's
    // time reaches the counters alone.
    state.SetIterationTime(ours);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["polygons"] = static_cast<double>(polygons.size());
  state.counters["ours_ms"] = oursTotal / n * 1e3;
  state.counters["QPainter_ms"] = qtTotal / n * 1e3;
  // Below 1 means the canvas is faster: for example, 3 ms in total for ours over 6 ms for QPainter
  // gives 0.5.
  state.counters["ours/QPainter"] = oursTotal / qtTotal;
}

}  // namespace

int main(int argc, char** argv) {
  for (const BenchCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("Draw/") + c.name).c_str(), WholeDraw, c.texts)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("CanvasVsQPainter/") + c.name).c_str(),
                                 CanvasVsQPainter, c.texts)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  // Initialize removes the options it recognises; anything still left is reported, and the program
  // exits with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
