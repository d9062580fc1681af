#pragma once

// Extended precision, the x87's 80-bit format: a sign, a 15-bit exponent and
// a 64-bit mantissa with its integer bit, every result rounded to nearest,
// halves to even, subnormals included.
//
// On x86 the FPU computes it and Extended is long double. Elsewhere (a
// target without the x87, such as WebAssembly, where long double is another
// format), or when SORAMIKA_PORTABLE_EXTENDED is defined to 1, Extended is
// TPortableExtended: the same format in integer arithmetic, bit for bit what
// the x87 computes for +, -, *, comparisons, conversions and rounding.
// TPortableExtended is always compiled, so that native tests can hold it to
// the FPU.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#if !defined(SORAMIKA_PORTABLE_EXTENDED)
#if defined(__x86_64__) || defined(__i386__)
#define SORAMIKA_PORTABLE_EXTENDED 0
#else
#define SORAMIKA_PORTABLE_EXTENDED 1
#endif
#endif

namespace extended_detail {

__extension__ typedef unsigned __int128 UInt128;

constexpr double ToDouble(std::uint64_t bits) { return __builtin_bit_cast(double, bits); }

constexpr int BitLength(std::uint64_t x) { return x == 0 ? 0 : 64 - __builtin_clzll(x); }
constexpr int BitLength(UInt128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? 64 + BitLength(high) : BitLength(static_cast<std::uint64_t>(x));
}

// The exponent of the last mantissa bit of the subnormals and of the
// smallest normal exponent: their value is mantissa x 2^kMinExponent.
inline constexpr int kMinExponent = -16445;
// Biased exponent = exponent of the last mantissa bit + kExponentBias.
inline constexpr int kExponentBias = 16446;
inline constexpr std::uint16_t kAllOnesExponent = 0x7FFF;
inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// mantissa shifted right by shift (1 or more) bits, rounded to nearest,
// halves to even.
constexpr std::uint64_t ShiftRightRounded(std::uint64_t mantissa, int shift) {
  if (shift > 64) return 0;  // below half of the last place kept
  const std::uint64_t kept = shift == 64 ? 0 : mantissa >> shift;
  const std::uint64_t rest = shift == 64 ? mantissa : mantissa & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return rest > half || (rest == half && (kept & 1) != 0) ? kept + 1 : kept;
}

}  // namespace extended_detail

class TPortableExtended {
 public:
  using UInt128 = extended_detail::UInt128;

  constexpr TPortableExtended() = default;  // +0
  // Exact: every double and every 64-bit integer is an extended value.
  constexpr TPortableExtended(double x) { *this = FromDouble(x); }
  template <std::integral I>
  constexpr TPortableExtended(I x) {
    if constexpr (std::is_signed_v<I>) {
      const bool negative = x < 0;
      const std::uint64_t magnitude =
          negative ? ~static_cast<std::uint64_t>(x) + 1 : static_cast<std::uint64_t>(x);
      *this = FromMagnitude(negative, magnitude);
    } else {
      *this = FromMagnitude(false, static_cast<std::uint64_t>(x));
    }
  }

  // The value with these bits: sign and biased exponent, and the mantissa
  // with its integer bit, as the x87 stores them.
  static constexpr TPortableExtended FromBits(std::uint16_t signExponent, std::uint64_t mantissa) {
    TPortableExtended x;
    x.signExponent_ = signExponent;
    x.mantissa_ = mantissa;
    return x;
  }
  constexpr std::uint16_t SignExponent() const { return signExponent_; }
  constexpr std::uint64_t Mantissa() const { return mantissa_; }

  static constexpr TPortableExtended Infinity(bool negative = false) {
    return FromBits(Sign(negative) | extended_detail::kAllOnesExponent,
                    extended_detail::kIntegerBit);
  }
  // The x87's default NaN, what an invalid operation gives.
  static constexpr TPortableExtended DefaultNaN() {
    return FromBits(0xFFFF, extended_detail::kIntegerBit | extended_detail::kIntegerBit >> 1);
  }

