#include "platform/Conversions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

namespace {

char g_separator = '.';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipSpaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

// Unsigned integer of any size, 32-bit limbs, least significant first, no
// high zero limbs (zero is the empty vector).
class BigUint {
 public:
  static BigUint FromDigits(std::string_view digits) {
    BigUint n;
    std::size_t pos = 0;
    while (pos < digits.size()) {
      const std::size_t chunk = std::min<std::size_t>(9, digits.size() - pos);
      std::uint32_t value = 0;
      std::uint32_t scale = 1;
      for (std::size_t i = 0; i < chunk; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(digits[pos + i] - '0');
        scale *= 10;
      }
      n.MulAdd(scale, value);
      pos += chunk;
    }
    return n;
  }

  static BigUint One() {
    BigUint n;
    n.limbs_.push_back(1);
    return n;
  }

  void MulPowerOfTen(std::int64_t exponent) {
    for (; exponent >= 9; exponent -= 9) MulAdd(1000000000u, 0);
    for (; exponent > 0; --exponent) MulAdd(10, 0);
  }

  // *this = *this * factor + addend
  void MulAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  std::int64_t BitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<std::int64_t>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
  }

  bool IsZero() const { return limbs_.empty(); }

  BigUint ShiftedLeft(std::int64_t bits) const {
    BigUint r;
    if (IsZero()) return r;
    const auto limbShift = static_cast<std::size_t>(bits / 32);
    const auto bitShift = static_cast<unsigned>(bits % 32);
    r.limbs_.assign(limbShift, 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : limbs_) {
      r.limbs_.push_back(bitShift ? (limb << bitShift) | carry : limb);
      carry = bitShift ? limb >> (32 - bitShift) : 0;
    }
    if (carry != 0) r.limbs_.push_back(carry);
    return r;
  }

