#include "platform/Extended.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/MathRt.h"
#include "platform/Random.h"

// The portable extended arithmetic against the x87 itself, bit for bit.

namespace {

using Limits = std::numeric_limits<long double>;

TPortableExtended Portable(long double x) {
  std::uint64_t mantissa;
  std::uint16_t signExponent;
  std::memcpy(&mantissa, &x, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
  return TPortableExtended::FromBits(signExponent, mantissa);
}

long double Native(TPortableExtended x) {
  long double value = 0;
  const std::uint64_t mantissa = x.Mantissa();
  const std::uint16_t signExponent = x.SignExponent();
  std::memcpy(&value, &mantissa, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &signExponent, 2);
  return value;
}

bool SameBits(long double native, TPortableExtended portable) {
  const TPortableExtended expected = Portable(native);
  return expected.SignExponent() == portable.SignExponent() &&
         expected.Mantissa() == portable.Mantissa();
}

std::string Show(long double x) {
  char text[64];
  const TPortableExtended p = Portable(x);
  std::snprintf(text, sizeof text, "%.21Lg [%04x %016llx]", x, p.SignExponent(),
                static_cast<unsigned long long>(p.Mantissa()));
  return text;
}

std::string Show(TPortableExtended x) { return Show(Native(x)); }

std::int32_t Fistp(long double x) {
  std::int32_t to;
  __asm__("fistpl %0" : "=m"(to) : "t"(x) : "st");
  return to;
}

// Operands that reach every path: values a few exponents apart (carries,
// cancellation), mantissas with few bits (exact halves), subnormals, values
// at both ends of the range, zeros and infinities.
class TOperands {
 public:
  explicit TOperands(std::uint64_t seed) : engine_(seed) {}

  long double Next() {
    const std::uint64_t kind = engine_.Next() % 16;
    const bool negative = (engine_.Next() & 1) != 0;
    std::uint64_t mantissa = engine_.Next() | std::uint64_t{1} << 63;
    if ((engine_.Next() & 3) == 0) mantissa &= ~std::uint64_t{0} << (engine_.Next() % 64);
    int biased = 16383 + static_cast<int>(engine_.Next() % 161) - 80;
    switch (kind) {
      case 0: {
        const long double specials[] = {0.0L, Limits::infinity(), Limits::denorm_min(),
                                        Limits::max(), Limits::min()};
        const long double x = specials[engine_.Next() % 5];
        return negative ? -x : x;
      }
      case 1:
        biased = 0;
        mantissa >>= 1 + engine_.Next() % 64;
        break;
      case 2:
        biased = 32766 - static_cast<int>(engine_.Next() % 8);
        break;
      case 3:
        biased = 1 + static_cast<int>(engine_.Next() % 70);
        break;
      case 4:  // near the previous operand: cancellation
        if (previous_ != 0 && std::isfinite(previous_)) {
          const TPortableExtended p = Portable(previous_);
          const std::uint64_t near = p.Mantissa() + engine_.Next() % 5 - 2;
          if ((near >> 63) == (p.Mantissa() >> 63))
            return Native(
                TPortableExtended::FromBits(p.SignExponent() ^ (negative ? 0x8000 : 0), near));
        }
        break;
      case 5:  // integers and halves near the 32- and 64-bit bounds
        biased = 16383 + 30 + static_cast<int>(engine_.Next() % 36);
        break;
      default:
        break;
    }
    previous_ = Native(
        TPortableExtended::FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased),
                                    biased == 0 ? mantissa >> 1 : mantissa));
    return previous_;
  }

 private:
  SplitMix64Engine engine_;
  long double previous_ = 0;
};

