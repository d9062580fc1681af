#include "drawing/WarpLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "drawing/DWarp.h"
#include "platform/Conversions.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
// Distance from the centre to the farthest corner of the picture.
const long double kReach = std::hypot(WarpWidth / 2.0L, WarpHeight / 2.0L);
constexpr long double kMaxCoordinate = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void Refuse(const std::string& message) { throw EParameterError(message); }

std::string Label(int row) { return WarpLabels[row]; }

}  // namespace

WarpParameters ReadWarpParameters(const TStringGrid& Grid) {
  WarpParameters p;
  p.a = StrToFloat(Grid.Cells(1, 0));
  p.b = StrToInt(Grid.Cells(1, 1));
  p.c = StrToFloat(Grid.Cells(1, 2));
  p.d = StrToInt(Grid.Cells(1, 3));
  p.s = StrToFloat(Grid.Cells(1, 4));
  return p;
}

WarpWork EstimateWarpWork(const WarpParameters& p) {
  WarpWork work;
  const long double step = p.a + p.c;
  const long double speed = std::fabs(p.s);
  if (!(step > 0) || !(speed > 1)) {
    work.wedges = work.polygons = work.pixels = std::numeric_limits<long double>::infinity();
    return work;
  }
  work.wedges = std::ceil(1440 / step) + 1;

  // Rings per wedge, first by logarithms so that a speed barely above 1 is
  // not simulated ring by ring, then exactly as the wedge loop runs.
  const long double estimate = std::log(WarpLastRadius / 3.0L) / std::log(speed) + 2;
  if (estimate * work.wedges > kMaxWarpPolygons) {
    work.ringsPerWedge = estimate;
    work.polygons = estimate * work.wedges;
    work.pixels = std::numeric_limits<long double>::infinity();
    return work;
  }
  const long double extra = std::max<std::int32_t>(p.b - 1, 0);
  const long double width =
      std::max(std::fabs(p.a), std::fabs(p.a + extra)) * WarpAngleUnit;
  const long double area = static_cast<long double>(WarpWidth) * WarpHeight;

  // A negative speed puts each ring on the other side of the centre: its
  // polygon is a bow-tie of two triangles from the centre out to both radii,
  // so the rings overlap, and it spans many rows with two long pen lines
  // through the centre; a row or pen pixel there costs about six filled
  // pixels (measured on thin wedges).
  long double visibleRings = 0;
  long double bowTiePixels = 0;
  double r = 3.0;
  do {
    const long double inner = std::min<long double>(std::fabs(r), kReach);
    if (std::fabs(r) < kReach) ++visibleRings;
    r = static_cast<double>(r * p.s);
    ++work.ringsPerWedge;
    work.maxRadius = std::max<long double>(work.maxRadius, std::fabs(r));
    const long double outer = std::min<long double>(std::fabs(r), kReach);
    bowTiePixels +=
        std::min(area, width / 2 * (inner * inner + outer * outer)) + 6 * 2 * (inner + outer);
  } while (r <= WarpLastRadius);
  work.polygons = work.wedges * work.ringsPerWedge;

  // With a positive speed the rings of a wedge narrower than half a turn do
  // not overlap, so a wedge paints at most its sector of the picture; a wider
  // one may cover the whole picture with each visible ring (with a negative
  // speed, with every ring).
  long double perWedge = 0;
  if (p.s > 0)
    perWedge = width < kPi ? std::min(area, width / 2 * kReach * kReach) : visibleRings * area;
  else
    perWedge = width < kPi ? bowTiePixels : work.ringsPerWedge * area;
  work.pixels = work.wedges * perWedge;
  return work;
}

void CheckWarpParameters(const WarpParameters& p) {
  if (p.b < 0) Refuse(Label(1) + " は 0 以上にしてください");
  if (p.d < 0) Refuse(Label(3) + " は 0 以上にしてください");
  if (std::fabs(p.a) > kMaxWarpWidth) Refuse(Label(0) + " は -1e300 から 1e300 までにしてください");
  if (std::fabs(p.c) > kMaxWarpWidth) Refuse(Label(2) + " は -1e300 から 1e300 までにしてください");
  if (!(p.a + p.c > 0))
    Refuse(Label(0) + " と " + Label(2) + " の和は 0 より大きくしてください");
  if (!(std::fabs(p.s) > 1)) Refuse(Label(4) + " は 1 より大きいか -1 より小さくしてください");

  const WarpWork work = EstimateWarpWork(p);
  if (work.polygons > kMaxWarpPolygons || work.pixels > kMaxWarpPixels)
    Refuse("この設定では描画に時間がかかりすぎます（" + Label(0) + " と " + Label(2) +
           " の和か、" + Label(4) + " の絶対値を大きくしてください）");
  if (WarpWidth / 2 + work.maxRadius >= kMaxCoordinate)
    Refuse(Label(4) + " の絶対値が大きすぎます（リングが座標の範囲を超えます）");
}
