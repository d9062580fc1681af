#include "drawing/WarpLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "drawing/WarpGeometry.h"
#include "platform/Conversions.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kMaxCoordinate = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void Refuse(const std::string& message) { throw EParameterError(message); }

std::string Label(int row) { return WarpLabels[row]; }

// Seconds per unit of work in the Release build: each wedge, each polygon,
// each picture row a polygon spans (its set-up, edge steps and clipping),
// each pixel filled and each pixel the pen steps through. Fitted to wall
// times and callgrind's instruction counts of the scenes in bench/scenes.txt
// on the shared 2-core machine: at a load average of 12 each drawing took at
// most three quarters of its estimate, at most 1.35 times it while the
// machine also compiled, and the bound of 2 s leaves twice that to five.
constexpr long double kSecondsPerWedge = 100e-9L;
constexpr long double kSecondsPerPolygon = 80e-9L;
constexpr long double kSecondsPerRow = 12e-9L;
constexpr long double kSecondsPerPixel = 0.25e-9L;
constexpr long double kSecondsPerPenPixel = 2e-9L;

// Beyond a picture of 4 MiB every row a polygon steps to, every pixel it
// fills or clears and every pen step costs more: the picture no longer stays
// in the caches, and its rows lie further apart than a page. Thin spokes and
// bow-ties at the bound drew in 0.3 times their estimate at 640 x 400 and in
// 0.4, 0.7, 1.1 and 1.8 times it at 1920 x 1080, 4096 x 4096, 8192 x 8192 and
// 16384 x 16384 (bench/search_slow.py --size, load average 5 to 7), which
// the cube root of the picture's size against 4 MiB follows.
constexpr long double kCachedPictureBytes = 4 * 1024 * 1024;
long double MemoryFactor(long double pictureBytes) {
  return std::max(1.0L, std::cbrt(pictureBytes / kCachedPictureBytes));
}

// Up to this many rings a wedge's rings are counted one by one, beyond it in
// this many groups, so that an estimate costs some microseconds at most.
constexpr long double kExactRings = 1024;
constexpr long double kRingGroups = 256;

// Pen steps inside the picture along a ring's end at the given radius: the
// chord between the wedge's sides, unless all of it lies beyond the picture
// (reach: from the centre to the farthest corner).
long double End(long double radius, long double spread, long double halfCos, long double reach) {
  if (radius * halfCos > reach) return 0;
  return std::min(radius * spread, 2 * reach) + 1;
}

// The widest wedge the values allow, in a picture of the given size.
struct WedgeShape {
  WedgeShape(const WarpParameters& p, int pictureWidth, int pictureHeight, const WarpFrame& frame) {
    // The angle between its sides, whose sines then differ by at most
    // min(width, 2).
    const long double extra = std::max<std::int32_t>(p.b - 1, 0);
    const long double a = ToLongDouble(p.a);
    width = std::max(std::fabs(a), std::fabs(a + extra)) * ToLongDouble(WarpAngleUnit);
    spread = std::min<long double>(width, 2);
    area = static_cast<long double>(pictureWidth) * pictureHeight;
    H = pictureHeight;
    // From the centre to the farthest corner of the picture, and the rows
    // between the centre and the farther of the top and the bottom; from the
    // middle, half the picture's diagonal and half its height.
    if (frame.Centred(pictureWidth, pictureHeight)) {
      reach = std::hypot(pictureWidth / 2.0L, pictureHeight / 2.0L);
      halfRows = H / 2;
    } else {
      reach = std::hypot(static_cast<long double>(std::max(frame.CX, pictureWidth - frame.CX)),
                         static_cast<long double>(std::max(frame.CY, pictureHeight - frame.CY)));
      halfRows = std::max(frame.CY, pictureHeight - frame.CY);
    }
    // An end of a ring lies this far from the centre, relative to its radius.
    halfCos = width < kPi ? std::cos(width / 2) : 0;
  }
  long double width, spread, area, H, halfRows, reach, halfCos;
};

// One wedge's work, ring by ring, for any angle: the polygon's corners lie
// at radii in and out on both sides. Its rows in the picture are those of
// its corners: with both radii on one side of the centre, at most the rows
// from the centre to the farther of the top and the bottom along the sides
// (gap: out - in) plus the spread across them; a negative speed puts the
// radii on opposite sides, a bow-tie through the centre. The pen steps along
// two sides and two ends, inside the picture. Each term grows with the
// radii, so count rings of a group at its largest.
struct WedgeTally {
  long double rows = 0, spans = 0, pen = 0, bowTieArea = 0, maxRadius = 0;