  constexpr bool Negative() const { return (signExponent_ & 0x8000) != 0; }
  constexpr int BiasedExponent() const { return signExponent_ & 0x7FFF; }
  constexpr bool IsNaN() const {
    return BiasedExponent() == extended_detail::kAllOnesExponent && (mantissa_ << 1) != 0;
  }
  constexpr bool IsInfinite() const {
    return BiasedExponent() == extended_detail::kAllOnesExponent && (mantissa_ << 1) == 0;
  }
  constexpr bool IsZero() const { return mantissa_ == 0 && BiasedExponent() == 0; }
  // For finite values: value = Mantissa() x 2^Exponent().
  constexpr int Exponent() const {
    return BiasedExponent() == 0 ? extended_detail::kMinExponent
                                 : BiasedExponent() - extended_detail::kExponentBias;
  }

  // Rounded to double, halves to even, to infinity beyond its range and to
  // its subnormals below.
  constexpr explicit operator double() const;
  // Exactly, where long double holds every extended value (x87 and
  // binary128).
  long double ToLongDouble() const;

  // To the nearest integer, halves to even: as the x87 stores it into 64 or
  // 32 bits, the lowest integer for NaN, infinities and values out of range.
  constexpr std::int64_t RoundToInt64() const;
  constexpr std::int32_t RoundToInt32() const;

  // The value sig x 2^exponent rounded to extended, halves to even; a set
  // lowest bit of sig may stand for bits below it that are not all zero.
  static constexpr TPortableExtended Round(bool negative, UInt128 sig, int exponent);

  friend constexpr TPortableExtended operator-(TPortableExtended x) {
    x.signExponent_ ^= 0x8000;
    return x;
  }
  friend constexpr TPortableExtended operator+(TPortableExtended a, TPortableExtended b) {
    return Add(a, b);
  }
  friend constexpr TPortableExtended operator-(TPortableExtended a, TPortableExtended b) {
    // A NaN passes through with its own sign.
    return b.IsNaN() && !a.IsNaN() ? Quiet(b) : Add(a, -b);
  }
  friend constexpr TPortableExtended operator*(TPortableExtended a, TPortableExtended b) {
    return Multiply(a, b);
  }
  TPortableExtended& operator+=(TPortableExtended b) { return *this = *this + b; }
  TPortableExtended& operator*=(TPortableExtended b) { return *this = *this * b; }

  friend constexpr bool operator==(TPortableExtended a, TPortableExtended b) {
    return Order(a, b) == 0;
  }
  friend constexpr bool operator<(TPortableExtended a, TPortableExtended b) {
    return Order(a, b) == -1;
  }
  friend constexpr bool operator<=(TPortableExtended a, TPortableExtended b) {
    const int order = Order(a, b);
    return order == -1 || order == 0;
  }
  friend constexpr bool operator>(TPortableExtended a, TPortableExtended b) { return b < a; }
  friend constexpr bool operator>=(TPortableExtended a, TPortableExtended b) { return b <= a; }

 private:
  static constexpr std::uint16_t Sign(bool negative) { return negative ? 0x8000 : 0; }
  static constexpr TPortableExtended Zero(bool negative) { return FromBits(Sign(negative), 0); }

  static constexpr TPortableExtended FromMagnitude(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) return Zero(false);
    const int shift = 64 - extended_detail::BitLength(magnitude);
    return FromBits(
        Sign(negative) | static_cast<std::uint16_t>(extended_detail::kExponentBias - shift),
        magnitude << shift);
  }
  static constexpr TPortableExtended FromDouble(double x);
  static constexpr TPortableExtended Add(TPortableExtended a, TPortableExtended b);
  static constexpr TPortableExtended Multiply(TPortableExtended a, TPortableExtended b);
  // -1, 0 or 1 as a is below, equal to or above b; 2 when unordered.
  static constexpr int Order(TPortableExtended a, TPortableExtended b);
  // A NaN operand made quiet, as the x87 passes it on.
  static constexpr TPortableExtended Quiet(TPortableExtended x) {
    return FromBits(x.signExponent_, x.mantissa_ | extended_detail::kIntegerBit >> 1);
  }

  std::uint64_t mantissa_ = 0;
  std::uint16_t signExponent_ = 0;
};

