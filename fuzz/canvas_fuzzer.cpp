// FillRect and Polygon with any 32-bit coordinates on a small or a full-size
// bitmap. AddressSanitizer catches a write outside the pixel buffer, libFuzzer's
// -timeout a command that takes long; besides, FillRect must paint exactly its
// clipped rectangle and Polygon nothing outside the bounding box of its points.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace {

using i64 = std::int64_t;

struct Box {
  i64 x0, y0, x1, y1;  // x0 <= x < x1, y0 <= y < y1
};

// Near the bitmap most of the time, anywhere in the 32-bit range, or at its ends.
std::int32_t Coordinate(FuzzedDataProvider& in, int extent) {
  const auto mode = in.ConsumeIntegral<std::uint8_t>() % 4;
  const auto raw = in.ConsumeIntegral<std::int32_t>();
  switch (mode) {
    case 0: return raw;
    case 1: return static_cast<std::int32_t>(static_cast<i64>(raw) % (2 * extent + 16)) - 8;
    case 2: return std::numeric_limits<std::int32_t>::min() + (raw & 15);
    default: return std::numeric_limits<std::int32_t>::max() - (raw & 15);
  }
}

// One side of FillRect: a <= b covers [a, b), an inverted side [b + 1, a + 1).
void Side(i64 a, i64 b, i64& lo, i64& hi) {
  if (a <= b) {
    lo = a;
    hi = b;
  } else {
    lo = b + 1;
    hi = a + 1;
  }
}

[[noreturn]] void Fail(const char* what, int x, int y) {
  std::fprintf(stderr, "canvas fuzzer: %s at (%d, %d)\n", what, x, y);
  std::abort();
}

// Every pixel outside box is as before; inside, it is as before or color.
void CheckChanges(const std::vector<std::uint32_t>& before, const TBitmap& after, const Box& box,
                  TColor color, bool mustPaintAll) {
  const std::uint32_t px = TBitmap::ToPixel(color);
  const i64 w = after.Width();
  if (w == 0) return;
  const i64 x0 = std::clamp<i64>(box.x0, 0, w);
  const i64 x1 = std::clamp<i64>(box.x1, x0, w);
  for (int y = 0; y < after.Height(); ++y) {
    const std::uint32_t* was = before.data() + y * w;
    const std::uint32_t* now = after.ScanLine(y);
    const bool rowInside = y >= box.y0 && y < box.y1;
    const i64 lo = rowInside ? x0 : w;
    const i64 hi = rowInside ? x1 : w;
    if (std::memcmp(was, now, lo * 4) != 0 || std::memcmp(was + hi, now + hi, (w - hi) * 4) != 0)
      Fail("painted outside", 0, y);
    for (i64 x = lo; x < hi; ++x)
      if (now[x] != px && (mustPaintAll || now[x] != was[x]))
        Fail(mustPaintAll ? "left unpainted" : "wrong colour", static_cast<int>(x), y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool full = in.ConsumeIntegral<std::uint8_t>() < 32;  // one input in eight
  const int width = full ? 640 : in.ConsumeIntegralInRange(0, 64);
  const int height = full ? 400 : in.ConsumeIntegralInRange(0, 64);
  TBitmap bitmap(width, height);
  TCanvas canvas(bitmap);
  const int extent = std::max(width, height);
  // The pixels before each command, in a buffer kept across inputs (copying
  // a whole bitmap costs more than the commands).
  static std::vector<std::uint32_t> before;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  before.resize(pixels);

  // A few commands per input keep the whole-bitmap checks cheap.
  std::vector<TPoint> points;
  for (int command = 0; command < 16 && in.remaining_bytes() > 0; ++command) {
    const bool polygon = in.ConsumeBool();
    const TColor color = in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
    if (pixels > 0) std::memcpy(before.data(), bitmap.ScanLine(0), pixels * 4);
    Box box{};
    if (!polygon) {
      TRect r;
      r.Left = Coordinate(in, extent);
      r.Top = Coordinate(in, extent);
      r.Right = Coordinate(in, extent);
      r.Bottom = Coordinate(in, extent);
      canvas.Brush.Color = color;
      canvas.FillRect(r);
      Side(r.Left, r.Right, box.x0, box.x1);
      Side(r.Top, r.Bottom, box.y0, box.y1);
      CheckChanges(before, bitmap, box, color, true);
      continue;
    }
    points.resize(in.ConsumeIntegralInRange(0, 48));
    for (TPoint& p : points) {
      p.X = Coordinate(in, extent);
      p.Y = Coordinate(in, extent);
    }
    canvas.Brush.Color = color;
    canvas.Pen.Color = color;
    canvas.Polygon(points);
    if (points.size() >= 2) {
      const auto [minX, maxX] = std::minmax_element(
          points.begin(), points.end(), [](TPoint a, TPoint b) { return a.X < b.X; });
      const auto [minY, maxY] = std::minmax_element(
          points.begin(), points.end(), [](TPoint a, TPoint b) { return a.Y < b.Y; });
      box = {minX->X, minY->Y, i64{maxX->X} + 1, i64{maxY->Y} + 1};
    }
    CheckChanges(before, bitmap, box, color, false);
  }
  return 0;
}