TEST(PortableExtended, EdgeCasesOfAddSubtractAndMultiplyMatchTheFpu) {
  const long double one = 1.0L, ulp = std::ldexp(1.0L, -63), half = std::ldexp(1.0L, -64);
  struct Case {
    long double a, b;
  };
  const Case cases[] = {
      {one, half},                               // a tie, to the even 1
      {one + ulp, half},                         // a tie, to the even neighbour above
      {one, half + std::ldexp(1.0L, -120)},      // just above a tie
      {2 - ulp, ulp},                            // a carry into the exponent
      {2 - ulp, half},                           // a tie carried into the exponent
      {one, -(one - half)},                      // cancellation, exact
      {one, -one},                               // x - x: +0
      {-0.0L, -0.0L},                            // -0 + -0: -0
      {-0.0L, 0.0L},                             // +0
      {one, std::ldexp(1.0L, -200)},             // far below: only the sticky bit
      {-one, std::ldexp(1.0L, -64) * 3},         // borrow across the tie
      {Limits::max(), Limits::max()},            // overflow to infinity
      {Limits::max(), std::ldexp(1.0L, 16319)},  // a tie that overflows
      {Limits::min(), -Limits::denorm_min()},    // into the subnormals
      {Limits::denorm_min(), Limits::denorm_min()},
      {Limits::infinity(), -Limits::infinity()},  // the default NaN
      {Limits::infinity(), 0.0L},
      {Limits::quiet_NaN(), one},
      {one, -Limits::signaling_NaN()},
      {std::ldexp(1.0L, -8000), std::ldexp(1.0L, -8500)},  // products below the range
      {std::ldexp(3.0L, -8222), std::ldexp(1.0L, -8223)},  // a product that rounds to a subnormal
  };
  for (const Case& c : cases) {
    const TPortableExtended a = Portable(c.a), b = Portable(c.b);
    const volatile long double va = c.a, vb = c.b;
    EXPECT_PRED2(SameBits, va + vb, a + b) << Show(c.a) << " + " << Show(c.b);
    EXPECT_PRED2(SameBits, va - vb, a - b) << Show(c.a) << " - " << Show(c.b);
    EXPECT_PRED2(SameBits, va * vb, a * b) << Show(c.a) << " * " << Show(c.b);
    EXPECT_PRED2(SameBits, vb - va, b - a) << Show(c.b) << " - " << Show(c.a);
  }
}

TEST(PortableExtended, RandomOperandsMatchTheFpuBitForBit) {
  TOperands operands(20261217);
  int failures = 0;
  for (int i = 0; i < 2'000'000 && failures < 10; ++i) {
    const long double x = operands.Next(), y = operands.Next();
    const TPortableExtended a = Portable(x), b = Portable(y);
    const auto check = [&](bool same, const char* what) {
      if (same) return;
      ++failures;
      ADD_FAILURE() << what << " of " << Show(x) << " and " << Show(y);
    };
    check(SameBits(x + y, a + b), "sum");
    check(SameBits(x - y, a - b), "difference");
    check(SameBits(x * y, a * b), "product");
    check(std::bit_cast<std::uint64_t>(static_cast<double>(x)) ==
              std::bit_cast<std::uint64_t>(static_cast<double>(a)),
          "double");
    check(std::llrintl(x) == a.RoundToInt64(), "Round");
    check(Fistp(x) == a.RoundToInt32(), "RoundInto");
    check((x < y) == (a < b) && (x <= y) == (a <= b) && (x == y) == (a == b) &&
              (x > y) == (a > b) && (x >= y) == (a >= b),
          "comparison");
  }
}

TEST(PortableExtended, DoublesAndIntegersConvertExactly) {
  SplitMix64Engine engine(7);
  const double doubles[] = {0.0,      -0.0,     1.0,      0.1,
                            -2.5,     1e308,    4.9e-324, 2.2250738585072014e-308,
                            1.1e-310, HUGE_VAL, -HUGE_VAL};
  for (const double d : doubles)
    EXPECT_PRED2(SameBits, static_cast<long double>(d), TPortableExtended(d));
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = engine.Next();
    const double d = std::bit_cast<double>(bits);
    if (std::isnan(d)) continue;
    ASSERT_PRED2(SameBits, static_cast<long double>(d), TPortableExtended(d)) << d;
    const auto n = static_cast<std::int64_t>(bits >> (bits % 64));
    ASSERT_PRED2(SameBits, static_cast<long double>(n), TPortableExtended(n)) << n;
    ASSERT_PRED2(SameBits, static_cast<long double>(-n), TPortableExtended(-n)) << n;
  }
  const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  EXPECT_PRED2(SameBits, static_cast<long double>(lowest), TPortableExtended(lowest));
}

TEST(PortableExtended, RoundingToIntegersAtTheEndsOfTheirRanges) {
  // The last value each rounds into its range and the first it refuses.
  const long double cases[] = {
      2147483647.49L,
      2147483647.5L,
      -2147483648.5L,
      -2147483648.51L,
      0.5L,
      1.5L,
      -2.5L,
      std::ldexp(1.0L, 63) - 1,
      std::ldexp(1.0L, 63),
      -std::ldexp(1.0L, 63),
      std::ldexp(1.0L, 63) - 0.5L,
      Limits::infinity(),
      Limits::quiet_NaN(),
      Limits::denorm_min(),
      std::ldexp(1.0L, -1) + std::ldexp(1.0L, -64),
      std::ldexp(1.0L, -1),
  };
  for (const long double x : cases) {
    EXPECT_EQ(std::llrintl(x), Round(Portable(x))) << Show(x);
    std::int32_t into = 0;
    RoundInto(into, Portable(x));
    EXPECT_EQ(Fistp(x), into) << Show(x);
  }
}