constexpr TPortableExtended TPortableExtended::Round(bool negative, UInt128 sig, int exponent) {
  using namespace extended_detail;
  if (sig == 0) return Zero(negative);
  // The exponent of the result's last mantissa bit.
  int last = exponent + BitLength(sig) - 64;
  if (last < kMinExponent) last = kMinExponent;
  std::uint64_t mantissa = 0;
  if (last <= exponent) {
    mantissa = static_cast<std::uint64_t>(sig << (exponent - last));
  } else {
    const int shift = last - exponent;
    if (shift <= 128) {
      const UInt128 kept = shift == 128 ? 0 : sig >> shift;
      const UInt128 rest = shift == 128 ? sig : sig & ((UInt128{1} << shift) - 1);
      const UInt128 half = UInt128{1} << (shift - 1);
      UInt128 rounded = kept;
      if (rest > half || (rest == half && (kept & 1) != 0)) ++rounded;
      if (rounded >> 64 != 0) {
        rounded >>= 1;
        ++last;
      }
      mantissa = static_cast<std::uint64_t>(rounded);
    }
  }
  if (mantissa == 0) return Zero(negative);
  const int biased = (mantissa & kIntegerBit) != 0 ? last + kExponentBias : 0;
  if (biased >= kAllOnesExponent) return Infinity(negative);
  return FromBits(Sign(negative) | static_cast<std::uint16_t>(biased), mantissa);
}

constexpr TPortableExtended TPortableExtended::FromDouble(double x) {
  using namespace extended_detail;
  const auto bits = __builtin_bit_cast(std::uint64_t, x);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    return FromBits(Sign(negative) | kAllOnesExponent,
                    kIntegerBit | fraction << 11 | (fraction != 0 ? kIntegerBit >> 1 : 0));
  }
  if (biased == 0) return Round(negative, fraction, -1074);
  return FromBits(Sign(negative) | static_cast<std::uint16_t>(biased + 15360),
                  kIntegerBit | fraction << 11);
}

constexpr TPortableExtended::operator double() const {
  using namespace extended_detail;
  const std::uint64_t sign = static_cast<std::uint64_t>(Negative()) << 63;
  if (BiasedExponent() == kAllOnesExponent) {
    if (IsInfinite()) return extended_detail::ToDouble(sign | std::uint64_t{0x7FF} << 52);
    return extended_detail::ToDouble(sign | std::uint64_t{0x7FF} << 52 | std::uint64_t{1} << 51 |
                                     (mantissa_ << 1) >> 12);
  }
  if (mantissa_ == 0) return extended_detail::ToDouble(sign);
  const int exponent = Exponent();
  int last = exponent + BitLength(mantissa_) - 53;
  if (last < -1074) last = -1074;
  std::uint64_t kept = 0;
  if (last <= exponent) {
    kept = mantissa_ << (exponent - last);
  } else {
    kept = extended_detail::ShiftRightRounded(mantissa_, last - exponent);
    if (kept >> 53 != 0) {
      kept >>= 1;
      ++last;
    }
  }
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
  if (kept < kHidden) return extended_detail::ToDouble(sign | kept);  // subnormal or zero
  const int biased = last + 1075;
  if (biased >= 0x7FF) return extended_detail::ToDouble(sign | std::uint64_t{0x7FF} << 52);
  return extended_detail::ToDouble(sign | static_cast<std::uint64_t>(biased) << 52 |
                                   (kept - kHidden));
}

inline long double TPortableExtended::ToLongDouble() const {
  if (IsNaN()) return std::numeric_limits<long double>::quiet_NaN();
  const long double magnitude = IsInfinite()
                                    ? std::numeric_limits<long double>::infinity()
                                    : std::ldexp(static_cast<long double>(mantissa_), Exponent());
  return Negative() ? -magnitude : magnitude;
}

