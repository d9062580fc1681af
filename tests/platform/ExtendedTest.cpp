#include "platform/Extended.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/MathRt.h"
#include "platform/Random.h"

// The portable extended arithmetic against the x87 itself, bit for bit.

namespace {

using Limits = std::numeric_limits<long double>;

TPortableExtended Portable(long double x) { return PortableFromX87(x); }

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
        const long double extremes[] = {0.0L, Limits::infinity(), Limits::denorm_min(),
                                        Limits::max(), Limits::min()};
        const long double x = extremes[engine_.Next() % 5];
        return negative ? -x : x;
      }
      case 1:
        biased = 0;
        mantissa >>= 1 + engine_.Next() % 63;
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
      {one, half + std::ldexp(1.0L, -127)},      // above a tie by a bit b's alignment drops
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

// A sum whose smaller operand is shifted 63 to 66 places below the larger:
// b's mantissa falls past the 62 spare bits, so its last bits decide the
// rounding through the sticky bit alone. Every single bit of b below its
// integer bit, at every shift, against the FPU; then ties either way.
TEST(PortableExtended, AlignmentsPastTheSpareBitsRoundAsTheFpu) {
  const long double one = 1.0L;
  for (const int shift : {62, 63, 64, 65, 66}) {
    for (int bit = 0; bit < 63; ++bit) {
      for (const long double a : {one, one + std::ldexp(1.0L, -63), 2 - std::ldexp(1.0L, -63)}) {
        // b = (1 + 2^(bit - 63)) x 2^-shift against a's exponent.
        const TPortableExtended pb = TPortableExtended::FromBits(
            static_cast<std::uint16_t>(Portable(a).SignExponent() - shift),
            extended_detail::kIntegerBit | std::uint64_t{1} << bit);
        const volatile long double va = a, vb = Native(pb);
        const TPortableExtended pa = Portable(a);
        EXPECT_PRED2(SameBits, va + vb, pa + pb) << Show(a) << " + " << Show(pb);
        EXPECT_PRED2(SameBits, va - vb, pa - pb) << Show(a) << " - " << Show(pb);
        EXPECT_PRED2(SameBits, -va - vb, -pa - pb) << Show(a) << " neg";
      }
    }
  }
  struct Case {
    long double a, b, sum;
  };
  const long double ulp = std::ldexp(1.0L, -63);
  const Case ties[] = {
      {one, std::ldexp(one + std::ldexp(1.0L, -62), -64), one + ulp},   // above the tie
      {one, std::ldexp(1.0L, -64), one},                                // the tie, to even
      {one + ulp, std::ldexp(1.0L, -64), one + 2 * ulp},                // the tie, up to even
      {one, std::ldexp(one + ulp, -64), one + ulp},                     // the last bit sticky
      {one, std::ldexp(one + ulp, -65), one},                           // below the tie
      {one, -std::ldexp(one + ulp, -65), one - std::ldexp(1.0L, -64)},  // a borrow: below 1
  };
  for (const Case& c : ties) {
    EXPECT_PRED2(SameBits, c.sum, Portable(c.a) + Portable(c.b)) << Show(c.a) << " + " << Show(c.b);
    const volatile long double va = c.a, vb = c.b;
    EXPECT_EQ(c.sum, va + vb) << Show(c.a) << " + " << Show(c.b);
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

TEST(PortableSinCos, ZerosInfinitiesAndMultiplesOfHalfPi) {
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

// The C library's rounding of 0.<digits> x 10^position, as the x87 build's
// StrToFloat uses it; nullopt beyond the largest finite value.
std::optional<long double> LibraryDecimal(const std::string& digits, std::int64_t position) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string text = "0." + digits + "e" + std::to_string(position);
  const long double value = strtold_l(text.c_str(), nullptr, cLocale);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

void ExpectSameDecimal(const std::string& digits, std::int64_t position) {
  const std::optional<long double> expected = LibraryDecimal(digits, position);
  const std::optional<TPortableExtended> actual = PortableDecimalToExtended(digits, position);
  const std::string shown =
      "0." +
      (digits.size() > 60 ? digits.substr(0, 30) + "..." + digits.substr(digits.size() - 30)
                          : digits) +
      "e" + std::to_string(position);
  ASSERT_EQ(expected.has_value(), actual.has_value()) << shown;
  if (expected) {
    ASSERT_PRED2(SameBits, *expected, *actual) << shown;
  }
}

// The exact decimal digits of an integer given in base 10^9 words, least
// significant first.
class TDecimal {
 public:
  explicit TDecimal(std::uint64_t value) {
    do {
      words_.push_back(static_cast<std::uint32_t>(value % kBase));
      value /= kBase;
    } while (value != 0);
  }
  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& word : words_) {
      const std::uint64_t product = std::uint64_t{word} * factor + carry;
      word = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      words_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  void Add(std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; carry != 0; ++i) {
      if (i == words_.size()) words_.push_back(0);
      const std::uint64_t sum = words_[i] + carry;
      words_[i] = static_cast<std::uint32_t>(sum % kBase);
      carry = sum / kBase;
    }
  }
  std::string Digits() const {
    std::string text = std::to_string(words_.back());
    char word[16];
    for (std::size_t i = words_.size() - 1; i-- > 0;) {
      std::snprintf(word, sizeof word, "%09u", words_[i]);
      text += word;
    }
    return text;
  }

 private:
  static constexpr std::uint64_t kBase = 1'000'000'000;
  std::vector<std::uint32_t> words_;
};

// The exact decimal of the value halfway between mantissa x 2^exponent and
// the next extended value, (2 mantissa + 1) x 2^(exponent - 1), as the digits
// and position of 0.<digits> x 10^position.
void Halfway(std::uint64_t mantissa, int exponent, std::string& digits, std::int64_t& position) {
  TDecimal value(mantissa);
  value.Multiply(2);
  value.Add(1);
  const int power = exponent - 1;
  if (power >= 0) {
    for (int k = power; k > 0; k -= 16) value.Multiply(std::uint32_t{1} << std::min(k, 16));
  } else {
    constexpr std::uint32_t kFivePowers[] = {1,       5,        25,        125,       625,
                                             3125,    15625,    78125,     390625,    1953125,
                                             9765625, 48828125, 244140625, 1220703125};
    for (int k = -power; k > 0; k -= 13) value.Multiply(kFivePowers[std::min(k, 13)]);
  }
  digits = value.Digits();
  position = static_cast<std::int64_t>(digits.size()) + (power < 0 ? power : 0);
  digits.erase(digits.find_last_not_of('0') + 1);
}

TEST(PortableDecimal, HalfwayTextsAndTheirNeighboursRoundAsTheLibrary) {
  SplitMix64Engine engine(5);
  struct Point {
    std::uint64_t mantissa;
    int exponent;  // of the last mantissa bit: the value is mantissa x 2^exponent
  };
  std::vector<Point> points = {
      {0, -16445},                             // half the smallest subnormal: to zero
      {1, -16445},                             // between the two smallest subnormals
      {(std::uint64_t{1} << 63) - 1, -16445},  // the largest subnormal and the smallest normal
      {std::uint64_t{1} << 63, -16445},
      {~std::uint64_t{0}, 16320},      // the largest value and the overflow: refused
      {~std::uint64_t{0} - 1, 16320},  // the two largest values
      {~std::uint64_t{0}, -63},        // just below 1
      {0x8CCCCCCCCCCCCCCCu, -63},      // next to 1.1
  };
  for (int i = 0; i < 300; ++i) {
    const std::uint64_t mantissa = engine.Next() | std::uint64_t{1} << 63;
    const int exponent =
        engine.Random(4) == 0 ? engine.Random(32766) - 16445 : engine.Random(400) - 263;
    points.push_back({mantissa, exponent});
  }
  for (const Point& point : points) {
    std::string digits;
    std::int64_t position;
    Halfway(point.mantissa, point.exponent, digits, position);
    ExpectSameDecimal(digits, position);                             // to even
    ExpectSameDecimal(digits + "0000000000000000000001", position);  // above
    std::string below = digits;
    --below.back();
    ExpectSameDecimal(below + "9999999999999999999999", position);
  }
}

TEST(PortableDecimal, RandomDigitStringsRoundAsTheLibrary) {
  SplitMix64Engine engine(11);
  for (int i = 0; i < 20000; ++i) {
    const int length = engine.Random(8) == 0 ? 1 + engine.Random(800) : 1 + engine.Random(40);
    std::string digits(1, static_cast<char>('1' + engine.Random(9)));
    for (int k = 1; k < length; ++k) digits += static_cast<char>('0' + engine.Random(10));
    std::int64_t position;
    switch (engine.Random(4)) {
      case 0:
        position = engine.Random(60) - 30;
        break;
      case 1:  // near the subnormals and below them
        position = -4951 + engine.Random(40);
        break;
      case 2:  // near the overflow
        position = 4933 - engine.Random(10);
        break;
      default:
        position = engine.Random(9900) - 4950;
        break;
    }
    ExpectSameDecimal(digits, position);
  }
}

}  // namespace

// The quick double forms: whenever they answer, the FPU's result; near a
// rounding's boundary they decline. Products near the midpoints between
// doubles, where rounding to 64 bits first can move a product onto one.
TEST(QuickExtendedForms, ProductsNearMidpointsBetweenDoublesAnswerAsTheFpuOrDecline) {
  SplitMix64Engine engine(28);
  int answered = 0, declined = 0;
  for (int i = 0; i < 200'000; ++i) {
    // r = R x 2^-52 in [1, 2); x = 1 + j x 2^-63 puts r x within a few 64-bit
    // places of the midpoint r + 2^-53.
    const std::uint64_t R = engine.Next() >> 11 | std::uint64_t{1} << 52;
    const std::int64_t delta = static_cast<std::int64_t>(engine.Next() % 5) - 2;
    const std::uint64_t j =
        ((std::uint64_t{1} << 62) + R / 2) / R + static_cast<std::uint64_t>(delta);
    const int scale = static_cast<int>(engine.Next() % 41) - 20;
    const bool negative = (engine.Next() & 1) != 0;
    const double r = std::ldexp(static_cast<double>(R), -52 + scale) * (negative ? -1 : 1);
    const TPortableExtended x =
        TPortableExtended::FromBits(0x3FFF, extended_detail::kIntegerBit | j);
    const volatile long double nativeX = Native(x);
    const double expected = static_cast<double>(static_cast<long double>(r) * nativeX);
    double quick = 0;
    if (QuickProductToDouble(r, TExtendedDoubles::Of(x), quick)) {
      ++answered;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(expected), std::bit_cast<std::uint64_t>(quick))
          << r << " x " << Show(x);
    } else {
      ++declined;
    }
  }
  EXPECT_GT(answered, 0);
  EXPECT_GT(declined, 0);
}

