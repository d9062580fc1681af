// One line a case of the warp's geometry: the values read from their texts,
// a hash of every polygon's corners and colour index in painting order, and
// for some cases a hash of the drawn picture's pixels and of the progress
// positions. Built against the x87 arithmetic and against the portable form
// from one source, the two programs must print the same lines.
//
// warp_digest [FIRST] COUNT: the cases FIRST to FIRST + COUNT - 1.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "drawing/DWarp.h"
#include "drawing/DrawingCentre.h"
#include "drawing/WarpGeometry.h"
#include "drawing/WarpLimits.h"
#include "platform/Exceptions.h"
#include "platform/Extended.h"
#include "platform/Random.h"

namespace {

// One case: the five texts of the value column, the picture size, an optional centre, the seed for
// the walk and the drawing, and whether a drawn picture is hashed as well.
struct TCase {
  std::string texts[5];
  int width = 640, height = 400;
  std::optional<TPoint> centre;
  std::uint64_t seed = 0;
  bool pixels = false;
};

// Folds each value in byte by byte from the lowest, xoring the byte into the state and then
// multiplying, so both the values and their order change the result. A 32-bit value widened to 64
// bits adds four zero bytes as well.
class THash {
 public:
  void Add(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
      hash_ ^= (value >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001B3u;
    }
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

// The bits of an extended value, the same in both forms.
[[maybe_unused]] void AddBits(THash& hash, long double x) {
  std::uint64_t mantissa;
  std::uint16_t signExponent;
  // Reads the storage in the x87 layout: eight bytes of mantissa, then two of sign and exponent.
  // Any padding bytes after them are left out of the hash.
  std::memcpy(&mantissa, &x, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
  hash.Add(mantissa);
  hash.Add(signExponent);
}
[[maybe_unused]] void AddBits(THash& hash, TPortableExtended x) {
  hash.Add(x.Mantissa());
  hash.Add(x.SignExponent());
}

// Width texts of many forms: many digits, exponents, a comma, a sign and very large values.
const char* const kWidths[] = {
    "2",
    "1",
    "0.5",
    "7.25",
    "3",
    "1000",
    "-1",
    "0.3333333333333333333333333",
    "1e6",
    "1e25",
    "2,5",
    "123456789.123",
    "1.000000000000000000001",
    "4.4",
    "12.5e-1",
    "1e300",
    "0.0001",
    "25",
    "2.7182818284590452353602874713527",
};
const char* const kGaps[] = {"3",   "1",     "4",   "0.75", "10", "2.999999999999999999999999",
                             "6.5", "0.001", "100", "5E0",  "1e3"};
const char* const kSpeeds[] = {
    "1.1",
    "1.05",
    "-1.1",
    "1.01",
    "-1.2",
    "3",
    "100",
    "-1.05",
    "1.5",
    "2",
    "-3",
    "1.3",
    "1.02",
    "1.0000001",
    "700000000",
    "-40000",
    "1.100000000000000000000000001",
    "1.0999999999999999999999",
    "-1.123456789012345678901234567890",
    "1.00390625",
    "1e9",
    "-1e5",
    "1.2e0",
    "9.99",
};
// Used for rows 1 and 3.
const char* const kRanges[] = {"0", "1", "2", "3", "5", "8"};
struct TSize {
  int width, height;
};
// Includes odd, one-pixel and portrait sizes next to the usual ones.
const TSize kSizes[] = {{640, 400}, {641, 401}, {1920, 1080}, {3840, 2160}, {1, 1},
                        {2, 3},     {16, 9},    {100, 1},     {320, 200},   {400, 640}};

// Indexes the array with engine.Random(N), so the choice depends on the engine's state and on the
// order of the calls.
template <class T, std::size_t N>
const T& Pick(SplitMix64Engine& engine, const T (&choices)[N]) {
  return choices[static_cast<std::size_t>(engine.Random(static_cast<std::int32_t>(N)))];
}

// Cases 1 to 10: the default values but the speed, at the speeds the check
// accepts last and refuses first (the doubles either side of each bound).
struct TBoundary {
  const char* speed;
  TSize size;
};
const TBoundary kBoundaries[] = {
    {"715827775.66666651", {640, 400}},    // the largest: the rings reach 2^31
    {"715827775.66666663", {640, 400}},    // refused
    {"-26754.957964210418", {640, 400}},   // alternating: squared
    {"-26754.957964210422", {640, 400}},   // refused
    {"1.0000993408007284", {640, 400}},    // the smallest: the work's bound
    {"1.0000993408007282", {640, 400}},    // refused
    {"-1.0021084344534388", {640, 400}},   // the smallest negative one
    {"-1.0021084344534386", {640, 400}},   // refused
    {"119304540.38888888", {3840, 2160}},  // the largest at 3840 x 2160
    {"119304540.3888889", {3840, 2160}},   // refused
};

TCase MakeCase(std::uint64_t index) {
  // Seeded from the index alone, so each case is the same on every run and in both builds.
  SplitMix64Engine engine(index * 0x9E3779B97F4A7C15u + 12345);
  TCase c;
  c.seed = index;
  // Indices 1 to 10 return here without drawing from the engine. Index 0 goes on and, as a
  // multiple of ten, takes the defaults.
  if (index >= 1 && index <= std::size(kBoundaries)) {
    const TBoundary& boundary = kBoundaries[index - 1];
    for (int row = 0; row < WarpRowCount; ++row) c.texts[row] = WarpDefaults[row];
    c.texts[4] = boundary.speed;
    c.width = boundary.size.width;
    c.height = boundary.size.height;
    return c;
  }
  // Every tenth case the default values, else a mix.
  const bool defaults = index % 10 == 0;
  // For default cases the conditional skips Pick, so no numbers are drawn. Otherwise the engine is
  // read in a fixed order: rows 0 to 4, then digits, size and centre. Reordering these lines
  // changes every mixed case.
  c.texts[0] = defaults ? "2" : Pick(engine, kWidths);
  c.texts[1] = defaults ? "2" : Pick(engine, kRanges);
  c.texts[2] = defaults ? "3" : Pick(engine, kGaps);
  c.texts[3] = defaults ? "3" : Pick(engine, kRanges);
  c.texts[4] = defaults ? "1.1" : Pick(engine, kSpeeds);
  if (!defaults && engine.Random(4) == 0) {
    // Random digits, many of them.
    std::string digits = std::to_string(1 + engine.Random(9)) + ".";
    const int count = 1 + engine.Random(40);
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + engine.Random(10));
    // Since C++17 the right side of an assignment is evaluated first, so Random(3), which picks
    // the sign, is drawn before Random(2), which picks row 0 or row 4.
    c.texts[engine.Random(2) == 0 ? 0 : 4] = (engine.Random(3) == 0 ? "-" : "") + digits;
  }
  // When Random(3) gives 0, a size is picked from kSizes. Otherwise the case stays at 640 x 400.
  const TSize size = engine.Random(3) == 0 ? Pick(engine, kSizes) : TSize{640, 400};
  c.width = size.width;
  c.height = size.height;
  if (engine.Random(4) == 0) {
    c.centre = TPoint{engine.Random(c.width), engine.Random(c.height)};
    // The x is a multiple of width - 1 with y 0: at 640 wide and a Random(2) of 0 or 1, that is
    // the corner at 0 or at 639.
    if (engine.Random(3) == 0) c.centre = TPoint{engine.Random(2) * (c.width - 1), 0};
  }
  // Only every fiftieth index is drawn, and only if it is no larger than 1920 x 1080, so 3840 x
  // 2160 is never drawn. Index 0 (defaults, 640 x 400) is drawn.
  c.pixels = index % 50 == 0 && static_cast<long>(c.width) * c.height <= 1920 * 1080;
  return c;
}

std::string Digest(const TCase& c) {
  TStringGrid grid(2, WarpTableRows);
  for (int row = 0; row < WarpRowCount; ++row) grid.SetCells(1, row, c.texts[row]);
  std::optional<TScopedDrawingCentre> centre;
  // The centre stays in scope for Estimate below, which reads the scoped centre.
  if (c.centre) centre.emplace(*c.centre);
  WarpParameters p;
  THash values;
  // A throw from the reader or from the estimate's checks gives "refused" with the hash of
  // whatever was added before it. A failed read leaves the hash at its initial state.
  try {
    p = ReadWarpParameters(grid);
    // Only a, c and s enter this hash. Rows 1 and 3 show up only through the polygons.
    AddBits(values, p.a);
    AddBits(values, p.c);
    AddBits(values, p.s);
    WarpKind().Estimate(grid, c.width, c.height);
  } catch (const Exception&) {
    char line[64];
    std::snprintf(line, sizeof line, "refused %016llx",
                  static_cast<unsigned long long>(values.Value()));
    return line;
  }
  // The same choice of frame as the drawing: ForCentre for a given centre, else ForSize.
  const WarpFrame frame = c.centre
                              ? WarpFrame::ForCentre(c.width, c.height, c.centre->X, c.centre->Y)
                              : WarpFrame::ForSize(c.width, c.height);
  // A fresh engine from the case's seed answers the walk's random requests, apart from the one
  // used for the drawn picture below.
  SplitMix64Engine engine(c.seed);
  THash corners;
  std::uint64_t polygons = 0;
  WalkWarpPolygons(
      p, frame, [&engine](std::int32_t n) { return engine.Random(n); },
      [&](const std::array<TPoint, 4>& points, std::int32_t color) {
        for (const TPoint& point : points) {
          // The casts to 32-bit unsigned keep a negative coordinate's bits modulo 2^32, so the
          // hash is the same in both builds.
          corners.Add(static_cast<std::uint32_t>(point.X));
          corners.Add(static_cast<std::uint32_t>(point.Y));
        }
        corners.Add(static_cast<std::uint32_t>(color));
        ++polygons;
      });
  char line[160];
  int length = std::snprintf(
      line, sizeof line, "%016llx %llu %016llx", static_cast<unsigned long long>(values.Value()),
      static_cast<unsigned long long>(polygons), static_cast<unsigned long long>(corners.Value()));
  if (c.pixels) {
    // Both the random engine and the seed source are scoped, so the drawing's random input depends
    // only on the case.
    SplitMix64Engine drawEngine;
    const TScopedRandomEngine scopedEngine(drawEngine);
    const TScopedSeedSource seeds([&c] { return c.seed; });
    TImage image(c.width, c.height);
    TProgressBar bar;
    THash picture;
    // Each movement of the bar adds its position, so the progress positions in order enter the
    // same hash as the pixels.
    bar.OnChange = [&] { picture.Add(static_cast<std::uint32_t>(bar.Position())); };
    Draw_Warp_Object object(0);
    object.SetProgressBar(&bar);
    object.Draw(grid, image);
    const TBitmap& bitmap = *image.Picture().Bitmap();
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) picture.Add(bitmap.ScanLine(y)[x]);
    }
    // Appends a fourth field after the first three, which take at most 54 characters, well within
    // the 160-byte buffer.
    std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), " %016llx",
                  static_cast<unsigned long long>(picture.Value()));
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 with a usage line for the wrong number of arguments.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s [FIRST] COUNT\n", argv[0]);
    return 2;
  }
  // With one argument that argument is COUNT and FIRST is 0. A text strtoull cannot read gives 0,
  // so a bad COUNT prints nothing.
  const std::uint64_t first = argc == 3 ? std::strtoull(argv[1], nullptr, 10) : 0;
  const std::uint64_t count = std::strtoull(argv[argc - 1], nullptr, 10);
  for (std::uint64_t i = first; i < first + count; ++i) {
    const TCase c = MakeCase(i);
    std::string what;
    // The part after "|" lists the case's texts, size and centre.
    for (const std::string& text : c.texts) what += " " + text;
    what += " " + std::to_string(c.width) + "x" + std::to_string(c.height);
    if (c.centre) what += " @" + std::to_string(c.centre->X) + "," + std::to_string(c.centre->Y);
    std::printf("%llu %s |%s\n", static_cast<unsigned long long>(i), Digest(c).c_str(),
                what.c_str());
  }
  return 0;
}