constexpr std::int64_t TPortableExtended::RoundToInt64() const {
  constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
  if (BiasedExponent() == extended_detail::kAllOnesExponent) return kIndefinite;
  const int exponent = Exponent();
  if (mantissa_ == 0) return 0;
  if (exponent >= 0) return kIndefinite;  // 2^63 or more; -2^63 is the indefinite value
  const std::uint64_t kept = extended_detail::ShiftRightRounded(mantissa_, -exponent);
  if (kept > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return kIndefinite;
  const auto value = static_cast<std::int64_t>(kept);
  return Negative() ? -value : value;
}

constexpr std::int32_t TPortableExtended::RoundToInt32() const {
  constexpr std::int32_t kIndefinite = std::numeric_limits<std::int32_t>::min();
  const std::int64_t value = RoundToInt64();
  if (value > std::numeric_limits<std::int32_t>::max() ||
      value < std::numeric_limits<std::int32_t>::min())
    return kIndefinite;
  return static_cast<std::int32_t>(value);
}

constexpr TPortableExtended TPortableExtended::Add(TPortableExtended a, TPortableExtended b) {
  using namespace extended_detail;
  if (a.IsNaN()) return Quiet(a);
  if (b.IsNaN()) return Quiet(b);
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsInfinite() && b.IsInfinite() && a.Negative() != b.Negative()) return DefaultNaN();
    return a.IsInfinite() ? a : b;
  }
  if (a.mantissa_ == 0 && b.mantissa_ == 0) return Zero(a.Negative() && b.Negative());
  if (a.mantissa_ == 0) return b;
  if (b.mantissa_ == 0) return a;
  if (a.Exponent() < b.Exponent()) std::swap(a, b);
  // A's exponent is at least b's: align b below a, 62 spare bits beneath
  // a's mantissa, and keep whatever falls off b as a set lowest bit.
  const int distance = a.Exponent() - b.Exponent();
  const UInt128 big = UInt128{a.mantissa_} << 62;
  UInt128 small = UInt128{b.mantissa_} << 62;
  if (distance >= 127) {
    small = 1;
  } else if (distance > 0) {
    const bool lost = (small & ((UInt128{1} << distance) - 1)) != 0;
    small = small >> distance | static_cast<UInt128>(lost);
  }
  const int exponent = a.Exponent() - 62;
  if (a.Negative() == b.Negative()) return Round(a.Negative(), big + small, exponent);
  if (big == small) return Zero(false);
  return big > small ? Round(a.Negative(), big - small, exponent)
                     : Round(b.Negative(), small - big, exponent);
}

constexpr TPortableExtended TPortableExtended::Multiply(TPortableExtended a, TPortableExtended b) {
  using namespace extended_detail;
  // Two normal operands whose product is normal: the product's mantissa
  // starts at bit 127 or 126, and one shift rounds it.
  const int ea = a.BiasedExponent(), eb = b.BiasedExponent();
  if (ea != 0 && ea != kAllOnesExponent && eb != 0 && eb != kAllOnesExponent &&
      (a.mantissa_ & b.mantissa_ & kIntegerBit) != 0) {
    const UInt128 product = UInt128{a.mantissa_} * b.mantissa_;
    const int top = static_cast<int>(product >> 127);  // 1: starts at bit 127
    const int shift = 63 + top;
    std::uint64_t mantissa = static_cast<std::uint64_t>(product >> shift);
    const std::uint64_t rest =
        static_cast<std::uint64_t>(product << (128 - shift) >> (128 - shift));
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    int biased = ea + eb - 16383 + top;
    // Below the normal range the rounding is coarser: left to Round.
    if (biased < 1) biased = kAllOnesExponent;
    if (rest > half || (rest == half && (mantissa & 1) != 0)) {
      if (++mantissa == 0) {
        mantissa = kIntegerBit;
        ++biased;
      }
    }
    if (biased >= 1 && biased < kAllOnesExponent) {
      return FromBits(Sign(a.Negative() != b.Negative()) | static_cast<std::uint16_t>(biased),
                      mantissa);
    }
  }
  if (a.IsNaN()) return Quiet(a);
  if (b.IsNaN()) return Quiet(b);
  const bool negative = a.Negative() != b.Negative();
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsZero() || b.IsZero()) return DefaultNaN();
    return Infinity(negative);
  }
  if (a.mantissa_ == 0 || b.mantissa_ == 0) return Zero(negative);
  return Round(negative, UInt128{a.mantissa_} * b.mantissa_, a.Exponent() + b.Exponent());
}