TEST(PortableExtended, ConvertsToDoubleAtTheEndsOfItsRange) {
  const long double cases[] = {
      DBL_MAX,
      std::nextafterl(DBL_MAX, Limits::infinity()),
      static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970) - std::ldexp(1.0L, 900),
      static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970),  // the tie that overflows
      std::ldexp(1.0L, -1074),
      std::ldexp(1.0L, -1075),  // a tie to zero
      std::ldexp(3.0L, -1076),  // a tie up to the smallest
      std::ldexp(1.0L, -1075) + std::ldexp(1.0L, -1130),
      std::ldexp(1.0L, -1022) - std::ldexp(1.0L, -1080),
      1.0L + std::ldexp(1.0L, -53),
      1.0L + std::ldexp(3.0L, -53),
      -0.0L,
      Limits::denorm_min(),
  };
  for (const long double x : cases) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(x)),
              std::bit_cast<std::uint64_t>(static_cast<double>(Portable(x))))
        << Show(x);
  }
}

// ulps between the FPU's and the portable result, for results of one sign
// and exponent; a large number otherwise.
std::int64_t UlpsApart(long double native, TPortableExtended portable) {
  const TPortableExtended n = Portable(native);
  if (n.SignExponent() != portable.SignExponent()) return native == Native(portable) ? 0 : 1 << 30;
  return static_cast<std::int64_t>(n.Mantissa() - portable.Mantissa());
}

void Fsincos(long double x, long double& s, long double& c) {
  __asm__("fsincos" : "=t"(c), "=u"(s) : "0"(x));
}

TEST(PortableSinCos, WithinAnUlpOfTheFpuAndMostlyEqual) {
  SplitMix64Engine engine(3);
  struct Range {
    long double low, high;
    bool fpu;  // below 2^62: fsincos; else the C library
  };
  const Range ranges[] = {
      {0, 7, true},
      {-7, 0, true},
      {7, 1e6L, true},
      {1e6L, 0x1p62L, true},
      {0x1p62L, 0x1p70L, false},
      {0x1p70L, 1e300L, false},
  };
  for (const Range& range : ranges) {
    int differing = 0, count = 0;
    for (int i = 0; i < 100000; ++i) {
      const long double t = static_cast<long double>(engine.Next() >> 11) * 0x1p-53L;
      const long double x = range.high / range.low > 100 && range.low > 0
                                ? range.low * std::pow(range.high / range.low, t)
                                : range.low + (range.high - range.low) * t;
      long double s, c;
      if (range.fpu) {
        Fsincos(x, s, c);
      } else {
        sincosl(x, &s, &c);
      }
      TPortableExtended ps, pc;
      PortableSinCos(Portable(x), ps, pc);
      const std::int64_t ds = UlpsApart(s, ps), dc = UlpsApart(c, pc);
      ASSERT_LE(std::llabs(ds), 1) << "sine of " << Show(x) << ": " << Show(s) << " / " << Show(ps);
      ASSERT_LE(std::llabs(dc), 1)
          << "cosine of " << Show(x) << ": " << Show(c) << " / " << Show(pc);
      differing += (ds != 0) + (dc != 0);
      count += 2;
    }
    EXPECT_LT(differing, count / 10) << "from " << Show(range.low);
  }
}

TEST(PortableSinCos, ZerosAndSpecialValues) {
  TPortableExtended s, c;
  PortableSinCos(Portable(-0.0L), s, c);
  EXPECT_PRED2(SameBits, -0.0L, s);
  EXPECT_PRED2(SameBits, 1.0L, c);
  PortableSinCos(Portable(Limits::infinity()), s, c);
  EXPECT_TRUE(s.IsNaN() && c.IsNaN());
  // Multiples of pi/2 near which the FPU's 66-bit pi shows.
  for (int k = 1; k < 200; ++k) {
    const long double x = k * 1.57079632679489661923132169163975144L;
    long double ns, nc;
    Fsincos(x, ns, nc);
    PortableSinCos(Portable(x), s, c);
    EXPECT_LE(std::llabs(UlpsApart(ns, s)), 1) << Show(x);
    EXPECT_LE(std::llabs(UlpsApart(nc, c)), 1) << Show(x);
  }
}

}  // namespace