  void Add(const WedgeShape& w, long double in, long double out, long double gap, bool bowTie,
           long double count, bool cutEnds) {
    const long double chord = std::max(in, out) * w.spread;
    const long double ringRows =
        bowTie ? std::min(w.H, in + out + chord) : std::min(w.halfRows, gap) + std::min(w.H, chord);
    rows += count * (std::min(w.H, ringRows) + 2);
    spans += count * (std::min(w.H, ringRows) + 2) * (bowTie ? 2 : 1);
    const long double inSeen = std::min(in, w.reach), outSeen = std::min(out, w.reach);
    const long double side = bowTie ? inSeen + outSeen : std::min(gap, w.reach);
    const long double ends =
        cutEnds ? End(in, w.spread, w.halfCos, w.reach) + End(out, w.spread, w.halfCos, w.reach)
                : End(in, w.spread, 0, w.reach) + End(out, w.spread, 0, w.reach);
    pen += count * (2 * (side + 1) + ends);
    // A bow-tie's two triangles from the centre to both ends.
    bowTieArea +=
        count * std::min(w.area, w.width < kPi ? w.width / 2 * (inSeen * inSeen + outSeen * outSeen)
                                               : w.area);
    maxRadius = std::max(maxRadius, out);
  }
};

// The rings of a wedge exactly as the wedge loop runs them, the first from
// the centre; returns their count.
long double CountRingsExactly(const WarpParameters& p, double scale, const WedgeShape& shape,
                              WedgeTally& tally) {
  const double lastRadius = WarpLastRadius * scale;
  long double rings = 0;
  double rIn = 0;
  double r = WarpFirstRadius * scale;
  do {
    r = static_cast<double>(r * p.s);
    ++rings;
    const bool bowTie = (rIn < 0) != (r < 0) && rIn != 0;
    tally.Add(shape, std::fabs(rIn), std::fabs(r), std::fabs(std::fabs(r) - std::fabs(rIn)), bowTie,
              1, true);
    rIn = r;
  } while (r <= lastRadius);
  return rings;
}

// Many rings: the first exactly, then the others by groups, each ring of a
// group counted as the group's last one. The logarithmic count estimate is
// at least the loop's, and the radii of the loop stray from the powers of
// the speed by far less than the margin. Returns the rings counted.
long double CountRingsByGroups(const WarpParameters& p, double scale, long double estimate,
                               const WedgeShape& shape, WedgeTally& tally) {
  const long double speed = std::fabs(ToLongDouble(p.s));
  const double firstRadius = WarpFirstRadius * scale;
  const long double rings = std::ceil(estimate);
  constexpr long double kMargin = 1 + 1e-6L;
  tally.Add(shape, 0, firstRadius * speed, firstRadius * speed, false, 1, true);
  const long double perGroup = std::ceil((rings - 1) / kRingGroups);
  const long double groupGrowth = std::pow(speed, perGroup);
  long double out = firstRadius * speed * kMargin;  // the group's last radius
  for (long double done = 1; done < rings; done += perGroup) {
    const long double count = std::min(perGroup, rings - done);
    out *= count == perGroup ? groupGrowth : std::pow(speed, count);
    tally.Add(shape, out / speed, out, out - out / speed, ToLongDouble(p.s) < 0, count, false);
  }
  return rings;
}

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

WarpWork EstimateWarpWork(const WarpParameters& p, int pictureWidth, int pictureHeight) {
  return EstimateWarpWork(p, pictureWidth, pictureHeight,
                          WarpFrame::ForSize(pictureWidth, pictureHeight));
}

