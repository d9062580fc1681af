// StrToFloat and StrToInt on arbitrary bytes, with ".", "," and the two bytes
// of "٫" (U+066B, ps_AF) as the decimal separator, against a plain reference
// reader of the accepted forms.

#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for any byte that is not a hex digit, which ReferenceInt takes as a refusal.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The exact decimal value, rounded to extended precision by the C library's
// reader under the "C" locale; nothing when the text is no real number.
std::optional<long double> ReferenceReal(const std::string& t, const std::string& separator) {
  // Accepts spaces, an optional sign, digits with at most one separator, an optional exponent and
  // trailing spaces; anything else left over refuses the text.
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n && t[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string digits;
  std::size_t fractionDigits = 0;
  bool separatorSeen = false;
  while (i < n) {
    if (IsDigit(t[i])) {
      digits.push_back(t[i]);
      if (separatorSeen) ++fractionDigits;
      ++i;
    } else if (!separatorSeen && t.compare(i, separator.size(), separator) == 0) {
      separatorSeen = true;
      i += separator.size();
    } else {
      break;
    }
  }
  // Only an empty body refuses here; a text that is only the separator goes on and reads as zero
  // below.
  if (digits.empty() && !separatorSeen) return std::nullopt;

  long long exponent = 0;
  // An "e" with no digits after it leaves the exponent at 0, so "1e" reads as 1.
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool exponentNegative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) exponentNegative = t[i++] == '-';
    for (; i < n && IsDigit(t[i]); ++i)
      exponent = std::min(exponent * 10 + (t[i] - '0'), 1'000'000'000'000LL);
    if (exponentNegative) exponent = -exponent;
  }
  while (i < n && t[i] == ' ') ++i;
  if (i != n) return std::nullopt;

  // value = 0.D × 10^order with D free of leading and trailing zeros.
  const std::size_t first = digits.find_first_not_of('0');
  // Digits that are all zero give a signed zero, so "-0" keeps its sign for the sign-bit
  // comparison in CheckReal.
  if (first == std::string::npos) return negative ? -0.0L : 0.0L;
  const std::size_t last = digits.find_last_not_of('0');
  // For "12.50": digits "1250", fractionDigits 2, first 0, so order = 0 - 2 + 4 = 2 and
  // significant is "125", giving "0.125e2", which is 12.5.
  const long long order = exponent - static_cast<long long>(fractionDigits) +
                          static_cast<long long>(digits.size() - first);
  const std::string significant = digits.substr(first, last - first + 1);
  if (order > 4933) return std::nullopt;  // at least 10^4932: beyond the range
  long double value = 0;
  if (order >= -4952) {  // else below half the smallest subnormal: zero
    // The rebuilt text always uses '.', so reading it under the "C" locale leaves the decimal
    // separator under test out of the result; the locale is created once.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text = "0." + significant + "e" + std::to_string(order);
    value = strtold_l(text.c_str(), nullptr, c);
    // A value that rounds up past the largest extended number refuses, as one beyond the order
    // bound does.
    if (std::isinf(value)) return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::int32_t> ReferenceInt(const std::string& t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n && t[i] == ' ') ++i;
  int base = 10;
  // "$", "x" or "X" alone, or "0x", select hexadecimal, and a sign is then not allowed; trailing
  // spaces are never skipped.
  if (i < n && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
    base = 16;
    i += 1;
  } else if (i + 1 < n && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  bool negative = false;
  if (base == 10 && i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == n) return std::nullopt;
  std::uint64_t value = 0;
  for (; i < n; ++i) {
    const int d = base == 16 ? HexValue(t[i]) : (IsDigit(t[i]) ? t[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    // Clamping at 2^40 avoids overflow on long digit runs while staying above every bound tested
    // below.
    value = std::min<std::uint64_t>(value * base + d, 1ull << 40);
  }
  if (base == 16) {
    if (value > 0xFFFFFFFFull) return std::nullopt;
    // Hex values up to FFFFFFFF wrap into the negative range, so "$FFFFFFFF" reads as -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  // The negative bound is one larger, so "-2147483648" is accepted and "2147483648" is not.
  if (value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

[[noreturn]] void Mismatch(const char* what, const std::string& text, const std::string& detail) {
  std::fprintf(stderr, "%s mismatch for '%s' (%zu bytes): %s\n", what, text.c_str(), text.size(),
               detail.c_str());
  std::abort();
}

std::string Show(long double v) {
  char buffer[64];
  // 21 significant digits tell apart any two extended values, so both sides of a mismatch show
  // distinctly.
  std::snprintf(buffer, sizeof buffer, "%.21Lg", v);
  return buffer;
}

void CheckReal(const std::string& text, const std::string& separator) {
  // The separator is set before both readers run, so the implementation and the reference see the
  // same one.
  SetDecimalSeparator(separator);
  const std::optional<long double> expected = ReferenceReal(text, separator);
  std::optional<long double> actual;
  try {
    actual = StrToFloat(text);
  } catch (const EConvertError& e) {
    // A conversion error must carry this exact message and leaves actual empty, which counts as a
    // refusal.
    if (e.Message() != "'" + text + "' は浮動小数点数ではありません")
      Mismatch("StrToFloat message", text, e.Message());
  }
  if (expected.has_value() != actual.has_value())
    Mismatch("StrToFloat", text,
             "separator " + separator + ": reference " + (expected ? Show(*expected) : "refuses") +
                 ", implementation " + (actual ? Show(*actual) : "refuses"));
  // The sign bit is compared as well, because -0 and 0 compare equal.
  if (expected && (*expected != *actual || std::signbit(*expected) != std::signbit(*actual)))
    Mismatch("StrToFloat", text,
             "separator " + separator + ": reference " + Show(*expected) + ", implementation " +
                 Show(*actual));
}

void CheckInt(const std::string& text) {
  const std::optional<std::int32_t> expected = ReferenceInt(text);
  std::optional<std::int32_t> actual;
  try {
    actual = StrToInt(text);
  } catch (const EConvertError& e) {
    if (e.Message() != "'" + text + "' は整数ではありません")
      Mismatch("StrToInt message", text, e.Message());
  }
  if (expected != actual)
    Mismatch("StrToInt", text,
             std::string("reference ") + (expected ? std::to_string(*expected) : "refuses") +
                 ", implementation " + (actual ? std::to_string(*actual) : "refuses"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckReal(text, ".");
  CheckReal(text, ",");
  CheckReal(text, "٫");  // U+066B: D9 AB
  CheckInt(text);
  return 0;
}