constexpr int TPortableExtended::Order(TPortableExtended a, TPortableExtended b) {
  if (a.IsNaN() || b.IsNaN()) return 2;
  if (a.mantissa_ == 0 && b.mantissa_ == 0) return 0;
  // Magnitudes order as (biased exponent, mantissa).
  const UInt128 ma = UInt128{static_cast<std::uint64_t>(a.BiasedExponent())} << 64 | a.mantissa_;
  const UInt128 mb = UInt128{static_cast<std::uint64_t>(b.BiasedExponent())} << 64 | b.mantissa_;
  const bool na = a.Negative() && a.mantissa_ != 0;
  const bool nb = b.Negative() && b.mantissa_ != 0;
  if (na != nb) return na ? -1 : 1;
  if (ma == mb) return 0;
  return (ma < mb) != na ? -1 : 1;
}

constexpr TPortableExtended Abs(TPortableExtended x) {
  return TPortableExtended::FromBits(x.SignExponent() & 0x7FFF, x.Mantissa());
}
inline long double Abs(long double x) { return std::fabs(x); }

// Quick forms of two of the warp's steps for the portable type, in double
// arithmetic: each gives the exact form's result, or false where its error
// bound leaves the rounding in doubt (the caller then takes the exact form).
//
// An extended value as hi + lo: hi the value rounded to double, lo the rest
// (at most eleven bits, exact), and hi cut into two halves of 26 and 27 bits
// whose products with a double are exact. Usable only for finite values with
// hi of 0 or from 2^-100 to 2^100 in magnitude.
struct TExtendedDoubles {
  double hi = 0, lo = 0, hiHigh = 0, hiLow = 0;
  // How far hi + lo may lie from the value it stands for (QuickRoundedSum).
  double error = 0;
  bool usable = false;

  static TExtendedDoubles Of(TPortableExtended x) {
    TExtendedDoubles d;
    d.hi = static_cast<double>(x);
    const double magnitude = d.hi < 0 ? -d.hi : d.hi;
    if (!(magnitude == 0 || (magnitude >= 0x1p-100 && magnitude <= 0x1p100))) return d;
    d.lo = static_cast<double>(x - TPortableExtended(d.hi));
    const double split = 134217729.0 * d.hi;  // 2^27 + 1
    d.hiHigh = split - (split - d.hi);
    d.hiLow = d.hi - d.hiHigh;
    d.usable = true;
    return d;
  }
};

// static_cast<double>(TPortableExtended(r) * x), x given as Of(x): the
// product rounded to 64 bits and then to 53. The exact product is taken as
// p + e + r lo (p + e = r hi exactly, by halves) within 2^-104 of itself;
// rounded once to double it gives the same as rounded twice unless it lies
// within 2^-10 of the double's last place of a midpoint between doubles (the
// 64-bit rounding moves it by at most 2^-11 of that place).
inline bool QuickProductToDouble(double r, const TExtendedDoubles& x, double& result) {
  const double magnitude = r < 0 ? -r : r;
  if (!x.usable || !(magnitude >= 0x1p-800 && magnitude <= 0x1p800)) return false;
  const double p = r * x.hi;
  const double split = 134217729.0 * r;
  const double high = split - (split - r), low = r - high;
  const double e = ((high * x.hiHigh - p) + high * x.hiLow + low * x.hiHigh) + low * x.hiLow;
  const double t = e + r * x.lo;
  const double sum = p + t;
  const double rest = t - (sum - p);  // exact: |p| is far above |t|
  const auto bits = __builtin_bit_cast(std::uint64_t, sum);
  const std::uint64_t biased = bits >> 52 & 0x7FF;
  if (biased <= 60) return false;  // zero, or too near the subnormals
  const double ulp = __builtin_bit_cast(double, (biased - 52) << 52);
  // Below a power of two the midpoint lies a quarter place away, and a tie
  // there goes to the power of two: sum either way.
  const double distance = rest < 0 ? -rest : rest;
  if (!(distance < ulp / 2 - ulp * 0x1p-10)) return false;
  result = sum;
  return true;
}

