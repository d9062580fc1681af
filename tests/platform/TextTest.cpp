// Text from outside shown without a byte a terminal would obey, and the one
// rule by which names are matched.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/Text.h"

namespace {

struct TShownCase {
  std::string_view text;
  std::string_view shown;
};

TEST(TextTest, PrintableTextEscapesWhatATerminalWouldObey) {
  using namespace std::string_view_literals;
  const TShownCase cases[] = {
      {"warp 1.1 ~", "warp 1.1 ~"},
      {"わ～ぷ", "わ～ぷ"},  // valid UTF-8 stays as it is
      {"\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07"},
      {"\x1b[2J", "\\x1b[2J"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"a\\x1b", "a\\\\x1b"},  // a backslash typed is told from an escape
      {"1\0002"sv, "1\\x002"},
      {"\x1f \x7f", "\\x1f \\x7f"},
      // The C1 controls (CSI is U+009B) and the first character after them.
      {"\xc2\x80\xc2\x9b\xc2\x9f", "\\xc2\\x80\\xc2\\x9b\\xc2\\x9f"},
      {"\xc2\xa0", "\xc2\xa0"},
      // Bytes that are no UTF-8: alone, cut off, overlong, a surrogate,
      // beyond U+10FFFF; the least and the most of each length stay.
      {"\xff\x80", "\\xff\\x80"},
      {"\xe3\x81", "\\xe3\\x81"},
      {"\xe3\x81x", "\\xe3\\x81x"},
      {"\xc0\xaf\xc1\xbf", "\\xc0\\xaf\\xc1\\xbf"},
      {"\xe0\x9f\xbf", "\\xe0\\x9f\\xbf"},
      {"\xe0\xa0\x80", "\xe0\xa0\x80"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const TShownCase& c : cases)
    EXPECT_EQ(PrintableText(c.text), c.shown) << PrintableText(c.text);
}

struct TNameCase {
  std::string_view given, name;
  bool same;
};

TEST(TextTest, NamesMatchInEitherCaseOfAsciiLettersOnly) {
  const TNameCase cases[] = {
      {"png", "png", true},
      {"PNG", "png", true},
      {"WaRp", "warp", true},
      {"GIF", "gif", true},
      {"AZ", "az", true},
      {"png ", "png", false},
      {"pn", "png", false},
      {"", "", true},
      {"@", "`", false},
      {"[", "{", false},
      {"\xef\xbc\xb0ng", "png", false},
      {"わ～ぷ", "わ～ぷ", true},
  };
  for (const TNameCase& c : cases)
    EXPECT_EQ(SameName(c.given, c.name), c.same) << c.given << " " << c.name;
}

}  // namespace