TEST(QuickExtendedForms, ProductsAtTheirBoundaries) {
  const double odd = 0x1p52 + 1;  // odd x 1.5 is a midpoint between doubles
  const TPortableExtended oneAndHalf = 1.5;
  struct Case {
    double r;
    TPortableExtended x;
    bool answered;
  };
  const Case cases[] = {
      {odd, oneAndHalf, false},
      {odd, oneAndHalf + TPortableExtended(0x1p-63), false},  // 2^-11 of a place off: too near
      {odd, oneAndHalf - TPortableExtended(0x1p-63), false},
      {odd, oneAndHalf + TPortableExtended(0x1p-61), true},  // 2^-9 of a place off: answered
      {odd, oneAndHalf - TPortableExtended(0x1p-61), true},
      {odd, oneAndHalf + TPortableExtended(0x1p-55), true},
      {-odd, oneAndHalf - TPortableExtended(0x1p-55), true},
      {3, 2, true},
      {-3, 1.1, true},
      // Under 1: the midpoint below it, and a 64-bit place or two either side
      // of it (a tie there goes to 1, so above it 1 is answered).
      {1, TPortableExtended::FromBits(0x3FFE, ~std::uint64_t{0}), true},
      {1, TPortableExtended::FromBits(0x3FFE, ~std::uint64_t{0} << 10), true},
      {1, TPortableExtended::FromBits(0x3FFE, (~std::uint64_t{0} << 10) + 1), true},
      {1, TPortableExtended::FromBits(0x3FFE, (~std::uint64_t{0} << 10) - 1), false},
      {1, TPortableExtended::FromBits(0x3FFE, (~std::uint64_t{0} << 10) - 8), true},
      // The forms' range.
      {0x1p800, 1.1, true},
      {0x1p801, 1.1, false},
      {0x1p-800, 1.1, true},
      {0x1p-801, 1.1, false},
      {0, 1.1, false},
      {3, TPortableExtended(0x1p100), true},
      {3, TPortableExtended(0x1p101), false},
      {3, TPortableExtended::Infinity(), false},
      {3, TPortableExtended::DefaultNaN(), false},
  };
  for (const Case& c : cases) {
    double quick = 0;
    const bool answered = QuickProductToDouble(c.r, TExtendedDoubles::Of(c.x), quick);
    EXPECT_EQ(c.answered, answered) << c.r << " x " << Show(c.x);
    const volatile long double x = Native(c.x);
    const double expected = static_cast<double>(static_cast<long double>(c.r) * x);
    if (answered) {
      EXPECT_EQ(expected, quick) << c.r << " x " << Show(c.x);
    }
  }
}

