/*
 * Tests StrToFloat and StrToInt against expected values and against refusal with an EConvertError
 * whose message quotes the whole text. The decimal separator and the "point too" option are
 * settings that outlast a single call, so every test runs under a fixture that resets them
 * afterwards. Rounding is checked on exact decimal texts of binary values built by the Decimal
 * helper. Random texts are also compared with std::from_chars, and a changed process locale is
 * shown to have no effect.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"

namespace {

using Limits = std::numeric_limits<long double>;

// The refusal message for a float quotes the input exactly, spaces and all.
std::string FloatMessage(const std::string& text) {
  return "'" + text + "' は浮動小数点数ではありません";
}
std::string IntMessage(const std::string& text) { return "'" + text + "' は整数ではありません"; }

// Checks one text: its value (sign of zero included) or, for nullopt, the refusal.
void ExpectFloat(const std::string& text, std::optional<long double> expected) {
  // Traces are cut to 80 characters because some texts in this file have a million digits.
  SCOPED_TRACE("text: " + text.substr(0, 80));
  // A refusal passes only if it throws EConvertError with the exact message; any returned value
  // counts as a failure.
  if (!expected) {
    try {
      const long double value = StrToFloat(text);
      ADD_FAILURE() << "accepted as " << value;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), FloatMessage(text));
    }
    return;
  }
  try {
    const long double value = StrToFloat(text);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared as well, as in "-0" and
    // "-1e-5000".
    EXPECT_EQ(value, *expected);
    EXPECT_EQ(std::signbit(value), std::signbit(*expected));
  } catch (const EConvertError& e) {
    ADD_FAILURE() << "refused: " << e.Message();
  }
}

class ConversionTest : public ::testing::Test {
 protected:
  // Restores "." and switches the option off, so a test that fails midway cannot leave a changed
  // separator for later tests.
  void TearDown() override {
    SetDecimalSeparator(".");
    SetPointIsSeparatorToo(false);
  }
};

struct FloatCase {
  std::string text;
  std::optional<long double> value;
};

constexpr std::nullopt_t kRefused = std::nullopt;

TEST_F(ConversionTest, RealFormsWithPoint) {
  // The cases show these rules: an empty exponent such as "1e" or "1E-" reads as no exponent, and
  // a lone separator reads as zero. Only spaces are trimmed, not tabs or newlines. Overflow is
  // refused, while underflow gives a zero that keeps its sign.
  const FloatCase cases[] = {
      {"1.1", 1.1L},
      {"  1.1  ", 1.1L},
      {"+2", 2.0L},
      {"-3.25", -3.25L},
      {"5.", 5.0L},
      {".5", 0.5L},
      {".", 0.0L},
      {"-.", -0.0L},
      {"-0", -0.0L},
      {"  .e5 ", 0.0L},
      {"1e3", 1000.0L},
      {"1E-3", 1e-3L},
      {"2.5e+2", 250.0L},
      {"1e", 1.0L},
      {"1e+", 1.0L},
      {"1E-", 1.0L},
      {"007.50e01", 75.0L},
      {"0.1", 0.1L},
      {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
      {"1.18973149535723176502e+4932", Limits::max()},
      {"1.2e4932", kRefused},
      {"-1.2e4932", kRefused},
      {"1e999999999999999999", kRefused},
      {"0e99999999999999999", 0.0L},
      {"1e-999999999999999999", 0.0L},
      {"-1e-5000", -0.0L},
      {"3.36210314311209350626e-4932", Limits::min()},
      {"", kRefused},
      {"   ", kRefused},
      {"+", kRefused},
      {"-", kRefused},
      {"e5", kRefused},
      {"+-1", kRefused},
      {"1.2.3", kRefused},
      {"1,5", kRefused},
      {"1 000", kRefused},
      {"1 e5", kRefused},
      {"1e5.5", kRefused},
      {"1e++5", kRefused},
      {"1e5x", kRefused},
      {"\t1", kRefused},
      {"1\t", kRefused},
      {"1\n", kRefused},
      {"\xEF\xBC\x91", kRefused},  // full-width 1
      {"inf", kRefused},
      {"nan", kRefused},
      {"0x1p3", kRefused},
      {"1d3", kRefused},
  };
  for (const FloatCase& c : cases) ExpectFloat(c.text, c.value);
}

// The same grammar with another separator, one byte or more: a separator of
// several bytes is matched whole, and a part of it is no separator.
TEST_F(ConversionTest, RealFormsWithOtherSeparators) {
  // The two halves of the separator are used on their own to show that a partial match is neither
  // a separator nor a digit.
  const std::string first = "\xD9", second = "\xAB";  // the two bytes of "٫" in UTF-8
  struct SeparatorCases {
    std::string separator;
    std::vector<FloatCase> cases;
  };
  const SeparatorCases tables[] = {
      {",",
       {
           {"1,1", 1.1L},
           {" -2,5e1 ", -25.0L},
           {",", 0.0L},
           {"7", 7.0L},
           {"1.1", kRefused},
           {".", kRefused},
           {"1,2,3", kRefused},
           {"1,1.", kRefused},
       }},
      {"٫",  // U+066B, the separator of ps_AF
       {
           {"1٫5", 1.5L},
           {"1٫1", 1.1L},
           {" -2٫5e1 ", -25.0L},
           {"٫", 0.0L},
           {"-٫", -0.0L},
           {"٫5", 0.5L},
           {"5٫", 5.0L},
           {"7", 7.0L},
           {"1.5", kRefused},
           {"1,5", kRefused},
           {".", kRefused},
           {"1" + first, kRefused},  // half a separator
           {"1" + first + "5", kRefused},
           {"1" + second + "5", kRefused},
           {first, kRefused},
           {second + first, kRefused},
           {"1٬5", kRefused},  // U+066C, the Arabic thousands separator: D9 AC
           {"1٫٫5", kRefused},
           {"1٫5٫", kRefused},
           {"1٫" + second + "5", kRefused},
           {"1٫5.", kRefused},
       }},
  };
  for (const SeparatorCases& table : tables) {
    SCOPED_TRACE("separator: " + table.separator);
    SetDecimalSeparator(table.separator);
    // DecimalSeparator returns the text that was set, whatever its length in bytes.
    EXPECT_EQ(DecimalSeparator(), table.separator);
    for (const FloatCase& c : table.cases) ExpectFloat(c.text, c.value);
  }
}

// Where "." is a separator too (a command line), either separator reads,
// once; without, only the regional one (the window program's rule, above).
TEST_F(ConversionTest, PointAsWellAsTheRegionalSeparator) {
  // With the option on, a text may hold one separator of either kind but not both. An empty
  // regional separator leaves only ".".
  const std::pair<std::string, std::vector<FloatCase>> tables[] = {
      {",",
       {{"1,5", 1.5L},
        {"1.5", 1.5L},
        {" -2.5e1 ", -25.0L},
        {".5", 0.5L},
        {"1.5,", kRefused},
        {"1,5.", kRefused},
        {"1,000.5", kRefused},
        {"1..5", kRefused}}},
      {"٫", {{"1٫5", 1.5L}, {"1.5", 1.5L}, {"1,5", kRefused}, {"1.5٫", kRefused}}},
      {"", {{"1.5", 1.5L}, {"15", 15.0L}, {"1,5", kRefused}}},
      {".", {{"1.5", 1.5L}, {"1.5.", kRefused}}},
  };
  SetPointIsSeparatorToo(true);
  for (const auto& [separator, cases] : tables) {
    SCOPED_TRACE("separator: " + separator);
    SetDecimalSeparator(separator);
    for (const FloatCase& c : cases) ExpectFloat(c.text, c.value);
  }
  // Once the option is off, a "," separator again refuses "1.5".
  SetPointIsSeparatorToo(false);
  SetDecimalSeparator(",");
  ExpectFloat("1.5", kRefused);
}

TEST_F(ConversionTest, HugeDigitCountsAndExponents) {
  // These cases show that digit counts and exponents are combined without loss. For example, 1
  // followed by a million zeros, times 10^-1000000, reads as exactly 1.
  const std::string million(1'000'000, '0');
  ExpectFloat("1" + million + "e-1000000", 1.0L);
  ExpectFloat("0." + million + "1e1000001", 1.0L);
  ExpectFloat(million + "2.5" + million, 2.5L);
  ExpectFloat(std::string(1'000'000, '1') + "e-999999", 1.11111111111111111111111111111L);
  // A million nines is about 10^1000000, which overflows and is refused.
  ExpectFloat(std::string(1'000'000, '9'), kRefused);
  // This is 10^-1000001, which underflows to zero instead of being refused.
  ExpectFloat("0." + million + "1", 0.0L);
  ExpectFloat("1e-99999999999999999999999999999999999999", 0.0L);
  ExpectFloat("0.0000000000000000000001e99999999999999999999999999999999", kRefused);
}

// Decimal digits in base 10^9, least significant limb first; exact texts of
// dyadic numbers m x 2^e.
class Decimal {
 public:
  // Splits n into base 10^9 limbs. The do-while gives zero a single limb, so limbs_ is never
  // empty.
  explicit Decimal(std::uint64_t n) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(n % kBase));
      n /= kBase;
    } while (n != 0);
  }

  // Computes *this times factor plus addend, limb by limb. Each limb is below 10^9 and the factors
  // used here are small, so t fits in 64 bits. The leftover carry becomes new top limbs.
  void MulAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    for (; carry != 0; carry /= kBase) limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
  }

  // Text of *this x 2^e, with a point only when e < 0.
  std::string TimesPowerOfTwo(int e) const {
    // m x 2^e equals m x 5^-e x 10^e, so for e < 0 the digits of m x 5^-e are produced and the
    // point is placed -e digits from the right.
    Decimal d = *this;
    for (int i = 0; i < e; ++i) d.MulAdd(2, 0);
    for (int i = 0; i < -e; ++i) d.MulAdd(5, 0);
    // The top limb is written unpadded; every lower limb is padded to nine digits.
    std::string digits = std::to_string(d.limbs_.back());
    for (auto it = d.limbs_.rbegin() + 1; it != d.limbs_.rend(); ++it) {
      const std::string part = std::to_string(*it);
      digits += std::string(9 - part.size(), '0') + part;
    }
    if (e >= 0) return digits;
    const auto fraction = static_cast<std::size_t>(-e);
    // Leading zeros make sure a digit comes before the point. For m = 1 and e = -1: the digits are
    // "5", padding gives "05", and the result is "0.5".
    if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
    digits.insert(digits.end() - static_cast<std::ptrdiff_t>(fraction), '.');
    return digits;
  }

 private:
  static constexpr std::uint64_t kBase = 1'000'000'000;
  std::vector<std::uint32_t> limbs_;
};

long double Value(std::uint64_t m, int e) { return std::ldexp(static_cast<long double>(m), e); }
std::string ExactText(std::uint64_t m, int e) { return Decimal(m).TimesPowerOfTwo(e); }

// The exact text of (m + 1/2) x 2^e, halfway between m x 2^e and (m + 1) x 2^e.
std::string MidpointText(std::uint64_t m, int e) {
  // Computes (2m + 1) x 2^(e - 1), which equals (m + 1/2) x 2^e. For m = 1 and e = 0 this gives 3
  // x 2^-1, the text "1.5".
  Decimal d(m);
  d.MulAdd(2, 1);
  return d.TimesPowerOfTwo(e - 1);
}

// The text with its last digit raised or lowered by one (carry and borrow).
std::string StepLastDigit(std::string text, int delta) {
  // Walks from the last character and skips the point. A +1 on '9' turns it to '0' and carries; a
  // -1 on '0' turns it to '9' and borrows. For example, "0.9" stepped by +1 becomes "1.0".
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (*it == '.') continue;
    if (delta > 0 && *it == '9') {
      *it = '0';
    } else if (delta < 0 && *it == '0') {
      *it = '9';
    } else {
      *it = static_cast<char>(*it + delta);
      return text;
    }
  }
  // Reached only when every digit carried or borrowed, which would need a digit the text does not
  // have.
  ADD_FAILURE() << "carry out of " << text;
  return text;
}

// Pairs of adjacent extended values m x 2^e and (m + 1) x 2^e: the exact
// midpoint rounds to the even mantissa, one unit in its last digit either
// way (or a far-away non-zero digit) decides.
TEST_F(ConversionTest, HalfwayCasesRoundToEven) {
  struct Pair {
    const char* where;
    std::uint64_t m;
    int e;
  };
  // 2^63 is the smallest 64-bit mantissa with its top bit set, so kTop x 2^-63 is 1.
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  const Pair pairs[] = {
      {"1 and its successor", kTop, -63},
      {"odd mantissa above 1", kTop + 1, -63},
      {"2^64, integer midpoint", kTop, 1},
      {"2^100 + ...", 0xC90FDAA22168C234u, 37},
      {"0.785...", 0xC90FDAA22168C235u, -64},
      {"largest finite", ~std::uint64_t{0} - 1, 16320},
      {"smallest normal", kTop, -16445},
      {"largest subnormal", kTop - 1, -16445},
      {"zero and the smallest subnormal", 0, -16445},
      {"smallest subnormals", 1, -16445},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.where);
    const long double below = Value(p.m, p.e);
    const long double above = Value(p.m + 1, p.e);
    // Guards that the two neighbours are distinct values, so the midpoint really lies between
    // them.
    ASSERT_LT(below, above);
    // Of the two neighbours, the one with the even mantissa.
    const long double even = p.m % 2 == 0 ? below : above;
    const std::string mid = MidpointText(p.m, p.e);
    ExpectFloat(mid, even);
    ExpectFloat(StepLastDigit(mid, +1), above);
    ExpectFloat(StepLastDigit(mid, -1), below);
    // A point is added only to an integer midpoint, so that the appended zeros fall in the
    // fraction. Trailing zeros leave the tie unchanged, while a far-off 1 breaks it upward.
    const std::string point = mid.find('.') == std::string::npos ? "." : "";
    ExpectFloat(mid + point + std::string(20000, '0') + "1", above);
    ExpectFloat(mid + point + std::string(20000, '0'), even);
    ExpectFloat("-" + mid, -even);
    if (p.m != 0) ExpectFloat(ExactText(p.m, p.e), below);
  }
}

TEST_F(ConversionTest, BeyondLargestFiniteIsRefused) {
  // Halfway between the largest finite value and 2^16384 rounds to 2^16384.
  const std::uint64_t m = ~std::uint64_t{0};
  // For m = 2^64 - 1, the next value up, (m + 1) x 2^16320 = 2^16384, lies beyond the range. The
  // tie rounds to that even value and so must be refused.
  const std::string mid = MidpointText(m, 16320);
  ExpectFloat(ExactText(m, 16320), Limits::max());
  // One digit below the midpoint still rounds down to the largest finite value.
  ExpectFloat(StepLastDigit(mid, -1), Limits::max());
  ExpectFloat(mid, kRefused);
  ExpectFloat("-" + mid, kRefused);
}

// An independent correctly rounding reader (locale-free) on random texts in
// the normal range.
TEST_F(ConversionTest, AgreesWithFromCharsOnRandomTexts) {
  // A fixed seed makes the 3000 texts the same on every run.
  std::mt19937_64 engine(20240607);
  for (int i = 0; i < 3000; ++i) {
    std::string digits;
    const auto count = 1 + engine() % 40;
    for (std::uint64_t d = 0; d < count; ++d)
      digits.push_back(static_cast<char>('0' + engine() % 10));
    const auto point = engine() % (count + 1);
    // Exponents lie in [-4900, 4899], so the sum of exponent and digit count can still leave the
    // range.
    const auto exponent = static_cast<int>(engine() % 9800) - 4900;
    const std::string text =
        digits.substr(0, point) + "." + digits.substr(point) + "e" + std::to_string(exponent);
    long double expected = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    // Texts that from_chars does not read completely or successfully, such as out-of-range ones,
    // are skipped.
    if (ec != std::errc() || end != text.data() + text.size()) continue;
    ExpectFloat(text, expected);
  }
}

TEST_F(ConversionTest, IgnoresProcessLocale) {
  // The check confirms that the process locale really uses ",". Reading "." and refusing "," then
  // shows the conversions follow their own separator, not the locale.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  ExpectFloat("1.5", 1.5L);
  ExpectFloat("1,5", kRefused);
  ExpectFloat(" 2.5e-1 ", 0.25L);
  EXPECT_EQ(StrToInt("1500"), 1500);
  // Restores the "C" numeric locale for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

TEST_F(ConversionTest, IntegerForms) {
  struct IntCase {
    const char* text;
    std::optional<std::int32_t> value;
  };
  constexpr std::optional<std::int32_t> kNoInt;
  // The cases show these rules: leading spaces are allowed, trailing ones are not. "$", "x" and
  // "0x" start hex, and hex takes no sign. Hex keeps 32 bits, so "$FFFFFFFF" is -1, with any
  // number of leading zeros. Decimal values outside the int32 range are refused.
  const IntCase cases[] = {
      {"0", 0},
      {"5", 5},
      {" 5", 5},
      {"   -12", -12},
      {"+7", 7},
      {"-0", 0},
      {"0000000000005", 5},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$FF", 255},
      {"$ff", 255},
      {"x1A", 26},
      {"X1a", 26},
      {"0x7FFFFFFF", INT32_MAX},
      {"0X80000000", INT32_MIN},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"  $000000000FF", 255},
      {"2147483648", kNoInt},
      {"-2147483649", kNoInt},
      {"99999999999999999999", kNoInt},
      {"$100000000", kNoInt},
      {"$0000000100000000", kNoInt},
      {"-$1", kNoInt},
      {"+$1", kNoInt},
      {"-0x1", kNoInt},
      {"5 ", kNoInt},
      {"$5 ", kNoInt},
      {"", kNoInt},
      {" ", kNoInt},
      {"+", kNoInt},
      {"-", kNoInt},
      {"$", kNoInt},
      {"x", kNoInt},
      {"0x", kNoInt},
      {"$G", kNoInt},
      {"00x10", kNoInt},
      {"0 x10", kNoInt},
      {"1.0", kNoInt},
      {"1e3", kNoInt},
      {"\t5", kNoInt},
      {"1 2", kNoInt},
      {"\xEF\xBC\x95", kNoInt},  // full-width 5
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(std::string("text: ") + c.text);
    if (c.value) {
      EXPECT_EQ(StrToInt(c.text), *c.value);
      continue;
    }
    // A refused integer must throw EConvertError with the integer message quoting the text.
    try {
      const std::int32_t value = StrToInt(c.text);
      ADD_FAILURE() << "accepted as " << value;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), IntMessage(c.text));
    }
  }
}

}  // namespace