// TPortableExtended(c) + k * r rounded to the nearest integer, halves to
// even, k given as Of(k): v, the sum in doubles, lies within 2^-51 (|k r| +
// |v|) of the exact sum, and the two 64-bit roundings move it by less than
// 2^-63 of that; k's own error adds k.error |r|. Beyond that bound from a
// half, v's nearest integer is the exact form's. Only for sums within 2^30.
inline bool QuickRoundedSum(std::int32_t c, const TExtendedDoubles& k, double r,
                            std::int32_t& result) {
  if (!k.usable) return false;
  const double product = k.hi * r;
  const double v = static_cast<double>(c) + (product + k.lo * r);
  const double magnitude = v < 0 ? -v : v;
  if (!(magnitude < 0x1p30)) return false;
  // To the nearest integer, halves to even, in double's own rounding.
  constexpr double kShifter = 0x1.8p52;
  const double nearest = (v + kShifter) - kShifter;
  const double off = v - nearest;
  const double bound =
      0x1p-50 * ((product < 0 ? -product : product) + magnitude) + k.error * (r < 0 ? -r : r);
  if (!((off < 0 ? -off : off) < 0.5 - bound)) return false;
  result = static_cast<std::int32_t>(nearest);
  return true;
}

// static_cast<double>(theta + (w + m) * unit) in extended, with w and unit
// given as Of(w) and Of(unit): the sums and the product taken in doubles
// within 2^-100 of themselves, the three 64-bit roundings moving the result
// by at most 2^-63 of the magnitudes summed; declined within that of a
// midpoint between doubles, as QuickProductToDouble does.
inline bool QuickAngleStep(double theta, const TExtendedDoubles& w, std::int32_t m,
                           const TExtendedDoubles& unit, double& result) {
  const auto absolute = [](double x) { return x < 0 ? -x : x; };
  if (!w.usable || !unit.usable || !(absolute(theta) <= 0x1p20) || !(absolute(w.hi) <= 0x1p40))
    return false;
  // w + m: s + se.
  const double mm = static_cast<double>(m);
  const double s = w.hi + mm;
  const double back = s - w.hi;
  const double se = ((w.hi - (s - back)) + (mm - back)) + w.lo;
  // (s + se) unit: p + pe, s unit.hi exactly by halves.
  const double p = s * unit.hi;
  const double split = 134217729.0 * s;
  const double high = split - (split - s), low = s - high;
  const double pe =
      (((high * unit.hiHigh - p) + high * unit.hiLow + low * unit.hiHigh) + low * unit.hiLow) +
      (s * unit.lo + se * unit.hi);
  // theta + p + pe.
  const double t = theta + p;
  const double tb = t - theta;
  const double te = ((theta - (t - tb)) + (p - tb)) + pe;
  const double sum = t + te;
  const double rest = te - (sum - t);
  const auto bits = __builtin_bit_cast(std::uint64_t, sum);
  const std::uint64_t biased = bits >> 52 & 0x7FF;
  if (biased <= 60) return false;  // zero, or too near the subnormals
  const double ulp = __builtin_bit_cast(double, (biased - 52) << 52);
  const double tolerance =
      0x1p-62 * (2 * absolute(p) + absolute(sum)) + 0x1p-90 * (absolute(theta) + absolute(p));
  if (!(absolute(rest) < ulp / 2 - tolerance)) return false;
  result = sum;
  return true;
}

