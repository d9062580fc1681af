#pragma once

#include <cstdint>
#include <string>

// Text-to-number conversions of the class library, independent of the
// process locale. Failures raise EConvertError with the message the user sees.

// The decimal separator that StrToFloat accepts; "." until the program sets it
// from the user's regional settings.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// Leading and trailing spaces, an optional sign, digits with at most one
// separator (the separator alone reads as 0), an optional exponent ("E" alone
// is exponent 0). Correctly rounded to extended precision; a value beyond the
// extended range is no number.
// Raises EConvertError "'<text>' は浮動小数点数ではありません".
long double StrToFloat(const std::string& text);

// Leading spaces, then a signed decimal in the 32-bit range, or unsigned
// hexadecimal after "$", "x", "X", "0x" or "0X" up to FFFFFFFF (80000000 and
// above read as negative). Nothing may follow.
// Raises EConvertError "'<text>' は整数ではありません".
std::int32_t StrToInt(const std::string& text);
