// FillRect and Polygon with any 32-bit coordinates on small bitmaps (now and
// then a full-size one), every command's pixels compared with the exact
// reference. Pen and brush mostly differ, so that the routes for two colours
// are fuzzed as well as those for one. AddressSanitizer catches a write
// outside the pixel buffer, libFuzzer's -timeout a command that takes long.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "tests/support/ReferenceRaster.h"

namespace {

// One coordinate along an axis of limit pixels: inside the bitmap half the
// time (so that whole polygons lie inside and take the routes for those), else
// near it, anywhere in the 32-bit range, or at its ends.
std::int32_t Coordinate(FuzzedDataProvider& in, int limit) {
  const auto mode = in.ConsumeIntegral<std::uint8_t>() % 8;
  const auto raw = in.ConsumeIntegral<std::uint32_t>();
  const auto within = [&](std::uint32_t count) { return static_cast<std::int32_t>(raw % count); };
  switch (mode) {
    case 0:
      return static_cast<std::int32_t>(raw);
    case 1:
    case 2:
    case 3:
    case 4:
      return within(static_cast<std::uint32_t>(std::max(limit, 1)));
    case 5:
      return within(static_cast<std::uint32_t>(2 * limit + 16)) - limit / 2 - 8;
    case 6:
      return std::numeric_limits<std::int32_t>::min() + within(16);
    default:
      return std::numeric_limits<std::int32_t>::max() - within(16);
  }
}

TColor Colour(FuzzedDataProvider& in) { return in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF; }

bool Equal(const TBitmap& a, const TBitmap& b) {
  const std::size_t pixels = static_cast<std::size_t>(a.Width()) * a.Height();
  return pixels == 0 || std::memcmp(a.ScanLine(0), b.ScanLine(0), pixels * 4) == 0;
}

[[noreturn]] void Mismatch(const std::string& command, const TBitmap& got, const TBitmap& want) {
  std::fprintf(stderr, "canvas fuzzer: %dx%d bitmap, %s: %s\n", got.Width(), got.Height(),
               command.c_str(), PixelDifferences(got, want).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool full = in.ConsumeIntegral<std::uint8_t>() < 8;  // one input in 32
  const int width = full ? 640 : in.ConsumeIntegralInRange(0, 64);
  const int height = full ? 400 : in.ConsumeIntegralInRange(0, 64);
  TBitmap got(width, height), want(width, height);
  TCanvas canvas(got);

  // A few commands per input keep the whole-bitmap comparisons cheap; each
  // paints over what the ones before left, as a drawing does.
  std::vector<TPoint> points;
  for (int command = 0; command < 16 && in.remaining_bytes() > 0; ++command) {
    const bool polygon = in.ConsumeBool();
    const TColor brush = Colour(in);
    if (!polygon) {
      TRect r;
      r.Left = Coordinate(in, width);
      r.Top = Coordinate(in, height);
      r.Right = Coordinate(in, width);
      r.Bottom = Coordinate(in, height);
      canvas.Brush.Color = brush;
      canvas.FillRect(r);
      ReferenceFillRect(want, r, brush);
      if (!Equal(got, want))
        Mismatch("FillRect " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
                     std::to_string(r.Right) + " " + std::to_string(r.Bottom),
                 got, want);
      continue;
    }
    // One polygon in four has pen and brush alike.
    const TColor pen = in.ConsumeIntegral<std::uint8_t>() < 64 ? brush : Colour(in);
    points.resize(in.ConsumeIntegralInRange(0, 48));
    for (TPoint& p : points) {
      p.X = Coordinate(in, width);
      p.Y = Coordinate(in, height);
    }
    canvas.Brush.Color = brush;
    canvas.Pen.Color = pen;
    canvas.Polygon(points);
    ReferencePolygon(want, points, brush, pen);
    if (!Equal(got, want)) {
      std::string text =
          "Polygon brush " + std::to_string(brush) + " pen " + std::to_string(pen) + ":";
      for (const TPoint& p : points) text += " " + std::to_string(p.X) + " " + std::to_string(p.Y);
      Mismatch(text, got, want);
    }
  }
  return 0;
}