WarpWork EstimateWarpWork(const WarpParameters& p, int pictureWidth, int pictureHeight,
                          const WarpFrame& frame) {
  constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
  WarpWork work;
  const long double step = ToLongDouble(p.a + p.c);
  const long double speed = std::fabs(ToLongDouble(p.s));
  if (!(step > 0) || !(speed > 1)) {
    work.wedges = work.polygons = work.rows = work.spans = work.pixels = work.cost = kInfinity;
    return work;
  }
  // Each wedge and gap advances by at least a + c units.
  work.wedges = std::ceil(1440 / step) + 1;

  // Rings per wedge, first by logarithms so that a speed barely above 1 is
  // not simulated ring by ring, then exactly as the wedge loop runs.
  const double scale = frame.Scale;
  const long double estimate = std::log(WarpLastRadius / WarpFirstRadius) / std::log(speed) + 2;
  if (estimate * work.wedges > kMaxWarpPolygons) {
    work.ringsPerWedge = estimate;
    work.polygons = estimate * work.wedges;
    work.rows = work.spans = work.pixels = work.cost = kInfinity;
    return work;
  }
  const WedgeShape shape(p, pictureWidth, pictureHeight, frame);
  WedgeTally tally;
  work.ringsPerWedge = estimate <= kExactRings
                           ? CountRingsExactly(p, scale, shape, tally)
                           : CountRingsByGroups(p, scale, estimate, shape, tally);
  work.maxRadius = tally.maxRadius;
  work.polygons = work.wedges * work.ringsPerWedge;
  work.rows = work.wedges * tally.rows;
  work.spans = work.wedges * tally.spans;
  work.penPixels = work.wedges * tally.pen;

  // With a positive speed the rings of a wedge lie between parallel ends and
  // do not overlap: a wedge paints at most its sector of the picture, or all
  // of it. The pen paints at most the pixels it steps through.
  const long double fill =
      ToLongDouble(p.s) > 0
          ? (shape.width < kPi ? std::min(shape.area, shape.width / 2 * shape.reach * shape.reach)
                               : shape.area)
          : tally.bowTieArea;
  work.pixels = work.wedges * (fill + tally.pen);

  // The picture is cleared first, a fill of every pixel; the weights, fitted
  // on pictures within the caches, hold its cost there.
  const long double memory = MemoryFactor(4 * shape.area);
  const long double cleared = std::max(0.0L, shape.area - kCachedPictureBytes / 4);
  work.cost = work.wedges * kSecondsPerWedge + work.polygons * kSecondsPerPolygon +
              memory * (work.rows * kSecondsPerRow + (work.pixels + cleared) * kSecondsPerPixel +
                        work.penPixels * kSecondsPerPenPixel);
  return work;
}

long double EstimateWarpSeconds(const WarpParameters& p, int pictureWidth, int pictureHeight) {
  return EstimateWarpWork(p, pictureWidth, pictureHeight).cost;
}

std::string WarpTooSlowMessage() {
  return "この設定では描画に時間がかかりすぎます（" + Label(0) + " と " + Label(2) + " の和か、" +
         Label(4) + " の絶対値を大きくしてください）";
}

WarpWork CheckWarpParameters(const WarpParameters& p, int pictureWidth, int pictureHeight) {
  return CheckWarpParameters(p, pictureWidth, pictureHeight,
                             WarpFrame::ForSize(pictureWidth, pictureHeight));
}

WarpWork CheckWarpParameters(const WarpParameters& p, int pictureWidth, int pictureHeight,
                             const WarpFrame& frame) {
  if (p.b < 0) Refuse(Label(1) + " は 0 以上にしてください");
  if (p.d < 0) Refuse(Label(3) + " は 0 以上にしてください");
  if (Abs(p.a) > kMaxWarpWidth) Refuse(Label(0) + " は -1e300 から 1e300 までにしてください");
  if (Abs(p.c) > kMaxWarpWidth) Refuse(Label(2) + " は -1e300 から 1e300 までにしてください");
  if (!(ToLongDouble(p.a + p.c) > 0))
    Refuse(Label(0) + " と " + Label(2) + " の和は 0 より大きくしてください");
  if (!(std::fabs(ToLongDouble(p.s)) > 1))
    Refuse(Label(4) + " は 1 より大きいか -1 より小さくしてください");

  const WarpWork work = EstimateWarpWork(p, pictureWidth, pictureHeight, frame);
  if (work.polygons > kMaxWarpPolygons || !(work.cost <= kMaxWarpCost))
    Refuse(WarpTooSlowMessage());
  if (std::max(frame.CX, frame.CY) + work.maxRadius >= kMaxCoordinate)
    Refuse(Label(4) + " の絶対値が大きすぎます（リングが座標の範囲を超えます）");
  return work;
}
