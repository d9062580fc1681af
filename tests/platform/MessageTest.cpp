// Messages that quote what the user typed keep every byte of it.

#include <gtest/gtest.h>

#include <string>

#include "platform/Conversions.h"
#include "platform/Exceptions.h"

TEST(MessageTest, AConversionErrorQuotesTheTextPastANulByte) {
  const std::string text(
      "1\0"
      "2",
      3);
  try {
    StrToFloat(text);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' は浮動小数点数ではありません");
  }
  try {
    StrToInt(text);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' は整数ではありません");
  }
}
