#include "platform/Conversions.h"

#include "platform/Exceptions.h"

namespace {
char g_separator = '.';
}

char DecimalSeparator() { return g_separator; }
void SetDecimalSeparator(char separator) { g_separator = separator; }

// Placeholder until the accepted forms are implemented.
long double StrToFloat(const std::string& text) {
  throw EConvertError("'" + text + "' は浮動小数点数ではありません");
}

std::int32_t StrToInt(const std::string& text) {
  throw EConvertError("'" + text + "' は整数ではありません");
}
