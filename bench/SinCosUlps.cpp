// How far the portable sine and cosine lie from the x87's: the distribution
// of their differences in units of the last place, on random arguments in
// [0, 7), on the angles the default pictures' wedges start and end at, and
// on large arguments (below 2^62 fsincos, beyond it the C library's
// sincosl). x86 only.
//
// sincos_ulps [COUNT]

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "drawing/WarpGeometry.h"
#include "platform/Extended.h"
#include "platform/Random.h"

namespace {

TPortableExtended Portable(long double x) { return PortableFromX87(x); }

std::int64_t Ulps(long double native, TPortableExtended portable) {
  const TPortableExtended n = Portable(native);
  if (n.SignExponent() != portable.SignExponent()) return 1000;
  return static_cast<std::int64_t>(n.Mantissa() - portable.Mantissa());
}

void Report(const char* what, const std::vector<long double>& arguments) {
  std::map<std::int64_t, long> counts;
  long differing = 0;
  for (const long double x : arguments) {
    long double s, c;
    if (std::fabs(x) < 0x1p62L) {
      __asm__("fsincos" : "=t"(c), "=u"(s) : "0"(x));
    } else {
      sincosl(x, &s, &c);
    }
    TPortableExtended ps, pc;
    PortableSinCos(Portable(x), ps, pc);
    const std::int64_t ds = Ulps(s, ps), dc = Ulps(c, pc);
    ++counts[ds];
    ++counts[dc];
    differing += ds != 0 || dc != 0;
  }
  std::printf("%s: %zu arguments, %.2f%% with a differing sine or cosine; results by ulps:", what,
              arguments.size(), 100.0 * differing / static_cast<double>(arguments.size()));
  for (const auto& [ulps, count] : counts)
    std::printf(" %lld: %ld", static_cast<long long>(ulps), count);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  SplitMix64Engine engine(1);
  const auto uniform = [&engine] {
    return static_cast<long double>(engine.Next() >> 11) * 0x1p-53L;
  };
  std::vector<long double> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(7 * uniform());
  Report("[0, 7)", arguments);

  arguments.clear();
  for (std::uint64_t seed = 0; arguments.size() < static_cast<std::size_t>(count); ++seed) {
    SplitMix64Engine sweep(seed);
    WalkWarpSweep(
        WarpParameters{}, [](double) {}, [&sweep](std::int32_t n) { return sweep.Random(n); },
        [&](double start, double end, std::int32_t) {
          arguments.push_back(start);
          arguments.push_back(end);
        });
  }
  Report("default pictures' angles", arguments);

  for (const auto& [low, high, what] :
       {std::tuple{7.0L, 0x1p62L, "[7, 2^62)"}, std::tuple{0x1p62L, 0x1p1000L, "[2^62, 2^1000)"}}) {
    arguments.clear();
    for (int i = 0; i < count / 10; ++i) arguments.push_back(low * std::pow(high / low, uniform()));
    Report(what, arguments);
  }
  return 0;
}
