#include "platform/Conversions.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Exceptions.h"

namespace {

std::string g_separator = ".";
bool g_pointToo = false;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipSpaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

// Decimal exponents P with 0.d1d2... x 10^P beyond the extended range either
// way: at or above kOverflowPosition always overflows, at or below
// kZeroPosition always rounds to zero (below half the smallest subnormal).
constexpr std::int64_t kOverflowPosition = 4934;
constexpr std::int64_t kZeroPosition = -4951;

// Every number halfway between two extended values has fewer significant
// digits than this; digits beyond it only matter as "something non-zero".
constexpr std::size_t kMaxSignificantDigits = 12000;

// Large enough that no decimal exponent beyond it behaves differently, small
// enough that adding a digit count cannot overflow.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

// The value 0.<digits> x 10^position, digits without leading zeros, correctly
// rounded (halves to even) to extended precision, subnormals included.
// nullopt when it rounds beyond the largest finite value. The grammar is read
// by ParseFloat; on the x87 the C library only rounds the normalised text, in
// the "C" locale so that the process's own locale cannot change its decimal
// point; the portable form rounds it in integer arithmetic.
std::optional<Extended> RoundToExtended(std::string_view digits, std::int64_t position) {
  if (position >= kOverflowPosition) return std::nullopt;
  if (position <= kZeroPosition) return Extended(0);
#if SORAMIKA_PORTABLE_EXTENDED
  if (digits.size() > kMaxSignificantDigits) {
    std::string text(digits.substr(0, kMaxSignificantDigits));
    if (digits.find_first_not_of('0', kMaxSignificantDigits) != std::string_view::npos)
      text.push_back('1');  // sticky digit: rounds exactly like the full tail
    return PortableDecimalToExtended(text, position);
  }
  return PortableDecimalToExtended(digits, position);
#else
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  if (cLocale == nullptr) throw std::bad_alloc();

  std::string text = "0.";
  text.append(digits.substr(0, kMaxSignificantDigits));
  if (digits.size() > kMaxSignificantDigits &&
      digits.find_first_not_of('0', kMaxSignificantDigits) != std::string_view::npos) {
    text.push_back('1');  // sticky digit: rounds exactly like the full tail
  }
  text += 'e';
  text += std::to_string(position);
  const long double value = strtold_l(text.c_str(), nullptr, cLocale);
  if (std::isinf(value)) return std::nullopt;
  return value;
#endif
}

std::optional<Extended> ParseFloat(std::string_view text, std::string_view separator,
                                   bool pointToo) {
  std::size_t pos = SkipSpaces(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';

  std::string digits;
  std::int64_t integerDigits = 0;
  bool seenSeparator = false;
  bool seenMantissa = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (IsDigit(c)) {
      digits.push_back(c);
      if (!seenSeparator) ++integerDigits;
      ++pos;
    } else if (!seenSeparator && !separator.empty() && text.substr(pos).starts_with(separator)) {
      seenSeparator = true;
      pos += separator.size();
    } else if (!seenSeparator && pointToo && c == '.') {
      seenSeparator = true;
      ++pos;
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
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
      negativeExponent = text[pos++] == '-';
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
      exponent = std::min(exponent * 10 + (text[pos] - '0'), kExponentCap);
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (SkipSpaces(text, pos) != text.size()) return std::nullopt;

  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return Extended(negative ? -0.0 : 0.0);
  const std::size_t last = digits.find_last_not_of('0');
  const std::string_view significant = std::string_view(digits).substr(first, last - first + 1);
  const std::int64_t position = integerDigits - static_cast<std::int64_t>(first) + exponent;

  const std::optional<Extended> magnitude = RoundToExtended(significant, position);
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

std::string DecimalSeparator() { return g_separator; }
void SetDecimalSeparator(std::string separator) { g_separator = std::move(separator); }
bool PointIsSeparatorToo() { return g_pointToo; }
void SetPointIsSeparatorToo(bool pointToo) { g_pointToo = pointToo; }

Extended StrToFloat(const std::string& text) {
  const std::optional<Extended> value = ParseFloat(text, g_separator, g_pointToo);
  if (!value) throw EConvertError("'" + text + "' は浮動小数点数ではありません");
  return *value;
}

std::int32_t StrToInt(const std::string& text) {
  const std::optional<std::int32_t> value = ParseInt(text);
  if (!value) throw EConvertError("'" + text + "' は整数ではありません");
  return *value;
}