// Sums c + k r near halves, rounded to integers.
TEST(QuickExtendedForms, SumsNearHalvesRoundAsTheFpuOrDecline) {
  SplitMix64Engine engine(2828);
  int answered = 0, declined = 0;
  long double s = 0, c = 0;
  for (int i = 0; i < 200'000; ++i) {
    const long double angle = static_cast<long double>(engine.Next() % 1440) * (6.28318L / 1440);
    Fsincos(angle, s, c);
    const long double k = (engine.Next() & 1) != 0 ? s : c;
    const auto centre = static_cast<std::int32_t>(engine.Next() % 8000) - 4000;
    // r puts the sum within about an ulp of double of a half.
    const double half = static_cast<double>(engine.Next() % 8000) - 4000 + 0.5;
    double r = static_cast<double>((half - centre) / k);
    r = std::nextafter(r, (engine.Next() & 1) != 0 ? 1e9 : -1e9);
    if (engine.Next() % 4 == 0) r = std::ldexp(std::round(std::ldexp(r, 40)), -40);
    const volatile long double vr = r;
    const std::int32_t expected = Fistp(centre + k * vr);
    std::int32_t quick = 0;
    if (QuickRoundedSum(centre, TExtendedDoubles::Of(Portable(k)), r, quick)) {
      ++answered;
      ASSERT_EQ(expected, quick) << centre << " + " << Show(k) << " x " << r;
    } else {
      ++declined;
    }
  }
  EXPECT_GT(answered, 0);
  EXPECT_GT(declined, 0);
}