// The sine and cosine of the double x, |x| up to 2^10, within 2^-50 of
// PortableSinCos's (as error says; not usable beyond): x reduced by the
// nearest multiple of pi/2 in two parts (the FPU's pi differs from pi by
// less than 2^-66 a quadrant), then Taylor series to the 17th and 18th
// powers, whose rounding in doubles stays below 2^-52.
inline void QuickSinCos(double x, TExtendedDoubles& sine, TExtendedDoubles& cosine) {
  sine = cosine = TExtendedDoubles();
  if (!(x >= -0x1p10 && x <= 0x1p10)) return;
  constexpr double kTwoOverPi = 0.63661977236758134308;
  constexpr double kHalfPi1 = 1.57079632673412561417;      // the first 33 bits
  constexpr double kHalfPi2 = 6.07710050650619224932e-11;  // the rest
  constexpr double kShifter = 0x1.8p52;
  const double q = (x * kTwoOverPi + kShifter) - kShifter;
  const double r = (x - q * kHalfPi1) - q * kHalfPi2;
  const double z = r * r;
  // 1/n! for the odd and the even powers.
  const double s =
      r + r * z *
              (-1.0 / 6 +
               z * (1.0 / 120 +
                    z * (-1.0 / 5040 +
                         z * (1.0 / 362880 +
                              z * (-1.0 / 39916800 +
                                   z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 +
                                                                z * (1.0 / 355687428096000))))))));
  const double c =
      1 + z * (-0.5 +
               z * (1.0 / 24 + z * (-1.0 / 720 +
                                    z * (1.0 / 40320 +
                                         z * (-1.0 / 3628800 +
                                              z * (1.0 / 479001600 +
                                                   z * (-1.0 / 87178291200 +
                                                        z * (1.0 / 20922789888000 +
                                                             z * (-1.0 / 6402373705728000)))))))));
  const auto quadrant = static_cast<std::int64_t>(q) & 3;
  sine.hi = quadrant == 0 ? s : quadrant == 1 ? c : quadrant == 2 ? -s : -c;
  cosine.hi = quadrant == 0 ? c : quadrant == 1 ? -s : quadrant == 2 ? -c : s;
  sine.error = cosine.error = 0x1p-50;
  sine.usable = cosine.usable = true;
}

// The sine and cosine of x as the x87's fsincos gives them below 2^62 in
// magnitude: x reduced by multiples of pi/2 taken with the FPU's 66-bit pi,
// the reduced argument's sine and cosine rounded to extended; from 2^62 on,
// as the C library's sincosl does it: x reduced exactly.
void PortableSinCos(TPortableExtended x, TPortableExtended& sine, TPortableExtended& cosine);

// The value 0.<digits> x 10^position (digits '0' to '9', the first not
// '0'), correctly rounded to extended, halves to even, subnormals included;
// nullopt when it rounds beyond the largest finite value.
std::optional<TPortableExtended> PortableDecimalToExtended(std::string_view digits,
                                                           std::int64_t position);

#if defined(__x86_64__) || defined(__i386__)
// The x87's own value, bit for bit (its layout is the portable type's), for
// holding the two forms to each other.
inline TPortableExtended PortableFromX87(long double x) {
  std::uint64_t mantissa;
  std::uint16_t signExponent;
  std::memcpy(&mantissa, &x, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
  return TPortableExtended::FromBits(signExponent, mantissa);
}
#endif

// The extended format's bits of a constant.
struct ExtendedBits {
  std::uint16_t signExponent;
  std::uint64_t mantissa;
};

#if SORAMIKA_PORTABLE_EXTENDED
using Extended = TPortableExtended;
// A constant of the program: the compiler's long double literal on the x87,
// its bits here.
constexpr Extended ExtendedConstant(long double, ExtendedBits bits) {
  return TPortableExtended::FromBits(bits.signExponent, bits.mantissa);
}
inline long double ToLongDouble(Extended x) { return x.ToLongDouble(); }
#else
using Extended = long double;
constexpr Extended ExtendedConstant(long double value, ExtendedBits) { return value; }
inline long double ToLongDouble(long double x) { return x; }
#endif