  void ShiftRightOne() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint32_t next = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
      limbs_[i] = (limbs_[i] >> 1) | (next << 31);
    }
    Trim();
  }

  friend int Compare(const BigUint& a, const BigUint& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // *this -= other; requires *this >= other.
  void Subtract(const BigUint& other) {
    std::uint32_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t sub = std::uint64_t{i < other.limbs_.size() ? other.limbs_[i] : 0} + borrow;
      borrow = limbs_[i] < sub ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(limbs_[i] - sub);
    }
    Trim();
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// x87 extended format: 64-bit mantissa with explicit leading bit; the least
// significant bit of the smallest subnormal is 2^-16445.
constexpr std::int64_t kMantissaBits = 64;
constexpr std::int64_t kMinExponent = -16382;  // of the smallest normal number
constexpr std::int64_t kMinUnitExponent = kMinExponent - (kMantissaBits - 1);
constexpr std::int64_t kMaxExponent = 16383;

// Every number halfway between two extended values has fewer significant
// digits than this; digits beyond it only matter as "something non-zero".
constexpr std::size_t kMaxSignificantDigits = 12000;

// Decimal exponents P with 0.d1d2... x 10^P beyond the extended range either
// way: at or above kOverflowPosition always overflows, at or below
// kZeroPosition always rounds to zero (below half the smallest subnormal).
constexpr std::int64_t kOverflowPosition = 4934;
constexpr std::int64_t kZeroPosition = -4951;

// Large enough that no decimal exponent beyond it behaves differently, small
// enough that adding a digit count cannot overflow.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

// The value 0.<digits> x 10^position, digits without leading zeros, correctly
// rounded (halves to even) to extended precision, subnormals included.
// nullopt when it rounds beyond the largest finite value.
std::optional<long double> RoundToExtended(std::string_view digits, std::int64_t position) {
  if (position >= kOverflowPosition) return std::nullopt;
  if (position <= kZeroPosition) return 0.0L;

  std::string kept(digits.substr(0, kMaxSignificantDigits));
  if (digits.size() > kMaxSignificantDigits &&
      digits.find_first_not_of('0', kMaxSignificantDigits) != std::string_view::npos) {
    kept.push_back('1');  // sticky digit: rounds exactly like the full tail
  }
  const std::int64_t exponent10 = position - static_cast<std::int64_t>(kept.size());

  // value = num / den exactly
  BigUint num = BigUint::FromDigits(kept);
  BigUint den = BigUint::One();
  if (exponent10 >= 0) {
    num.MulPowerOfTen(exponent10);
  } else {
    den.MulPowerOfTen(-exponent10);
  }

  // Binary exponent: 2^e <= value < 2^(e+1).
  const auto fitsAbove = [&](std::int64_t e) {
    return e >= 0 ? Compare(num, den.ShiftedLeft(e)) >= 0 : Compare(num.ShiftedLeft(-e), den) >= 0;
  };
  std::int64_t e = num.BitLength() - den.BitLength();
  if (!fitsAbove(e)) --e;
  if (e > kMaxExponent) return std::nullopt;

  // Weight of the result's last mantissa bit, then value / 2^(unit - 1): the
  // mantissa bits followed by the rounding bit, below 2^65.
  const std::int64_t unit = std::max(e - (kMantissaBits - 1), kMinUnitExponent);
  const std::int64_t shift = unit - 1;
  BigUint rest = shift < 0 ? num.ShiftedLeft(-shift) : num;
  BigUint divisor = (shift > 0 ? den.ShiftedLeft(shift) : den).ShiftedLeft(kMantissaBits);
  std::uint64_t mantissa = 0;
  bool roundBit = false;
  for (std::int64_t bit = kMantissaBits; bit >= 0; --bit) {
    const bool set = Compare(rest, divisor) >= 0;
    if (set) rest.Subtract(divisor);
    if (bit > 0) {
      mantissa |= std::uint64_t{set} << (bit - 1);
    } else {
      roundBit = set;
    }
    divisor.ShiftRightOne();
  }
  const bool sticky = !rest.IsZero();

  std::int64_t resultUnit = unit;
  if (roundBit && (sticky || (mantissa & 1) != 0)) {
    if (++mantissa == 0) {  // carried out of 64 bits
      mantissa = std::uint64_t{1} << 63;
      ++resultUnit;
    }
  }
  const long double value = std::ldexp(static_cast<long double>(mantissa), static_cast<int>(resultUnit));
  if (std::isinf(value)) return std::nullopt;
  return value;
}

std::optional<long double> ParseFloat(std::string_view text, char separator) {
  std::size_t pos = SkipSpaces(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';

  std::string digits;
  std::int64_t integerDigits = 0;
  bool seenSeparator = false;
  bool seenMantissa = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (IsDigit(c)) {
      digits.push_back(c);
      if (!seenSeparator) ++integerDigits;
    } else if (c == separator && !seenSeparator) {
      seenSeparator = true;
    } else {
      break;
    }
    seenMantissa = true;
  }
  if (!seenMantissa) return std::nullopt;

  std::int64_t exponent = 0;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negativeExponent = text[pos++] == '-';
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
      exponent = std::min(exponent * 10 + (text[pos] - '0'), kExponentCap);
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (SkipSpaces(text, pos) != text.size()) return std::nullopt;

  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return negative ? -0.0L : 0.0L;
  const std::size_t last = digits.find_last_not_of('0');
  const std::string_view significant = std::string_view(digits).substr(first, last - first + 1);
  const std::int64_t position = integerDigits - static_cast<std::int64_t>(first) + exponent;

  const std::optional<long double> magnitude = RoundToExtended(significant, position);
  if (!magnitude) return std::nullopt;
  return negative ? -*magnitude : *magnitude;
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
  std::size_t pos = SkipSpaces(text, 0);
  const std::string_view rest = text.substr(pos);

  std::size_t prefix = 0;
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    prefix = 1;
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    prefix = 2;
  }
  if (prefix != 0) {
    const std::string_view hex = rest.substr(prefix);
    if (hex.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : hex) {
      const int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(digit);
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }

  std::string_view decimal = rest;
  bool negative = false;
  if (decimal.starts_with('+') || decimal.starts_with('-')) {
    negative = decimal.front() == '-';
    decimal.remove_prefix(1);
  }
  if (decimal.empty()) return std::nullopt;
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t value = 0;
  for (const char c : decimal) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

char DecimalSeparator() { return g_separator; }
void SetDecimalSeparator(char separator) { g_separator = separator; }

long double StrToFloat(const std::string& text) {
  const std::optional<long double> value = ParseFloat(text, g_separator);
  if (!value) throw EConvertError("'" + text + "' は浮動小数点数ではありません");
  return *value;
}

std::int32_t StrToInt(const std::string& text) {
  const std::optional<std::int32_t> value = ParseInt(text);
  if (!value) throw EConvertError("'" + text + "' は整数ではありません");
  return *value;
}