TEST(QuickExtendedForms, SumsAtTheirBoundaries) {
  struct Case {
    std::int32_t c;
    TPortableExtended k;
    double r;
    bool answered;
  };
  const TPortableExtended belowOne = TPortableExtended::FromBits(0x3FFE, ~std::uint64_t{0});
  const Case cases[] = {
      {0, 1, 2.5, false},  // ties
      {320, -1, 2.5, false},
      {0, belowOne, 2.5, false},  // 2^-63 below a tie: the exact form's case
      {0, 1, 2.5 - 0x1p-40, true},
      {0, 1, 2.5 + 0x1p-40, true},
      {-7, -1, 2.5 + 0x1p-40, true},
      {0, 1, 2.5 - 0x1p-50, false},  // within the bound
      {7, 0, 1e9, true},
      {0, 1, 0x1p30 - 1, true},  // the largest sum taken
      {0, 1, 0x1p30, false},
      {0, -1, 0x1p30, false},
      {0, TPortableExtended::DefaultNaN(), 1, false},
  };
  for (const Case& c : cases) {
    std::int32_t quick = 0;
    const bool answered = QuickRoundedSum(c.c, TExtendedDoubles::Of(c.k), c.r, quick);
    EXPECT_EQ(c.answered, answered) << c.c << " + " << Show(c.k) << " x " << c.r;
    const volatile long double k = Native(c.k), r = c.r;
    if (answered) {
      EXPECT_EQ(Fistp(c.c + k * r), quick) << c.c << " + " << Show(c.k) << " x " << c.r;
    }
  }
}

// The quick sine and cosine lie within their error of the portable form's,
// over the angles the sweep reaches and at the ends of their range.
TEST(QuickExtendedForms, SinesAndCosinesWithinTheirErrorOfThePortableForm) {
  SplitMix64Engine engine(1440);
  const auto check = [](double x) {
    TExtendedDoubles s, c;
    QuickSinCos(x, s, c);
    ASSERT_TRUE(s.usable && c.usable) << x;
    TPortableExtended sine, cosine;
    PortableSinCos(x, sine, cosine);
    const long double ds = std::fabs(Native(sine) - s.hi), dc = std::fabs(Native(cosine) - c.hi);
    ASSERT_LE(ds, s.error / 2) << x;  // a margin of two within the error given
    ASSERT_LE(dc, c.error / 2) << x;
  };
  for (int i = 0; i < 200'000; ++i) {
    const double unit = static_cast<double>(engine.Next() >> 11) * 0x1p-53;  // [0, 1)
    check((i % 2 == 0 ? 8 : 0x1p10) * (2 * unit - 1));
  }
  for (const double x : {0.0, 0x1p-60, 0.785398163397448, -0.785398163397448, 1.5707963267948966,
                         3.141592653589793, 6.28318, 0x1p10, -0x1p10})
    check(x);
  TExtendedDoubles s, c;
  QuickSinCos(std::nextafter(0x1p10, 1e9), s, c);
  EXPECT_FALSE(s.usable || c.usable);
  QuickSinCos(std::numeric_limits<double>::quiet_NaN(), s, c);
  EXPECT_FALSE(s.usable || c.usable);
}

// The sweep's angle steps, theta + (w + m) unit, against the FPU: widths of
// every sign and size, angles up to a few turns, and the tie of a step that
// lands on a midpoint between doubles declined.
TEST(QuickExtendedForms, AngleStepsAnswerAsTheFpuOrDecline) {
  SplitMix64Engine engine(6283);
  const long double unit = 6.28318L / 1440;
  const TExtendedDoubles quickUnit = TExtendedDoubles::Of(Portable(unit));
  int answered = 0, declined = 0;
  for (int i = 0; i < 300'000; ++i) {
    const double unitRandom = static_cast<double>(engine.Next() >> 11) * 0x1p-53;
    long double w = 0;
    switch (engine.Next() % 4) {
      case 0:
        w = static_cast<long double>(engine.Next() % 200) - 100;
        break;
      case 1:
        w = std::ldexp(static_cast<long double>(engine.Next() | 1ull << 63), -63 - 10) * 3;
        break;
      case 2:
        w = Native(TPortableExtended::FromBits(0x3FFF, engine.Next() | 1ull << 63));
        break;
      default:
        w = -std::ldexp(static_cast<long double>(unitRandom), static_cast<int>(engine.Next() % 30));
        break;
    }
    const auto m = static_cast<std::int32_t>(engine.Next() % 7);
    double theta = 20 * unitRandom;
    if (engine.Next() % 8 == 0) theta = 0;
    const volatile long double vw = w, vu = unit;
    const double expected = static_cast<double>(theta + (vw + m) * vu);
    double quick = 0;
    if (QuickAngleStep(theta, TExtendedDoubles::Of(Portable(w)), m, quickUnit, quick)) {
      ++answered;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(expected), std::bit_cast<std::uint64_t>(quick))
          << theta << " + (" << Show(w) << " + " << m << ") unit";
    } else {
      ++declined;
    }
  }
  EXPECT_GT(answered, 200'000);
  EXPECT_GT(declined, 0);
  // theta + 1 unit = exactly a midpoint: 1 + 2^-53 with a unit of 2^-53.
  double quick = 0;
  EXPECT_FALSE(QuickAngleStep(1, TExtendedDoubles::Of(1), 0, TExtendedDoubles::Of(0x1p-53), quick));
  EXPECT_TRUE(QuickAngleStep(1, TExtendedDoubles::Of(1), 0, TExtendedDoubles::Of(0x1p-52), quick));
  EXPECT_EQ(1 + 0x1p-52, quick);
  // Out of range.
  EXPECT_FALSE(QuickAngleStep(0x1p21, TExtendedDoubles::Of(1), 0, quickUnit, quick));
  EXPECT_FALSE(QuickAngleStep(1, TExtendedDoubles::Of(0x1p41), 0, quickUnit, quick));
}
